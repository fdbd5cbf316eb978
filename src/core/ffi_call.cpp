/*
 * Turns script-declared library calls into libffi calls. Each argument is converted, by its
 * one-letter type code, into a Slot; the matching ffi_type list is built alongside it, and Invoke
 * prepares the call interface and makes the call. Number texts are parsed with StrToNumber,
 * truncated toward zero and range-checked, and each failure is raised as DllCallError. Libraries
 * are opened by trying LibraryCandidates in order with dlopen, and entries are found with dlsym by
 * their name converted from CP932 to UTF-8.
 */
#include "core/ffi_call.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/ffi_library.h"
#include "platform/text.h"
#include "textdata/number_text.h"
#include "textdata/sjis_string.h"

namespace pino::dll {

namespace {

// Storage of one parameter value; libffi reads it through a pointer.
union Slot {
  uint16_t word;
  uint32_t dword;
  int32_t int32;
  void* pointer;
};

// Storage of the return value: libffi widens integral results to ffi_arg.
union ReturnSlot {
  ffi_arg integer;
  ffi_sarg signedInteger;
  void* pointer;
};

// 'b' and 'i' share the int32 type; nullptr for any other code lets callers raise their own error.
ffi_type* FfiType(char code) {
  switch (code) {
    case 'v': return &ffi_type_void;
    case 'p': return &ffi_type_pointer;
    case 'w': return &ffi_type_uint16;
    case 'd': return &ffi_type_uint32;
    case 'b':
    case 'i': return &ffi_type_sint32;
    default: return nullptr;
  }
}

// The argument's number, truncated toward zero, checked against [low, high].
double TruncatedInRange(const std::string& text, double low, double high) {
  double value = 0;
  try {
    value = StrToNumber(text);
  } catch (const std::exception&) {
    throw DllCallError("not a number");
  }
  // NaN would pass the range test below, since its comparisons are all false, so infinities and
  // NaN are turned away here.
  if (!std::isfinite(value)) throw DllCallError("not a finite number");
  value = std::trunc(value);
  // Truncation comes first: "65535.9" becomes 65535 and fits a word, and "-0.5" becomes -0, which
  // is not below 0 and so passes as 0.
  if (value < low || value > high) throw DllCallError("number out of range");
  return value;
}

// A set buffer wins over the text. The text pointer points into the argument's own string, which
// lives in the caller's vector for the whole call.
void* PointerOf(DllArgument& arg) { return arg.buffer ? static_cast<void*>(arg.buffer) : arg.text.data(); }

void Convert(char code, DllArgument& arg, Slot& slot) {
  switch (code) {
    case 'p':
      slot.pointer = PointerOf(arg);
      return;
    case 'w':
      // The value is cast only after the range check, so it never wraps.
      slot.word = static_cast<uint16_t>(TruncatedInRange(arg.text, 0, 65535));
      return;
    case 'd':
      slot.dword = static_cast<uint32_t>(TruncatedInRange(arg.text, 0, 4294967295.0));
      return;
    case 'i':
      slot.int32 = static_cast<int32_t>(TruncatedInRange(arg.text, -2147483648.0, 2147483647.0));
      return;
    case 'b': {
      double value = 0;
      try {
        value = StrToNumber(arg.text);
      } catch (const std::exception&) {
        throw DllCallError("not a number");
      }
      if (std::isnan(value)) throw DllCallError("not a number");
      // Infinity is accepted here, unlike in the number types. Examples: "0.7" truncates to 0 and
      // gives 0, while "2" or "-3" give -1.
      slot.int32 = std::trunc(value) == 0 ? 0 : -1;
      return;
    }
    default:
      throw DllCallError("unknown type code");
  }
}

std::string TextAt(const void* pointer) {
  // A null result pointer gives empty text; otherwise the bytes up to the first NUL are copied.
  if (!pointer) return {};
  const char* text = static_cast<const char*>(pointer);
  return std::string(text, std::strlen(text));
}

DllResult Invoke(void* entry, char returnCode, const std::vector<ffi_type*>& types, std::vector<Slot>& slots) {
  if (!entry) throw DllCallError("no entry point");
  ffi_type* returnType = FfiType(returnCode);
  if (!returnType) throw DllCallError("unknown return type code");
  // ffi_prep_cif takes a non-const type array, so a local copy is made; the cif keeps pointing at
  // it until ffi_call returns in this scope.
  std::vector<ffi_type*> argTypes = types;
  std::vector<void*> values(slots.size());
  // values holds addresses into slots, so slots must not grow between here and ffi_call.
  for (size_t i = 0; i < slots.size(); ++i) values[i] = &slots[i];
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(argTypes.size()), returnType,
                   argTypes.empty() ? nullptr : argTypes.data()) != FFI_OK)
    throw DllCallError("the call cannot be prepared");
  // Integral results come back widened to ffi_arg, so the union is at least that wide, and it is
  // zeroed for a void return.
  ReturnSlot result{};
  ffi_call(&cif, reinterpret_cast<void (*)()>(entry), &result, values.empty() ? nullptr : values.data());
  switch (returnCode) {
    case 'v': return {"", "e"};
    case 'p': return {TextAt(result.pointer), "s"};
    case 'w': return {FormatInteger(static_cast<uint16_t>(result.integer)), "e"};
    case 'd': return {FormatInteger(static_cast<uint32_t>(result.integer)), "e"};
    // 'b' and 'i' both land here as signed values, so a true bool comes back as "-1".
    default: return {FormatInteger(static_cast<int32_t>(result.signedInteger)), "e"};
  }
}

}  // namespace

char DllTypeCode(std::string_view typeName) {
  std::string lower(typeName);
  // Only ASCII letters are lowered: "DWORD" gives 'd', but "char *" with a space gives '\0'.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "void") return 'v';
  if (lower == "char*") return 'p';
  if (lower == "word") return 'w';
  if (lower == "dword") return 'd';
  if (lower == "bool") return 'b';
  if (lower == "int") return 'i';
  return '\0';
}

std::vector<std::string> LibraryCandidates(std::string_view name) {
  std::vector<std::string> names;
  // A NUL inside the name would cut it short in c_str, so such a name, like an empty one, yields
  // no candidates and OpenLibrary returns nullptr.
  if (name.empty() || name.find('\0') != std::string_view::npos) return names;
  names.push_back(platform::Cp932ToUtf8(name));
  // Longer than four bytes, so a bare ".dll" gives no "lib.so". Example: "sub/Foo.DLL" gives
  // "sub/Foo.DLL", "sub/libFoo.so" and "sub/Foo.so".
  if (name.size() > 4) {
    std::string_view tail = name.substr(name.size() - 4);
    std::string lowerTail(tail);
    for (char& c : lowerTail)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // "." is never the trail byte of a double-byte character, so the
    // extension is always whole characters.
    if (lowerTail == ".dll") {
      std::string_view stem = name.substr(0, name.size() - 4);
      // Only '/' splits off the folder; any other separator stays part of the base name.
      const size_t slash = stem.rfind('/');
      std::string_view folder = slash == std::string_view::npos ? std::string_view() : stem.substr(0, slash + 1);
      std::string_view base = stem.substr(folder.size());
      if (!base.empty()) {
        names.push_back(platform::Cp932ToUtf8(std::string(folder) + "lib" + std::string(base) + ".so"));
        names.push_back(platform::Cp932ToUtf8(std::string(folder) + std::string(base) + ".so"));
      }
    }
  }
  return names;
}

void* OpenLibrary(std::string_view name) {
  for (const std::string& candidate : LibraryCandidates(name))
    if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
  return nullptr;
}

void* FindEntry(void* module, std::string_view functionName) {
  if (!module || functionName.empty() || functionName.find('\0') != std::string_view::npos) return nullptr;
  return dlsym(module, platform::Cp932ToUtf8(functionName).c_str());
}

DllResult InvokeDllProc(void* entry, char returnCode, std::string_view paramCodes, std::vector<DllArgument>& args) {
  std::vector<ffi_type*> types;
  std::vector<Slot> slots;
  size_t next = 0;
  for (char code : paramCodes) {
    // A 'v' takes no argument, so a declaration listing only void takes none.
    if (code == 'v') continue;
    ffi_type* type = FfiType(code);
    if (!type) throw DllCallError("unknown parameter type code");
    if (next >= args.size()) throw DllCallError("too few arguments");
    Slot slot{};
    Convert(code, args[next++], slot);
    types.push_back(type);
    slots.push_back(slot);
  }
  // Arguments left over after the codes are used up are an error, as are too few.
  if (next != args.size()) throw DllCallError("too many arguments");
  return Invoke(entry, returnCode, types, slots);
}

DllResult CallUntyped(void* entry, bool returnsText, std::vector<DllArgument>& args) {
  // Each argument goes as a pointer, with no number conversion.
  std::vector<ffi_type*> types(args.size(), &ffi_type_pointer);
  std::vector<Slot> slots(args.size());
  for (size_t i = 0; i < args.size(); ++i) slots[i].pointer = PointerOf(args[i]);
  return Invoke(entry, returnsText ? 'p' : 'i', types, slots);
}

}  // namespace pino::dll
