// The database commands: one connection and its current recordset per
// interpreter state, read into CSV or tab-separated texts.
#include <cmath>
#include <memory>
#include <unordered_map>

#include "core/builtin_words.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "system/commands/commands.h"
#include "system/db.h"

namespace pino {

namespace {

// Resetting the recordset before the connection keeps the recordset from outliving the connection
// it came from.
struct TDbState {
  std::unique_ptr<IDbConnection> connection;
  std::unique_ptr<IDbRecordset> recordset;
};

// The state lives with the interpreter state; this map only finds it again.
TDbState& DbState(TPinoBase& base) {
  // The weak_ptr leaves ownership with base.ownedObjects, so the state dies with its interpreter
  // state. The lock fails both for a new base and for an address whose earlier state has expired,
  // and either case gets a fresh state.
  static std::unordered_map<TPinoBase*, std::weak_ptr<TDbState>> states;
  std::shared_ptr<TDbState> state = states[&base].lock();
  if (!state) {
    state = std::make_shared<TDbState>();
    base.ownedObjects.push_back(state);
    states[&base] = state;
  }
  return *state;
}

// Runs the body; a failure becomes the error line of the database error.
template <class Body>
void Guarded(TfrmPino& frm, Body&& body) {
  try {
    body(DbState(frm.base));
  } catch (const EDbError& e) {
    // Only EDbError is turned into a script error; any other exception passes through unchanged.
    throw EPino(FormatErrorMsg(frm.base, "ADOデータベースのエラー。%s", std::string(e.what())));
  }
}

IDbRecordset& Recordset(TDbState& state) {
  // Throwing EDbError here lets Guarded report a missing recordset like any database error.
  if (!state.recordset) throw EDbError("レコードセットがありません。");
  return *state.recordset;
}

std::string HeldValue(TfrmPino& frm, HeldWord word) {
  const PHashNode& node = frm.base.Held(word);
  // A held word with no node gives an empty text.
  return node ? node->GetValue() : std::string();
}

void Connect(TfrmPino& frm, const std::string& connectionString) {
  Guarded(frm, [&](TDbState& state) {
    // The old connection and its recordset go first.
    state.recordset.reset();
    state.connection.reset();
    // Both objects are already gone, so a failing open leaves the state without a connection, not
    // with the old one.
    state.connection = OpenDbConnection(connectionString);
  });
}

void Query(TfrmPino& frm, const std::string& sql) {
  Guarded(frm, [&](TDbState& state) {
    if (!state.connection) throw EDbError("データベースに接続されていません。");
    // Dropping the old recordset first means a failed query leaves no recordset behind.
    state.recordset.reset();
    state.recordset = state.connection->Execute(sql);
  });
}

// A field's text; a field that cannot be read is empty.
std::string FieldText(IDbRecordset& recordset, int i) {
  try {
    return recordset.Field(i);
  } catch (const EDbError&) {
    return {};
  }
}

std::string RecordLine(IDbRecordset& recordset, bool csv) {
  std::string line;
  const int count = recordset.FieldCount();
  for (int i = 0; i < count; ++i) {
    // TSV fields are copied as they are; only CSV fields are quoted.
    if (i > 0) line += csv ? ',' : '\t';
    const std::string value = FieldText(recordset, i);
    if (!csv) {
      line += value;
      continue;
    }
    line += '"';
    for (char c : value) {
      // Quotes inside a CSV field are doubled, so a"b becomes "a""b".
      if (c == '"') line += '"';  // 0x22 is never a trail byte
      line += c;
    }
    line += '"';
  }
  return line;
}

// DB接続
void CmdDbConnect(TfrmPino& frm) {
  Connect(frm, BuildDbConnectionString(HeldValue(frm, HeldWord::DbProvider), HeldValue(frm, HeldWord::DbDataSource),
                                       HeldValue(frm, HeldWord::DbUserId), HeldValue(frm, HeldWord::DbPassword)));
}

// DB詳細接続
void CmdDbConnectString(TfrmPino& frm) { Connect(frm, frm.GetArgStr()); }

// DB切断: never fails.
void CmdDbClose(TfrmPino& frm) {
  TDbState& state = DbState(frm.base);
  state.recordset.reset();
  state.connection.reset();
}

// DBSQL, DB問い合わせ
void CmdDbQuery(TfrmPino& frm) { Query(frm, frm.GetArgStr()); }

// DB検索: the texts go into the SELECT as they are.
void CmdDbSearch(TfrmPino& frm) {
  const std::string condition = frm.GetArgStr();
  const std::string fields = frm.GetArgStr();
  const std::string table = frm.GetArgStr();
  std::string sql = "SELECT " + fields + " FROM " + table;
  // Empty or "*" drops the WHERE clause: condition "*", fields "name", table "t" gives "SELECT
  // name FROM t;".
  if (!condition.empty() && condition != "*") sql += " WHERE " + condition;
  Query(frm, sql + ";");
}

void GetAll(TfrmPino& frm, bool csv) {
  // Cleared first, so an error or an empty recordset leaves an empty result.
  frm.SetResult("", "s");
  Guarded(frm, [&](TDbState& state) {
    IDbRecordset& recordset = Recordset(state);
    if (recordset.Eof()) return;
    std::string result;
    // Starts from the first record whatever the cursor position was; afterwards the cursor is left
    // at EOF. Records are joined by CRLF with no trailing line break.
    recordset.MoveFirst();
    do {
      if (!result.empty()) result += "\r\n";
      result += RecordLine(recordset, csv);
      recordset.MoveNext();
    } while (!recordset.Eof());
    frm.SetResult(std::move(result), "s");
  });
}

void GetRecord(TfrmPino& frm, bool csv) {
  frm.SetResult("", "s");
  Guarded(frm, [&](TDbState& state) {
    IDbRecordset& recordset = Recordset(state);
    // Reads the current record without moving the cursor.
    if (!recordset.Eof()) frm.SetResult(RecordLine(recordset, csv), "s");
  });
}

void CmdDbGetAllCsv(TfrmPino& frm) { GetAll(frm, true); }
void CmdDbGetAllTsv(TfrmPino& frm) { GetAll(frm, false); }
void CmdDbGetRecordCsv(TfrmPino& frm) { GetRecord(frm, true); }
void CmdDbGetRecordTsv(TfrmPino& frm) { GetRecord(frm, false); }

// DBフィールド取得: counted from 0.
void CmdDbGetField(TfrmPino& frm) {
  const double number = frm.GetArgNum();
  frm.SetResult("", "s");
  Guarded(frm, [&](TDbState& state) {
    IDbRecordset& recordset = Recordset(state);
    if (recordset.Eof()) return;
    const double index = std::trunc(number);
    // Written as a negated range so NaN also fails. 2.7 reads field 2, and -1 leaves the result
    // empty.
    if (!(index >= 0 && index < 2147483647.0)) return;
    frm.SetResult(FieldText(recordset, static_cast<int>(index)), "s");
  });
}

// DBフィールド数取得
void CmdDbFieldCount(TfrmPino& frm) {
  // The count is a number result ("e"), unlike the text results above.
  Guarded(frm, [&](TDbState& state) { frm.SetResult(std::to_string(Recordset(state).FieldCount()), "e"); });
}

void CmdDbFirst(TfrmPino& frm) {
  Guarded(frm, [](TDbState& state) { Recordset(state).MoveFirst(); });
}
void CmdDbLast(TfrmPino& frm) {
  Guarded(frm, [](TDbState& state) { Recordset(state).MoveLast(); });
}
void CmdDbNext(TfrmPino& frm) {
  Guarded(frm, [](TDbState& state) { Recordset(state).MoveNext(); });
}
void CmdDbPrior(TfrmPino& frm) {
  Guarded(frm, [](TDbState& state) { Recordset(state).MovePrevious(); });
}

// DB最後判定, DB先頭判定
void CmdDbIsEof(TfrmPino& frm) {
  Guarded(frm, [&](TDbState& state) { frm.SetResult(Recordset(state).Eof() ? "1" : "0", "e"); });
}
void CmdDbIsBof(TfrmPino& frm) {
  Guarded(frm, [&](TDbState& state) { frm.SetResult(Recordset(state).Bof() ? "1" : "0", "e"); });
}

}  // namespace

void RegisterDbCommands(HandlerTable& table) {
  table.Set(478, CmdDbConnect);
  table.Set(464, CmdDbConnectString);
  table.Set(465, CmdDbClose);
  table.Set(466, CmdDbQuery);
  table.Set(479, CmdDbSearch);
  table.Set(467, CmdDbGetAllCsv);
  table.Set(474, CmdDbGetAllTsv);
  table.Set(475, CmdDbGetRecordCsv);
  table.Set(476, CmdDbGetRecordTsv);
  table.Set(477, CmdDbGetField);
  table.Set(481, CmdDbFieldCount);
  table.Set(468, CmdDbFirst);
  table.Set(469, CmdDbLast);
  table.Set(470, CmdDbNext);
  table.Set(471, CmdDbPrior);
  table.Set(472, CmdDbIsEof);
  table.Set(473, CmdDbIsBof);
}

}  // namespace pino
