// The database layer: the connection string of DB接続, the providers this
// system cannot reach, and the same rows read through SQLite directly and
// through ODBC (the SQLite ODBC driver, libsqliteodbc).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/builtin_words.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "net_test_util.h"
#include "platform/text.h"
#include "system/commands/commands.h"
#include "system/db.h"

namespace pino {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(DbConnection, ConnectStringAndUnsupportedProvider) {
  const std::string text = BuildDbConnectionString("SQLOLEDB", "server1", "", "");
  EXPECT_EQ(text, "Provider=SQLOLEDB;Data Source=server1;");
  EXPECT_EQ(BuildDbConnectionString("", "", "u", "p"), "Provider=;Data Source=;UID=u;PWD=p;");
  for (const char* provider : {"SQLOLEDB", "MSDAORA", "Microsoft.Jet.OLEDB.4.0"}) {
    try {
      OpenDbConnection(BuildDbConnectionString(provider, "x.mdb", "", ""));
      ADD_FAILURE() << provider;
    } catch (const EDbError& e) {
      EXPECT_EQ(std::string(e.what()), "プロバイダ\"" + std::string(provider) + "\"は、このシステムでは使えません。");
    }
  }
}

// Everything a recordset gives, row by row, fields joined by "|".
std::vector<std::string> Rows(IDbRecordset& recordset) {
  std::vector<std::string> rows;
  for (recordset.MoveFirst(); !recordset.Eof(); recordset.MoveNext()) {
    std::string row;
    for (int i = 0; i < recordset.FieldCount(); ++i) row += (i ? "|" : "") + recordset.Field(i);
    rows.push_back(row);
  }
  return rows;
}

class DbBackends : public ::testing::TestWithParam<bool> {
 protected:
  // The runtime runs in a UTF-8 locale (Qt sees to it); the ODBC driver
  // manager converts wide texts for drivers without wide calls through it.
  void SetUp() override { saved_ = setlocale(LC_CTYPE, nullptr), setlocale(LC_CTYPE, "C.UTF-8"); }
  void TearDown() override { setlocale(LC_CTYPE, saved_.c_str()); }
  std::string saved_;
  // SQLite directly, or the same file through the ODBC driver.
  std::unique_ptr<IDbConnection> Open() {
    const std::string file = folder / "t.db";
    if (!GetParam()) return OpenDbConnection("Provider=SQLite;Data Source=" + file + ";");
    return OpenDbConnection("Driver=SQLite3;Database=" + file + ";");
  }
  TempFolder folder;
};

TEST_P(DbBackends, RowsMovesAndErrors) {
  std::unique_ptr<IDbConnection> db = Open();
  db->Execute("CREATE TABLE t(name TEXT, memo TEXT, n INTEGER, r REAL)");
  db->Execute("INSERT INTO t VALUES('表ソ', 'say \"hi\"', 20, 1.5)");
  db->Execute("INSERT INTO t VALUES('', NULL, -3, 0.25)");
  std::unique_ptr<IDbRecordset> rs = db->Execute("SELECT * FROM t ORDER BY n DESC");
  EXPECT_EQ(rs->FieldCount(), 4);
  EXPECT_FALSE(rs->Bof());
  EXPECT_EQ(Rows(*rs), (std::vector<std::string>{"表ソ|say \"hi\"|20|1.5", "||-3|0.25"}));
  EXPECT_TRUE(rs->Eof());
  EXPECT_THROW(rs->MoveNext(), EDbError);
  rs->MovePrevious();
  EXPECT_EQ(rs->Field(2), "-3");
  rs->MovePrevious();
  rs->MovePrevious();
  EXPECT_TRUE(rs->Bof());
  EXPECT_FALSE(rs->Eof());
  EXPECT_THROW(rs->MovePrevious(), EDbError);
  EXPECT_THROW(rs->Field(0), EDbError);
  rs->MoveLast();
  EXPECT_EQ(rs->Field(0), "");

  std::unique_ptr<IDbRecordset> none = db->Execute("SELECT * FROM t WHERE n > 99");
  EXPECT_TRUE(none->Eof());
  EXPECT_TRUE(none->Bof());
  std::unique_ptr<IDbRecordset> update = db->Execute("UPDATE t SET n = n + 1");
  EXPECT_TRUE(update->Eof() && update->Bof());
  try {
    db->Execute("SELEC 1");
    ADD_FAILURE();
  } catch (const EDbError& e) {
    EXPECT_NE(std::string(e.what()).find("syntax error"), std::string::npos) << e.what();
  }
  db.reset();

  // Another reader finds the Japanese text as UTF-8 in the file.
  WriteBytes(folder / "read.py",
             "import sqlite3, sys\n"
             "rows = sqlite3.connect(sys.argv[1]).execute('SELECT name, n FROM t ORDER BY n DESC').fetchall()\n"
             "open(sys.argv[2], 'w', encoding='utf-8').write(repr(rows))\n");
  const std::string command = "/usr/bin/python3 '" + (folder / "read.py") + "' '" + (folder / "t.db") + "' '" +
                              (folder / "out.txt") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadBytes(folder / "out.txt"), platform::Cp932ToUtf8("[('表ソ', 21), ('', -2)]"));
}

INSTANTIATE_TEST_SUITE_P(SqliteAndOdbc, DbBackends, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Odbc" : "Sqlite"; });

}  // namespace
}  // namespace pino

namespace pino {
namespace {

// The commands' own reasons, in-process.
class DbCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      AddHandlerRegistration(RegisterDbCommands);
      registered = true;
    }
    frm.platform = &values;
    frm.RegisterBuiltinWords();
    frm.base.fileName = "t.pnt";
    frm.base.errorMode = 0;  // errors are ignored: the run goes on
  }
  std::string Error(const std::string& statements) {
    ErrorLog().Clear();
    std::string source = statements + "\r\n";
    PreprocessSource(frm.base, source);
    frm.base.pc = ProgPos(MakeProgText(source), 0);
    frm.RunProgram();
    return ErrorLog().Text();
  }
  FixedPlatformValues values;
  TfrmPino frm;
  TempFolder folder;
};

TEST_F(DbCommands, ReasonsOfTheGuard) {
  struct Case {
    std::string statements;
    std::string message;
  } cases[] = {
      {"DBプロバイダ=「SQLOLEDB」;DBデータソース=「srv」;DB接続。",
       "ADOデータベースのエラー。プロバイダ\"SQLOLEDB\"は、このシステムでは使えません。"},
      {"「SELECT 1」とDBSQL。", "ADOデータベースのエラー。データベースに接続されていません。"},
      {"DB全部取得。", "ADOデータベースのエラー。レコードセットがありません。"},
      {"DB次。", "ADOデータベースのエラー。レコードセットがありません。"},
  };
  for (const auto& c : cases) EXPECT_NE(Error(c.statements).find(c.message), std::string::npos) << c.statements;
  // A new connection closes the old one and its recordset.
  const std::string db = folder / "a.db";
  EXPECT_EQ(Error("「Data Source=" + db + "」でDB詳細接続。「SELECT 1」とDBSQL。DB切断。DB切断。"), "");
  EXPECT_NE(Error("DB最後判定。").find("レコードセットがありません。"), std::string::npos);
  EXPECT_EQ(Error("「Data Source=" + db + "」でDB詳細接続。「SELECT 1」とDBSQL。「Data Source=" + db + "」でDB詳細接続。"), "");
  EXPECT_NE(Error("DB先頭判定。").find("レコードセットがありません。"), std::string::npos);
}

}  // namespace
}  // namespace pino
