// Table sort commands benchmark: a script statement sorts a 100,000-row,
// 10-column table held in a variable, by a number column (表数値ソート) and by
// a text column (表ソート), through the interpreter as a script runs it
// (argument text, table parsed, sorted, written back into それ). The peer,
// table_commands_peer.py (next to this source), does the same with Python's
// csv module and sorted(): parse, sort, write. Figures are the best of three
// runs; the ratio is pinotaru / python (above 1: Pinotaru is slower).
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bench_table_data.h"
#include "bench_run.h"
#include "core/builtin_words.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "library/commands.h"
#include "textdata/csv_db.h"

namespace {

using pino::bench::NowMs;
using pino::bench::RunStatement;

}  // namespace

int main() {
  const int rows = 100000;
  const std::string table = bench::MakeTableText(rows);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("pino_table_commands_bench_" + std::to_string(getpid()) + ".csv"))
          .string();
  std::ofstream(path, std::ios::binary) << table;

  pino::FixedPlatformValues values;
  pino::ScriptedDialogHost dialogs;
  pino::TfrmPino frm;
  frm.platform = &values;
  frm.dialogs = &dialogs;
  pino::AddHandlerRegistration(pino::RegisterTableCommands);
  frm.RegisterBuiltinWords();
  pino::PHashNode t = pino::THashNode::CreateVariable("T", false, 0, table);
  t->typeTag = "s";
  frm.base.words.Add(t);

  double numberMs = 1e300, codeMs = 1e300;
  std::string byNumber, byCode;
  for (int run = 0; run < 3; ++run) {
    numberMs = std::min(numberMs, RunStatement(frm, "Tの1列目を表数値ソート。", byNumber));
    codeMs = std::min(codeMs, RunStatement(frm, "Tの3列目を表ソート。", byCode));
  }
  if (frm.stoppedByError || byNumber.size() != table.size() || byCode.size() != table.size()) {
    std::cerr << "the sort commands failed:\n" << pino::ErrorLog().Text() << "\n";
    std::filesystem::remove(path);
    return 1;
  }

  double peerNumber = 0, peerCode = 0;
  bool peer = false;
  const std::string peerScript = (std::filesystem::path(__FILE__).parent_path() / "table_commands_peer.py").string();
  if (access("/usr/bin/python3", X_OK) == 0) {
    const std::string command = "/usr/bin/python3 '" + peerScript + "' '" + path + "'";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buf[256] = {};
      if (std::fgets(buf, sizeof buf, pipe)) {
        std::istringstream line(buf);
        peer = static_cast<bool>(line >> peerNumber >> peerCode);
      }
      peer = pclose(pipe) == 0 && peer;
    }
  }
  std::filesystem::remove(path);

  std::printf("table sort commands: %d rows, 10 columns (%.1f MB), best of 3\n", rows, table.size() / 1048576.0);
  std::printf("  %-34s %10s %10s %8s\n", "step", "pinotaru", "python", "ratio");
  auto row = [&](const char* step, double ms, double peerMs) {
    if (peer) {
      std::printf("  %-34s %7.1f ms %7.1f ms %7.2fx\n", step, ms, peerMs, ms / peerMs);
    } else {
      std::printf("  %-34s %7.1f ms %10s %8s\n", step, ms, "-", "-");
    }
  };
  // Labels in ASCII: the program's own text is CP932, the terminal's is not.
  row("number sort command, column 1", numberMs, peerNumber);
  row("text sort command, column 3", codeMs, peerCode);
  return 0;
}
