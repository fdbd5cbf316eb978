/*
 * Opens database connections from a connection string and runs SQL on them, returning rows as
 * CP932 strings with NULL as empty. OpenDbConnection parses key=value pairs and chooses SQLite or
 * ODBC. Each connection's Execute converts the SQL, runs it and wraps a row source (SqliteRows,
 * OdbcRows or EmptyRows) in a TCachedRecordset. The recordset pulls rows from its source only as
 * far as a move or a field read needs, and keeps each row so it can move back. Row sources hold a
 * shared pointer to their connection's handles, so the database stays open while any recordset
 * lives.
 */
#include "system/db.h"

#include <algorithm>
#include <climits>

#include "platform/text.h"
#include "system/odbc_library.h"
#include "system/sqlite_library.h"
#include "textdata/number_text.h"

namespace pino {

namespace {

// Thrown whenever the current position has no row, by Field, MoveNext and MovePrevious.
const char* const kPastTheEnd = "レコードの先頭より前か最後より後です。";

// Lowers only A–Z, for comparing keys and providers against lower-case literals.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Keys keep their order and duplicates. Get and Has stop at the first match, so the earlier of two
// equal keys wins; the key asked for must already be lower-case.
struct ConnectionKeys {
  std::vector<std::pair<std::string, std::string>> pairs;  // lower-case key, value
  std::string Get(std::string_view key) const {
    for (const auto& [k, v] : pairs) {
      if (k == key) return v;
    }
    return {};
  }
  bool Has(std::string_view key) const {
    for (const auto& pair : pairs) {
      if (pair.first == key) return true;
    }
    return false;
  }
};

ConnectionKeys ParseConnectionString(std::string_view text) {
  ConnectionKeys keys;
  size_t start = 0;
  // The loop uses <= so the text after the last ';' is still read. Only the first '=' splits an
  // item, and items without '=' are skipped. Example: "Provider=SQLite; Data Source = a.db" yields
  // provider→SQLite and data source→a.db.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    const size_t equal = item.find('=');
    if (equal != std::string_view::npos) {
      keys.pairs.emplace_back(AsciiLower(TrimBlanks(item.substr(0, equal))), std::string(TrimBlanks(item.substr(equal + 1))));
    }
    // Once end is the text's size, start passes it and the loop ends.
    start = end + 1;
  }
  return keys;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  // suffix must be given in lower case.
  return text.size() >= suffix.size() && AsciiLower(text.substr(text.size() - suffix.size())) == suffix;
}

// ---- SQLite ------------------------------------------------------------------

using SqliteDb = std::shared_ptr<sqlite3>;

// sqlite3_errmsg returns UTF-8, so it is converted for callers.
std::string SqliteMessage(sqlite3* db) { return platform::Utf8ToCp932(sqlite3_errmsg(db)); }

// Chooses the conversion from each value's own type in this row. Blobs come back as raw bytes,
// text is converted from UTF-8, and the default case covers SQLITE_TEXT.
std::string SqliteValue(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
      return FormatNumber(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB: {
      const void* data = sqlite3_column_blob(stmt, i);
      return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(stmt, i)))
                  : std::string();
    }
    case SQLITE_NULL:
      return {};
    default: {
      const unsigned char* text = sqlite3_column_text(stmt, i);
      return text ? platform::Utf8ToCp932(std::string_view(reinterpret_cast<const char*>(text),
                                                           static_cast<size_t>(sqlite3_column_bytes(stmt, i))))
                  : std::string();
    }
  }
}

struct StmtDeleter {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using SqliteStmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// The rows of one statement, stepped as they are asked for. The first row
// is stepped at once, so a failing query fails at Execute.
class SqliteRows : public IDbRowSource {
 public:
  SqliteRows(SqliteDb db, SqliteStmt stmt) : db_(std::move(db)), stmt_(std::move(stmt)) {
    fields_ = sqlite3_column_count(stmt_.get());
    Step();
  }
  int FieldCount() override { return fields_; }
  bool NextRow(std::vector<std::string>& row) override {
    // pending_ means a stepped row is waiting. NextRow copies it and steps again, so the statement
    // always runs one row ahead of the caller.
    if (!stmt_ || !pending_) return false;
    row.clear();
    for (int i = 0; i < fields_; ++i) row.push_back(SqliteValue(stmt_.get(), i));
    Step();
    return true;
  }

 private:
  void Step() {
    const int rc = sqlite3_step(stmt_.get());
    pending_ = rc == SQLITE_ROW;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw EDbError(SqliteMessage(db_.get()));
    // Finalizes the statement as soon as it is done, instead of when the recordset goes.
    if (!pending_) stmt_.reset();
  }
  // Keeps the connection open while rows may still be stepped, even if the connection object goes
  // first.
  SqliteDb db_;
  SqliteStmt stmt_;
  int fields_ = 0;
  bool pending_ = false;
};

class EmptyRows : public IDbRowSource {
 public:
  int FieldCount() override { return 0; }
  bool NextRow(std::vector<std::string>&) override { return false; }
};

class SqliteConnection : public IDbConnection {
 public:
  explicit SqliteConnection(SqliteDb db) : db_(std::move(db)) {}
  // Runs every statement in sql, in order. Example: for "CREATE …; SELECT …; INSERT …", the SELECT
  // becomes the recordset and the others are stepped to completion; any later query's rows are
  // dropped.
  std::unique_ptr<IDbRecordset> Execute(std::string_view sql) override {
    const std::string text = platform::Cp932ToUtf8(sql);
    const char* tail = text.c_str();
    std::unique_ptr<TCachedRecordset> result;
    while (tail && *tail) {
      sqlite3_stmt* raw = nullptr;
      // prepare_v2 moves tail past the parsed statement. A failure throws here, after the earlier
      // statements have already run.
      if (sqlite3_prepare_v2(db_.get(), tail, -1, &raw, &tail) != SQLITE_OK) throw EDbError(SqliteMessage(db_.get()));
      SqliteStmt stmt(raw);
      if (!stmt) continue;  // only blanks or a comment
      // Result columns mark a query, and only the first query gets a recordset.
      if (sqlite3_column_count(stmt.get()) > 0 && !result) {
        result = std::make_unique<TCachedRecordset>(std::make_unique<SqliteRows>(db_, std::move(stmt)));
        // Statements after the query run once its rows are all read.
        if (tail && *tail) result->MoveLast(), result->MoveFirst();
        continue;
      }
      int rc;
      // Stepping to SQLITE_DONE runs the statement, and any rows are ignored.
      while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) throw EDbError(SqliteMessage(db_.get()));
    }
    if (result) return result;
    // When no query ran, the recordset is empty with zero fields.
    return std::make_unique<TCachedRecordset>(std::make_unique<EmptyRows>());
  }

 private:
  SqliteDb db_;
};

// Opens the file read-write, creating it if missing. The CP932 name is converted because
// sqlite3_open_v2 takes UTF-8.
std::unique_ptr<IDbConnection> OpenSqlite(const std::string& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(platform::Cp932ToUtf8(file).c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Wrapped before the result check, so the handle SQLite returns even from a failed open is
  // closed.
  SqliteDb db(raw, [](sqlite3* d) { sqlite3_close_v2(d); });
  if (rc != SQLITE_OK) throw EDbError(raw ? SqliteMessage(raw) : std::string("out of memory"));
  // A statement waits up to 5000 ms for a lock held elsewhere before it fails as busy.
  sqlite3_busy_timeout(raw, 5000);
  return std::make_unique<SqliteConnection>(std::move(db));
}

// ---- ODBC ------------------------------------------------------------------

std::u16string ToWide(std::string_view cp932) {
  // Converts CP932 to UTF-8, then decodes the UTF-8 by hand into UTF-16. The lead byte sets the
  // length and each following byte adds 6 bits. Example: U+1F600 minus 0x10000 is 0xF600, which
  // gives the pair 0xD83D, 0xDE00.
  const std::string utf8 = platform::Cp932ToUtf8(cp932);
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char32_t code;
    size_t len;
    if (c < 0x80) code = c, len = 1;
    else if (c < 0xE0) code = c & 0x1F, len = 2;
    else if (c < 0xF0) code = c & 0x0F, len = 3;
    else code = c & 0x07, len = 4;
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    i += len;
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

// Joins a valid surrogate pair into one code point and writes UTF-8, then converts to CP932. A
// lone surrogate is written as its own 3-byte value.
std::string FromWide(const char16_t* text, size_t size) {
  std::string utf8;
  for (size_t i = 0; i < size; ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (code >> 18));
      utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return platform::Utf8ToCp932(utf8);
}

// Relies on SQLWCHAR being 16 bits, the same as char16_t.
SQLWCHAR* W(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

// Reads only the first diagnostic record. size counts characters and is capped at 1023 in case the
// message was cut to the buffer.
std::string OdbcMessage(SQLSMALLINT type, SQLHANDLE handle) {
  SQLWCHAR state[6];
  SQLINTEGER native = 0;
  SQLWCHAR message[1024];
  SQLSMALLINT size = 0;
  if (SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, 1, state, &native, message, 1024, &size))) {
    return FromWide(reinterpret_cast<const char16_t*>(message), static_cast<size_t>(std::min<int>(size, 1023)));
  }
  return "ODBC error";
}

// Shared by a connection and every row source it made. The destructor disconnects first, then
// frees the connection handle, then the environment.
struct OdbcHandles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  ~OdbcHandles() {
    if (connected) SQLDisconnect(dbc);
    if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};
using OdbcDb = std::shared_ptr<OdbcHandles>;

class OdbcRows : public IDbRowSource {
 public:
  // ODBC columns are numbered from 1. Their SQL types are read once here and decide how Value
  // fetches each column.
  OdbcRows(OdbcDb db, SQLHSTMT stmt, int fields) : db_(std::move(db)), stmt_(stmt), fields_(fields) {
    for (int i = 1; i <= fields_; ++i) {
      SQLSMALLINT type = 0, digits = 0, nullable = 0, nameSize = 0;
      SQLULEN size = 0;
      SQLDescribeColW(stmt_, static_cast<SQLUSMALLINT>(i), nullptr, 0, &nameSize, &type, &size, &digits, &nullable);
      types_.push_back(type);
    }
  }
  // OdbcRows owns the statement handle that Execute passed in.
  ~OdbcRows() override { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }
  int FieldCount() override { return fields_; }
  bool NextRow(std::vector<std::string>& row) override {
    // done_ stops any fetch after SQL_NO_DATA was seen.
    if (done_) return false;
    const SQLRETURN rc = SQLFetch(stmt_);
    if (rc == SQL_NO_DATA) {
      done_ = true;
      return false;
    }
    if (!SQL_SUCCEEDED(rc)) throw EDbError(OdbcMessage(SQL_HANDLE_STMT, stmt_));
    row.clear();
    for (int i = 1; i <= fields_; ++i) row.push_back(Value(i));
    return true;
  }

 private:
  // Fetches column i of the current row with SQLGetData, in a C type chosen by its SQL type.
  // Integers and floats come back as numbers, binary as raw bytes, and anything else as UTF-16
  // text converted to CP932. NULL or a failed read gives an empty string.
  std::string Value(int i) {
    const SQLSMALLINT type = types_[static_cast<size_t>(i - 1)];
    SQLLEN indicator = 0;
    const auto column = static_cast<SQLUSMALLINT>(i);
    switch (type) {
      case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: {
        SQLBIGINT value = 0;
        if (!SQL_SUCCEEDED(SQLGetData(stmt_, column, SQL_C_SBIGINT, &value, 0, &indicator))) return {};
        return indicator == SQL_NULL_DATA ? std::string() : std::to_string(value);
      }
      case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: {
        double value = 0;
        if (!SQL_SUCCEEDED(SQLGetData(stmt_, column, SQL_C_DOUBLE, &value, 0, &indicator))) return {};
        return indicator == SQL_NULL_DATA ? std::string() : FormatNumber(value);
      }
      case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: {
        std::string bytes;
        char buffer[4096];
        for (;;) {
          // Long values arrive in 4096-byte pieces: SQL_SUCCESS_WITH_INFO means more remains,
          // SQL_SUCCESS marks the last piece. indicator holds the bytes still left or
          // SQL_NO_TOTAL, so a full buffer is taken whenever it is larger.
          const SQLRETURN rc = SQLGetData(stmt_, column, SQL_C_BINARY, buffer, sizeof buffer, &indicator);
          if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc) || indicator == SQL_NULL_DATA) break;
          const size_t got = (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(sizeof buffer))
                                 ? sizeof buffer : static_cast<size_t>(indicator);
          bytes.append(buffer, got);
          if (rc == SQL_SUCCESS) break;
        }
        return bytes;
      }
      default: {
        std::u16string text;
        char16_t buffer[2048];
        for (;;) {
          const SQLRETURN rc = SQLGetData(stmt_, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
          if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc) || indicator == SQL_NULL_DATA) break;
          // The driver ends each text piece with a NUL, so a cut piece holds 4096 / 2 - 1 = 2047
          // characters. indicator counts bytes, hence the division by 2.
          const size_t chars = (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer))
                                   ? sizeof buffer / 2 - 1 : static_cast<size_t>(indicator) / 2;
          text.append(buffer, chars);
          if (rc == SQL_SUCCESS) break;
        }
        return FromWide(text.data(), text.size());
      }
    }
  }
  OdbcDb db_;
  SQLHSTMT stmt_;
  int fields_;
  std::vector<SQLSMALLINT> types_;
  bool done_ = false;
};

class OdbcConnection : public IDbConnection {
 public:
  explicit OdbcConnection(OdbcDb db) : db_(std::move(db)) {}
  std::unique_ptr<IDbRecordset> Execute(std::string_view sql) override {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db_->dbc, &stmt))) {
      throw EDbError(OdbcMessage(SQL_HANDLE_DBC, db_->dbc));
    }
    std::u16string text = ToWide(sql);
    const SQLRETURN rc = SQLExecDirectW(stmt, W(text), static_cast<SQLINTEGER>(text.size()));
    // SQL_NO_DATA, as from an UPDATE that touched no rows, counts as success.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
      const std::string message = OdbcMessage(SQL_HANDLE_STMT, stmt);
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      throw EDbError(message);
    }
    SQLSMALLINT fields = 0;
    SQLNumResultCols(stmt, &fields);
    // With no result columns the handle is freed at once; otherwise OdbcRows takes it over.
    if (fields <= 0) {
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      return std::make_unique<TCachedRecordset>(std::make_unique<EmptyRows>());
    }
    return std::make_unique<TCachedRecordset>(std::make_unique<OdbcRows>(db_, stmt, fields));
  }

 private:
  OdbcDb db_;
};

// Each failure throws, and the handles already allocated are freed when db goes.
std::unique_ptr<IDbConnection> OpenOdbc(std::string_view connectionString) {
  auto db = std::make_shared<OdbcHandles>();
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &db->env))) throw EDbError("ODBC could not be started");
  // The ODBC version has to be set on the environment before a connection handle can be allocated.
  SQLSetEnvAttr(db->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, db->env, &db->dbc))) throw EDbError(OdbcMessage(SQL_HANDLE_ENV, db->env));
  std::u16string text = ToWide(connectionString);
  SQLSMALLINT outSize = 0;
  // With SQL_DRIVER_NOPROMPT the driver shows no dialog, so missing keys make the connect fail.
  const SQLRETURN rc = SQLDriverConnectW(db->dbc, nullptr, W(text), static_cast<SQLSMALLINT>(text.size()), nullptr, 0,
                                         &outSize, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) throw EDbError(OdbcMessage(SQL_HANDLE_DBC, db->dbc));
  // Set only after a successful connect, so the destructor disconnects only in that case.
  db->connected = true;
  return std::make_unique<OdbcConnection>(std::move(db));
}

}  // namespace

// ---- TCachedRecordset ---------------------------------------------------------

TCachedRecordset::TCachedRecordset(std::unique_ptr<IDbRowSource> source) : source_(std::move(source)) {
  // Have(0) reads the first row at once, so a source that fails on it throws here.
  fields_ = source_->FieldCount();
  Have(0);
}

// Pulls rows until index is cached or the source ends; an ended source is released, and later
// calls only check the cache. Example: with 2 rows cached, Have(4) tries to read 3 more; if only
// one comes, 3 rows are held and it returns false.
bool TCachedRecordset::Have(long long index) {
  while (source_ && static_cast<long long>(rows_.size()) <= index) {
    std::vector<std::string> row;
    if (!source_->NextRow(row)) {
      source_.reset();
      break;
    }
    rows_.push_back(std::move(row));
  }
  return index >= 0 && index < static_cast<long long>(rows_.size());
}

// A position before the first row is checked as row 0, so Eof holds only on an empty set or past
// the last row.
bool TCachedRecordset::Eof() { return !Have(pos_ < 0 ? 0 : pos_); }
// True before the first row or when the set is empty.
bool TCachedRecordset::Bof() { return pos_ < 0 || !Have(0); }

std::string TCachedRecordset::Field(int i) {
  if (pos_ < 0 || !Have(pos_)) throw EDbError(kPastTheEnd);
  const auto& row = rows_[static_cast<size_t>(pos_)];
  // i counts fields from 0.
  if (i < 0 || i >= static_cast<int>(row.size())) throw EDbError("項目番号が範囲外です。");
  return row[static_cast<size_t>(i)];
}

// Does not check for rows: on an empty set, Eof and Bof report it and Field throws.
void TCachedRecordset::MoveFirst() { pos_ = 0; }

void TCachedRecordset::MoveLast() {
  // Reads every remaining row. On an empty set pos_ becomes 0, where both Eof and Bof hold.
  Have(LLONG_MAX - 1);
  pos_ = rows_.empty() ? 0 : static_cast<long long>(rows_.size()) - 1;
}

void TCachedRecordset::MoveNext() {
  // Moving from the last row to past it is allowed and makes Eof true; moving on from there
  // throws.
  if (Eof()) throw EDbError(kPastTheEnd);
  ++pos_;
}

void TCachedRecordset::MovePrevious() {
  // Moving from row 0 to -1 is allowed and makes Bof true; moving from -1, or on an empty set,
  // throws.
  if (pos_ < 0 || !Have(0)) throw EDbError(kPastTheEnd);
  --pos_;
}

// ---- opening ----------------------------------------------------------------

std::string BuildDbConnectionString(std::string_view provider, std::string_view source, std::string_view user,
                                    std::string_view password) {
  // Values go in as given. An empty user or password is left out; example: ("SQLite", "a.db", "",
  // "") gives "Provider=SQLite;Data Source=a.db;".
  std::string text = "Provider=" + std::string(provider) + ";Data Source=" + std::string(source) + ";";
  if (!user.empty()) text += "UID=" + std::string(user) + ";";
  if (!password.empty()) text += "PWD=" + std::string(password) + ";";
  return text;
}

// Tried in order: a SQLite provider; any DSN or Driver key; a provider starting with msdasql; no
// provider with a database file suffix. Anything else throws.
std::unique_ptr<IDbConnection> OpenDbConnection(std::string_view connectionString) {
  const ConnectionKeys keys = ParseConnectionString(connectionString);
  const std::string provider = keys.Get("provider");
  const std::string lowerProvider = AsciiLower(provider);
  std::string source = keys.Get("data source");
  // The provider is compared case-insensitively. Data Source names the file, and Database is used
  // when Data Source is empty.
  if (lowerProvider == "sqlite") return OpenSqlite(source.empty() ? keys.Get("database") : source);
  if (keys.Has("dsn") || keys.Has("driver")) {
    // The ODBC keys go to the driver manager as they are; Provider is no key of its.
    std::string odbc;
    for (const auto& [key, value] : keys.pairs) {
      // Keys are passed on in lower case, as parsing stored them.
      if (key != "provider") odbc += key + "=" + value + ";";
    }
    return OpenOdbc(odbc);
  }
  if (lowerProvider.starts_with("msdasql")) {
    // For an msdasql provider, Data Source names the DSN.
    std::string odbc = "DSN=" + source + ";";
    for (const auto& [key, value] : keys.pairs) {
      if (key != "provider" && key != "data source") odbc += key + "=" + value + ";";
    }
    return OpenOdbc(odbc);
  }
  // The suffix test ignores case, so "a.SQLite3" with no Provider also opens SQLite.
  if (provider.empty() && (EndsWithNoCase(source, ".db") || EndsWithNoCase(source, ".sqlite") ||
                           EndsWithNoCase(source, ".sqlite3"))) {
    return OpenSqlite(source);
  }
  throw EDbError("プロバイダ\"" + provider + "\"は、このシステムでは使えません。");
}

}  // namespace pino
