// DB command benchmark: DBSQL and DB全部取得 of a 100,000-row, 5-column
// SQLite table (an integer, a real and three texts, Japanese among them)
// through the interpreter as a script runs them. The peer, db_peer.py (next
// to this source), does the same with Python's sqlite3: fetchall, then the
// CSV text. Figures are the best of three runs; the ratio is pinotaru /
// python (above 1: Pinotaru is slower).
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "bench_run.h"
#include "core/builtin_words.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "system/commands/commands.h"

namespace {

using pino::bench::NowMs;
using pino::bench::RunStatement;

// Builds table t with the given number of rows in the SQLite file at path; only the open and the
// final COMMIT decide the returned result.
bool MakeTable(const std::string& path, int rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  // The BEGIN puts every insert into one transaction, committed after the loop; without it SQLite
  // would commit each INSERT on its own.
  sqlite3_exec(db, "CREATE TABLE t(id INTEGER, price REAL, name TEXT, memo TEXT, code TEXT); BEGIN;", nullptr,
               nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  // One prepared statement serves every row: bound, stepped, then reset for the next.
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?, ?, ?)", -1, &stmt, nullptr);
  for (int i = 0; i < rows; ++i) {
    const std::string name = "\xe5\x90\x8d\xe5\x89\x8d" + std::to_string(i);  // 名前 in UTF-8
    // Rows 0, 7, 14 and so on get a memo holding double quotes; the others get a text such as
    // "memo text 62" for row 2.
    const std::string memo = i % 7 == 0 ? "say \"hi\"" : "memo text " + std::to_string(i * 31);
    const std::string code = "C" + std::to_string(i % 1000);
    sqlite3_bind_int(stmt, 1, i);
    // Price is i * 1.25, so row 3 holds 3.75.
    sqlite3_bind_double(stmt, 2, i * 1.25);
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because name, memo and code end with
    // each loop pass.
    sqlite3_bind_text(stmt, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 4, memo.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 5, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  // Result reflects the COMMIT alone.
  const bool ok = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

}  // namespace

int main() {
  const int rows = 100000;
  // The process id in the file name keeps runs that happen at the same time apart.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("pino_db_bench_" + std::to_string(getpid()) + ".db")).string();
  if (!MakeTable(path, rows)) {
    std::cerr << "could not make " << path << "\n";
    return 1;
  }

  pino::FixedPlatformValues values;
  pino::ScriptedDialogHost dialogs;
  pino::TfrmPino frm;
  frm.platform = &values;
  frm.dialogs = &dialogs;
  // DB commands are added to the handler registrations before RegisterBuiltinWords, the order the
  // HTTP benchmark also follows.
  pino::AddHandlerRegistration(pino::RegisterDbCommands);
  frm.RegisterBuiltinWords();

  std::string out;
  // Connection is made once, before and outside the timed runs.
  RunStatement(frm, "「Provider=SQLite;Data Source=" + path + ";」でDB詳細接続。", out);
  double best = 1e300;
  size_t size = 0;
  // Each run times DBSQL and DB全部取得 together and keeps the smallest sum; size is the length of その
  // after the last run.
  for (int run = 0; run < 3; ++run) {
    const double query = RunStatement(frm, "「SELECT * FROM t」とDBSQL。", out);
    const double all = RunStatement(frm, "DB全部取得。", out);
    best = std::min(best, query + all);
    size = out.size();
  }
  // An error stop or an empty result counts as failure; the temporary database is removed before
  // returning.
  if (frm.stoppedByError || size == 0) {
    std::cerr << "the DB commands failed:\n" << pino::ErrorLog().Text() << "\n";
    std::filesystem::remove(path);
    return 1;
  }

  double peerMs = 0;
  bool peer = false;
  // Peer script is found from __FILE__, so it must sit at the path the source had when built.
  const std::string peerScript = (std::filesystem::path(__FILE__).parent_path() / "db_peer.py").string();
  if (access("/usr/bin/python3", X_OK) == 0) {
    const std::string command = "/usr/bin/python3 '" + peerScript + "' '" + path + "'";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buf[256] = {};
      // The peer's first output line must parse as its time in ms, and the process must exit with
      // 0, for its figure to be shown.
      if (std::fgets(buf, sizeof buf, pipe)) {
        std::istringstream line(buf);
        peer = static_cast<bool>(line >> peerMs);
      }
      peer = pclose(pipe) == 0 && peer;
    }
  }
  // Temporary database is removed whether or not the peer ran.
  std::filesystem::remove(path);

  // Bytes over 1048576 give MB: 5,242,880 bytes prints 5.0.
  std::printf("DB commands: DBSQL and DB all-rows CSV of %d rows, 5 columns (%.1f MB of CSV), best of 3\n", rows,
              size / 1048576.0);
  if (peer) {
    std::printf("  pinotaru %7.1f ms   python sqlite3 %7.1f ms   ratio %5.2fx\n", best, peerMs, best / peerMs);
  } else {
    std::printf("  pinotaru %7.1f ms   python -\n", best);
  }
  return 0;
}
