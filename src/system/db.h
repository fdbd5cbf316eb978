// Databases behind two small interfaces, as the DB commands use them: a
// connection runs SQL and gives a recordset that moves like a static
// cursor. Two backends: SQLite files and ODBC data sources (unixODBC).
// Texts are CP932 at these edges; failures throw EDbError with the
// backend's message (CP932).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

class EDbError : public std::runtime_error {
 public:
  explicit EDbError(const std::string& message) : std::runtime_error(message) {}
};

class IDbRecordset {
 public:
  virtual ~IDbRecordset() = default;
  virtual bool Eof() = 0;
  virtual bool Bof() = 0;
  virtual int FieldCount() = 0;
  // The text of field i of the current record; throws when there is none.
  virtual std::string Field(int i) = 0;
  virtual void MoveFirst() = 0;
  virtual void MoveLast() = 0;
  virtual void MoveNext() = 0;
  virtual void MovePrevious() = 0;
};

class IDbConnection {
 public:
  virtual ~IDbConnection() = default;
  virtual std::unique_ptr<IDbRecordset> Execute(std::string_view sql) = 0;
};

// What a backend gives for one query: its field count and the rows one at a
// time (false at the end).
class IDbRowSource {
 public:
  virtual ~IDbRowSource() = default;
  virtual int FieldCount() = 0;
  virtual bool NextRow(std::vector<std::string>& row) = 0;
};

// Rows read when a move needs them and kept, so every move works as on a
// static cursor. A source without rows gives Eof and Bof at once.
class TCachedRecordset : public IDbRecordset {
 public:
  explicit TCachedRecordset(std::unique_ptr<IDbRowSource> source);
  bool Eof() override;
  bool Bof() override;
  int FieldCount() override { return fields_; }
  std::string Field(int i) override;
  void MoveFirst() override;
  void MoveLast() override;
  void MoveNext() override;
  void MovePrevious() override;

 private:
  bool Have(long long index);  // reads rows up to index; false past the end
  std::unique_ptr<IDbRowSource> source_;
  std::vector<std::vector<std::string>> rows_;
  int fields_ = 0;
  long long pos_ = 0;  // -1: before the first (Bof); rows: after the last (Eof)
  bool bof_ = false;
};

// The connection string of DB接続.
std::string BuildDbConnectionString(std::string_view provider, std::string_view source, std::string_view user,
                                    std::string_view password);

// Opens the database a connection string names (see docs/platform.md); throws
// EDbError, also for a provider this system cannot reach.
std::unique_ptr<IDbConnection> OpenDbConnection(std::string_view connectionString);

}  // namespace pino
