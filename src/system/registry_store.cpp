/*
 * Keeps a Windows-style registry in one SQLite file, in two tables: keys indexed by root and
 * folded path, values by root, key fold and folded name. Each public method first turns the CP932
 * key path into a KeyPath holding the folded and as-written UTF-8 paths (through SplitKeyPath and
 * FoldRegistryName), then runs prepared statements through Stmt. Every write runs inside a
 * Transaction, which rolls back when an exception leaves before Commit. Subtree queries use the
 * byte range described at kSchema. CreateKey and WriteValue also insert every key above the
 * target, so its ancestors have rows.
 */
#include "system/registry_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/text.h"
#include "system/pino_services.h"
#include "system/sqlite_library.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Keys are stored with their whole path: "fold" is the UTF-8 of the folded
// components joined by "\", "path" the same of the names as written. UTF-8
// never holds 0x5C inside a character, so "\" in a stored path is always a
// separator, and a key's subtree is the range [fold + "\", fold + "]") under
// byte order.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reg_keys("
    " root INTEGER NOT NULL, fold TEXT NOT NULL, path TEXT NOT NULL,"
    " PRIMARY KEY(root, fold));"
    "CREATE TABLE IF NOT EXISTS reg_values("
    " root INTEGER NOT NULL, key_fold TEXT NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB,"
    " PRIMARY KEY(root, key_fold, fold));";

// How long a statement waits for another connection's lock before SQLite gives up with
// SQLITE_BUSY, which Step or Transaction then turns into a runtime_error.
constexpr int kBusyMilliseconds = 10000;

// Owns one prepared statement: preparing throws on bad SQL and the destructor finalizes it. Bind
// indexes start at 1, and the setters return *this so binds can be chained.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("registry: ") + sqlite3_errmsg(db));
    }
  }
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Int(int index, long long v) {
    sqlite3_bind_int64(stmt_, index, v);
    return *this;
  }
  Stmt& Text(int index, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as the substr results
    // bound in InsertKeyChain may be passed.
    sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Blob(int index, const std::string& v) {
    sqlite3_bind_blob(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // True while a row is there.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any code other than ROW or DONE throws, including SQLITE_BUSY once the busy time-out has run
    // out, or a constraint failure.
    throw std::runtime_error(std::string("registry: ") + sqlite3_errmsg(db_));
  }
  std::string Column(int index) const {
    // Reads every column as a blob, so TEXT comes back as its raw UTF-8 bytes. A NULL column gives
    // an empty string.
    const void* p = sqlite3_column_blob(stmt_, index);
    const int n = sqlite3_column_bytes(stmt_, index);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }
  long long ColumnInt(int index) const { return sqlite3_column_int64(stmt_, index); }
  // Counts the rows changed by the most recent INSERT, UPDATE or DELETE on the connection, so it
  // must be read right after this statement's Step.
  int Changes() const { return sqlite3_changes(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// One write transaction; rolled back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at the start, so a busy writer elsewhere is waited for here
  // rather than failing halfway through the writes.
  explicit Transaction(sqlite3* db) : db_(db) { Run("BEGIN IMMEDIATE"); }
  ~Transaction() {
    // Runs when Commit was never reached or its COMMIT threw, since done_ is set only after COMMIT
    // succeeds. The result is ignored because this may run during unwinding.
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    Run("COMMIT");
    done_ = true;
  }

 private:
  void Run(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("registry: ") + sqlite3_errmsg(db_));
    }
  }
  sqlite3* db_;
  bool done_ = false;
};

struct KeyPath {
  std::string fold;  // UTF-8, "" for the root
  std::string path;
};

// For example, "Software\\abc\\\\Def" gives the parts Software, abc and Def, the fold
// "SOFTWARE\\ABC\\DEF" and the path "Software\\abc\\Def". Empty input leaves both empty, which
// stands for the root.
KeyPath MakeKeyPath(std::string_view cp932Path) {
  KeyPath key;
  for (const std::string& part : SplitKeyPath(cp932Path)) {
    if (!key.fold.empty()) {
      key.fold += '\\';
      key.path += '\\';
    }
    // Folding happens on the CP932 text before conversion, so trail bytes of double-byte
    // characters are never touched.
    key.fold += platform::Cp932ToUtf8(FoldRegistryName(part));
    key.path += platform::Cp932ToUtf8(part);
  }
  return key;
}

// The subtree range's upper bound: fold + "]" (the byte after "\").
std::string SubtreeEnd(const std::string& fold) { return fold + "]"; }
// For the fold "A\\B", the range runs from "A\\B\\" up to "A\\B]". Every descendant falls inside
// it, while the sibling "A\\BC" sorts before the start, because 'C' (0x43) is less than '\\'
// (0x5C).
std::string SubtreeStart(const std::string& fold) { return fold + "\\"; }

}  // namespace

// Accepts 0, 1, 2, 3 and 5; 4 and every other number have no tree.
bool IsRegistryRoot(long long root) { return (root >= 0 && root <= 3) || root == 5; }

std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < path.size();) {
    // CharLen steps over whole characters, so a 0x5C trail byte inside a double-byte character
    // stays in its component. Only a single-byte backslash splits.
    const size_t len = CharLen(path, i);
    if (len == 1 && path[i] == '\\') {
      // Leading, trailing and repeated separators produce no empty parts.
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current.append(path.substr(i, len));
    }
    i += len;
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

std::string FoldRegistryName(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size();) {
    const size_t len = CharLen(out, i);
    // Subtracting 32 maps a-z to A-Z; only single-byte characters are touched.
    if (len == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
    i += len;
  }
  return out;
}

TRegistryStore::TRegistryStore(const std::string& file) : file_(file) {
  const std::string os = OsPath(file);
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(os).parent_path();
  // The folder is created, and narrowed to 0700, only when it is missing; an existing folder keeps
  // its rights. Errors go to ec and surface later, when the open fails.
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
  }
  // The file is made by us first, so it never exists with wider rights.
  const int fd = ::open(os.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // The descriptor only serves to create the file with 0600; if open failed, sqlite3_open_v2 below
  // reports the problem.
  if (fd >= 0) ::close(fd);
  // FULLMUTEX puts the connection in serialized mode, so one store may be used from several
  // threads.
  if (sqlite3_open_v2(os.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    Fail("open");
  }
  sqlite3_busy_timeout(db_, kBusyMilliseconds);
  // The schema uses IF NOT EXISTS, so reopening an existing file keeps its data.
  Exec(kSchema);
}

TRegistryStore::~TRegistryStore() {
  if (db_) sqlite3_close_v2(db_);
}

std::string TRegistryStore::DefaultFile() { return TPinoServices::ConfigFolder() + "registry.sqlite"; }

void TRegistryStore::Exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("exec");
}

void TRegistryStore::Fail(const char* what) {
  const std::string message =
      std::string("registry ") + what + " " + platform::Cp932ToUtf8(file_) + ": " + (db_ ? sqlite3_errmsg(db_) : "");
  throw std::runtime_error(platform::Utf8ToCp932(message));
}

bool TRegistryStore::KeyExists(int root, std::string_view path) {
  const KeyPath key = MakeKeyPath(path);
  // The root has no row and always exists.
  if (key.fold.empty()) return true;
  Stmt s(db_, "SELECT 1 FROM reg_keys WHERE root=? AND fold=?");
  s.Int(1, root).Text(2, key.fold);
  return s.Step();
}

namespace {

// Both paths come from the same parts, and UTF-8 holds no 0x5C inside a character, so f and p
// advance in step. "A\\B\\C" inserts "A", "A\\B" and "A\\B\\C". OR IGNORE keeps existing rows, so
// a key keeps the spelling it was first written with.
void InsertKeyChain(sqlite3* db, int root, const KeyPath& key) {
  // Every prefix of the path, the key itself last.
  size_t foldAt = 0, pathAt = 0;
  while (true) {
    const size_t f = key.fold.find('\\', foldAt);
    const size_t p = key.path.find('\\', pathAt);
    Stmt s(db, "INSERT OR IGNORE INTO reg_keys(root, fold, path) VALUES(?, ?, ?)");
    s.Int(1, root).Text(2, key.fold.substr(0, f)).Text(3, key.path.substr(0, p));
    s.Step();
    if (f == std::string::npos) break;
    foldAt = f + 1;
    pathAt = p + 1;
  }
}

}  // namespace

void TRegistryStore::CreateKey(int root, std::string_view path) {
  const KeyPath key = MakeKeyPath(path);
  if (key.fold.empty()) return;
  Transaction t(db_);
  InsertKeyChain(db_, root, key);
  t.Commit();
}

bool TRegistryStore::DeleteKey(int root, std::string_view path) {
  const KeyPath key = MakeKeyPath(path);
  // The root cannot be deleted and reports false.
  if (key.fold.empty()) return false;
  Transaction t(db_);
  // The numbered parameters are reused, so a single statement removes the key and all of its
  // descendants.
  Stmt keys(db_, "DELETE FROM reg_keys WHERE root=?1 AND (fold=?2 OR (fold>=?3 AND fold<?4))");
  keys.Int(1, root).Text(2, key.fold).Text(3, SubtreeStart(key.fold)).Text(4, SubtreeEnd(key.fold));
  keys.Step();
  // Only the key rows count toward existed; the value rows are deleted below either way.
  const bool existed = keys.Changes() > 0;
  Stmt values(db_, "DELETE FROM reg_values WHERE root=?1 AND (key_fold=?2 OR (key_fold>=?3 AND key_fold<?4))");
  values.Int(1, root).Text(2, key.fold).Text(3, SubtreeStart(key.fold)).Text(4, SubtreeEnd(key.fold));
  values.Step();
  t.Commit();
  return existed;
}

std::vector<std::string> TRegistryStore::SubKeys(int root, std::string_view path) {
  const KeyPath key = MakeKeyPath(path);
  // For the root, the prefix is empty and every key of the root is selected. The depth filter
  // below then keeps only the top-level keys.
  const std::string prefix = key.fold.empty() ? std::string() : SubtreeStart(key.fold);
  Stmt s(db_, key.fold.empty() ? "SELECT fold, path FROM reg_keys WHERE root=?1"
                               : "SELECT fold, path FROM reg_keys WHERE root=?1 AND fold>=?2 AND fold<?3");
  s.Int(1, root);
  if (!key.fold.empty()) s.Text(2, prefix).Text(3, SubtreeEnd(key.fold));
  std::vector<std::pair<std::string, std::string>> found;  // fold (CP932), name
  while (s.Step()) {
    const std::string fold = s.Column(0);
    // Listing "A" keeps "A\\B" but skips "A\\B\\C", which still has a separator after the prefix.
    if (fold.find('\\', prefix.size()) != std::string::npos) continue;  // deeper down
    const std::string fullPath = s.Column(1);
    const size_t slash = fullPath.rfind('\\');
    const std::string name = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
    // The sort key is the last component's fold, converted back to CP932; the name as written is
    // taken from path after its last separator.
    found.emplace_back(platform::Utf8ToCp932(fold.substr(prefix.size())), platform::Utf8ToCp932(name));
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  names.reserve(found.size());
  for (auto& item : found) names.push_back(std::move(item.second));
  return names;
}

// A missing key and a missing value both give nullopt.
std::optional<TRegValue> TRegistryStore::ReadValue(int root, std::string_view path, std::string_view name) {
  const KeyPath key = MakeKeyPath(path);
  Stmt s(db_, "SELECT type, data FROM reg_values WHERE root=? AND key_fold=? AND fold=?");
  s.Int(1, root).Text(2, key.fold).Text(3, platform::Cp932ToUtf8(FoldRegistryName(name)));
  if (!s.Step()) return std::nullopt;
  TRegValue value;
  value.type = static_cast<int>(s.ColumnInt(0));
  switch (value.type) {
    // DWORDs are stored as integers and come back as signed decimal text, so a stored -1 reads as
    // "-1".
    case kRegDword: value.data = std::to_string(static_cast<int32_t>(s.ColumnInt(1))); break;
    case kRegString: value.data = platform::Utf8ToCp932(s.Column(1)); break;
    default: value.data = s.Column(1); break;
  }
  return value;
}

void TRegistryStore::WriteValue(int root, std::string_view path, std::string_view name, const TRegValue& value) {
  const KeyPath key = MakeKeyPath(path);
  Transaction t(db_);
  // The key chain is inserted inside the same transaction, so the value never lands under a key
  // that has no row. The root gets no row.
  if (!key.fold.empty()) InsertKeyChain(db_, root, key);
  // The replace goes by the primary key (root, key_fold, fold), so writing "abc" over "ABC"
  // replaces that value and stores the new spelling in name.
  Stmt s(db_, "INSERT OR REPLACE INTO reg_values(root, key_fold, fold, name, type, data) VALUES(?, ?, ?, ?, ?, ?)");
  s.Int(1, root).Text(2, key.fold).Text(3, platform::Cp932ToUtf8(FoldRegistryName(name)));
  s.Text(4, platform::Cp932ToUtf8(name)).Int(5, value.type);
  switch (value.type) {
    // stoll throws on text that is not a number or is out of range, and the Transaction then rolls
    // back. The cast keeps the low 32 bits on common platforms, so "4294967295" is stored as -1.
    case kRegDword: s.Int(6, static_cast<int32_t>(std::stoll(value.data))); break;
    // Strings are stored as UTF-8 TEXT; any other type is stored as raw blob bytes.
    case kRegString: s.Text(6, platform::Cp932ToUtf8(value.data)); break;
    default: s.Blob(6, value.data); break;
  }
  s.Step();
  t.Commit();
}

bool TRegistryStore::DeleteValue(int root, std::string_view path, std::string_view name) {
  const KeyPath key = MakeKeyPath(path);
  Transaction t(db_);
  Stmt s(db_, "DELETE FROM reg_values WHERE root=? AND key_fold=? AND fold=?");
  s.Int(1, root).Text(2, key.fold).Text(3, platform::Cp932ToUtf8(FoldRegistryName(name)));
  s.Step();
  // A missing key or value changes no rows and returns false.
  const bool existed = s.Changes() > 0;
  t.Commit();
  return existed;
}

}  // namespace pino
