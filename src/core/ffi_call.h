// Calling functions of shared libraries that a script declares: loading a
// library by the name the script gives, finding an entry, and calling it
// through libffi with the argument types of the declaration.
//
// Script declarations name their types with one-letter codes:
//   v void, p char*, w word (uint16), d dword (uint32),
//   b bool (int32 carrying -1 or 0), i int (int32).
// Nothing here knows the interpreter; the caller turns DllCallError into the
// script's own error line.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pino::dll {

// A conversion or call failure (a value out of its type's range, a broken
// declaration); the message is for diagnostics only.
class DllCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The code of a type name ("void", "char*", "word", "dword", "bool", "int",
// compared in lower case); '\0' for any other name.
char DllTypeCode(std::string_view typeName);

// The file names tried for a library, in order: the name as given, and for a
// name ending in ".dll" (any case) also libNAME.so and NAME.so in the same
// folder. Names are CP932 and come back as UTF-8 for the OS.
std::vector<std::string> LibraryCandidates(std::string_view name);

// dlopen of the first candidate that loads; nullptr when none does.
void* OpenLibrary(std::string_view name);
// dlsym of a function name (CP932, handed over as UTF-8); nullptr when the
// library has no such entry.
void* FindEntry(void* module, std::string_view functionName);

// One argument of a call. A pointer parameter gets `buffer` when it is set
// (a variable's own storage, so the library may write into it), else a
// pointer to `text`; a number parameter reads `text`.
struct DllArgument {
  std::string text;
  char* buffer = nullptr;
};

// The value of a call and its type tag ("s" text, "e" number).
struct DllResult {
  std::string value;
  std::string tag;
};

// A call of a typed declaration. `returnCode` is one type code; every code
// of `paramCodes` except 'v' takes the next argument, in order. Raises
// DllCallError when a code is unknown, the arguments do not fit the codes,
// or a number is outside its type's range.
DllResult InvokeDllProc(void* entry, char returnCode, std::string_view paramCodes, std::vector<DllArgument>& args);

// A call of an untyped declaration: every argument is a pointer to its text;
// the result is a 32-bit signed integer, or with `returnsText` the text at the
// returned pointer (empty for a null pointer).
DllResult CallUntyped(void* entry, bool returnsText, std::vector<DllArgument>& args);

}  // namespace pino::dll
