// The registry: one SQLite file per user ($XDG_CONFIG_HOME/pinotaru/
// registry.sqlite, mode 0600) holding the trees of the predefined roots 0-3
// and 5 (classes, current user, local machine, users, current
// configuration).
//
// Keys are "\"-separated paths of CP932 text; a "\" that is the trail byte of
// a double-byte character (表, ソ) does not split. Empty path components are
// dropped, so "" (or "\") is the root itself, which always exists. Key and
// value names compare without case for ASCII letters only: the trail bytes of
// double-byte characters are never folded, so "ア" (83 41) and "ヂ" (83 61)
// stay distinct. Names are stored as UTF-8 beside their fold; the value with
// the empty name is the key's default value.
//
// Every write is one transaction; a busy time-out lets two programs (or two
// store objects) share the file, and each sees the other's committed writes.
// Failures of the file raise std::runtime_error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace pino {

enum RegValueType : int { kRegString = 1, kRegBinary = 3, kRegDword = 4 };

struct TRegValue {
  int type = kRegString;
  std::string data;  // string: its bytes; binary: the bytes; DWORD: decimal text of the signed value
};

// True for the root numbers that have a tree here.
bool IsRegistryRoot(long long root);

// The key path's components, split at "\" outside double-byte characters,
// empty components dropped.
std::vector<std::string> SplitKeyPath(std::string_view path);

// The name with ASCII letters upper-cased; double-byte characters as they are.
std::string FoldRegistryName(std::string_view name);

class TRegistryStore {
 public:
  // Opens (creating when missing, with mode 0600 and its folder) the file
  // (CP932 path).
  explicit TRegistryStore(const std::string& file);
  ~TRegistryStore();
  TRegistryStore(const TRegistryStore&) = delete;
  TRegistryStore& operator=(const TRegistryStore&) = delete;

  // The per-user file: $XDG_CONFIG_HOME (else ~/.config) + "/pinotaru/registry.sqlite".
  static std::string DefaultFile();

  bool KeyExists(int root, std::string_view path);
  // Creates the key and every missing key above it.
  void CreateKey(int root, std::string_view path);
  // Deletes the key with its sub-keys and values; false when it does not
  // exist or is the root.
  bool DeleteKey(int root, std::string_view path);
  // The names of the key's direct sub-keys, sorted by their fold.
  std::vector<std::string> SubKeys(int root, std::string_view path);

  std::optional<TRegValue> ReadValue(int root, std::string_view path, std::string_view name);
  // Writes (replacing) the value; the key is created when missing.
  void WriteValue(int root, std::string_view path, std::string_view name, const TRegValue& value);
  // False when the value does not exist.
  bool DeleteValue(int root, std::string_view path, std::string_view name);

 private:
  void Exec(const char* sql);
  [[noreturn]] void Fail(const char* what);

  sqlite3* db_ = nullptr;
  std::string file_;
};

}  // namespace pino
