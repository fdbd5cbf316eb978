/*
 * Keeps the registry of archiver modules, the progress owners, and helpers for DOS times and fixed
 * text fields. Registry() uses the registry a ScopedArcRegistry put in place, or else the built-in
 * one made on first use. A registry slot holds a factory that Load runs once; its module is kept
 * afterwards. Progress owners map increasing ids to handlers, and SendProgress calls them.
 */
#include "archive/arclib/arclib.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "textdata/sjis_string.h"

namespace pino::arclib {

namespace {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Made once and never freed, so modules it loaded live until the process ends.
ArcRegistry& BuiltinRegistry() {
  static ArcRegistry* registry = [] {
    auto* r = new ArcRegistry;
    RegisterBuiltinLibraries(*r);
    return r;
  }();
  return *registry;
}

// Null means the built-in registry is in use.
ArcRegistry*& CurrentRegistry() {
  static ArcRegistry* current = nullptr;
  return current;
}

struct Owners {
  uintptr_t next = 1;
  std::map<uintptr_t, ProgressHandler> handlers;
};

Owners& ProgressOwners() {
  static Owners owners;
  return owners;
}

}  // namespace

void DosDateTime(int64_t unixSeconds, uint16_t& date, uint16_t& time) {
  const time_t t = static_cast<time_t>(unixSeconds);
  struct tm tm {};
  localtime_r(&t, &tm);
  const int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
  // Bits are (year-1980)<<9 | month<<5 | day. A moment before 1980 clamps to year field 0; seconds
  // are stored halved, so 31 becomes 15.
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

void PutText(uint8_t* field, size_t size, std::string_view text) {
  if (size == 0) return;
  size_t n = 0;
  while (n < text.size()) {
    const size_t len = CharLen(text, n);
    // Stops before a character that would leave no room for the NUL: with size 4, "ab" followed by
    // a double-byte character keeps only "ab".
    if (n + len > size - 1) break;
    n += len;
  }
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

std::string GetText(const uint8_t* field, size_t size) {
  const auto* begin = reinterpret_cast<const char*>(field);
  const void* nul = std::memchr(begin, 0, size);
  // A field without a NUL is taken whole.
  return std::string(begin, nul ? static_cast<const char*>(nul) - begin : size);
}

void ArcRegistry::Register(std::string fileName, ModuleFactory factory) {
  // Registering a name again replaces its slot and drops any module it had loaded.
  slots_[AsciiLower(fileName)] = Slot{std::move(factory), nullptr};
}

void ArcRegistry::Register(ModuleHandle module) {
  std::string key = AsciiLower(module->FileName());
  slots_[std::move(key)] = Slot{nullptr, std::move(module)};
}

void ArcRegistry::Remove(std::string_view fileName) { slots_.erase(AsciiLower(fileName)); }

ModuleHandle ArcRegistry::Load(std::string_view fileName) {
  auto it = slots_.find(AsciiLower(fileName));
  if (it == slots_.end()) return nullptr;
  Slot& slot = it->second;
  // A factory that returns null leaves the slot empty, so it is run again on the next Load.
  if (!slot.module && slot.factory) slot.module = slot.factory();
  return slot.module;
}

ArcRegistry& Registry() {
  ArcRegistry* current = CurrentRegistry();
  return current ? *current : BuiltinRegistry();
}

ModuleHandle LoadLibrary(std::string_view fileName) { return Registry().Load(fileName); }

// Saves the registry it displaces; scopes must end in reverse order for the restore to be right.
ScopedArcRegistry::ScopedArcRegistry(Start start) : previous_(CurrentRegistry()) {
  if (start == Start::Builtin) RegisterBuiltinLibraries(registry_);
  CurrentRegistry() = &registry_;
}

ScopedArcRegistry::~ScopedArcRegistry() { CurrentRegistry() = previous_; }

uintptr_t RegisterProgressOwner(ProgressHandler handler) {
  Owners& owners = ProgressOwners();
  // Ids start at 1 and only grow, so one is never reused.
  const uintptr_t id = owners.next++;
  owners.handlers[id] = std::move(handler);
  return id;
}

void UnregisterProgressOwner(uintptr_t owner) { ProgressOwners().handlers.erase(owner); }

int SendProgress(uintptr_t owner, unsigned state, TExtractingInfo* info) {
  Owners& owners = ProgressOwners();
  auto it = owners.handlers.find(owner);
  // An owner with an empty handler answers 0, like an unknown one.
  if (it == owners.handlers.end() || !it->second) return 0;
  // A copy: the handler may unregister its owner while it runs.
  ProgressHandler handler = it->second;
  return handler(state, info);
}

}  // namespace pino::arclib
