// The string commands 置換, 出現回数 and 区切る on 5 MB and 10 MB Shift_JIS
// texts, called the way a script calls them (arguments matched and
// evaluated, the result in それ), beside Python's str.replace, str.count and
// str.split on the same text (string_commands_peer.py, run with
// /usr/bin/python3 when it exists). The time per MB should stay flat as the
// text grows. Figures are the best of three runs.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/builtin_words.h"
#include "core/pino.h"
#include "core/registry.h"
#include "platform/text.h"
#include "library/commands.h"
#include "textdata/sjis_string.h"

namespace {

// <chrono> cannot be compiled with a CP932 execution character set.
double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double BestMs(const std::function<void()>& f) {
  double best = 1e18;
  for (int i = 0; i < 3; ++i) {
    const double start = NowMs();
    f();
    best = std::min(best, NowMs() - start);
  }
  return best;
}

std::string MakeText(size_t bytes) {
  const std::string piece = "abc,漢字かなカナ,ＢＣＤ１２３,ｶﾞｷﾞｸﾞ,a+b=c,表示\r\n";
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

// Runs a built-in command with argument texts as the executor pushes them.
void Run(pino::TfrmPino& frm, const char* name, std::initializer_list<std::string> args) {
  for (const std::string& a : args) frm.base.args.Push(a);
  frm.CallBuiltinCommand(frm.base.words.Find(pino::NormalizeWordName(name), false));
}

}  // namespace

int main() {
  pino::AddHandlerRegistration(pino::RegisterStringCommands);
  pino::FixedPlatformValues values;
  pino::TfrmPino frm;
  frm.platform = &values;
  frm.RegisterBuiltinWords();

  const std::string peer =
      (std::filesystem::path(__FILE__).parent_path() / "string_commands_peer.py").string();
  const bool havePython = access("/usr/bin/python3", X_OK) == 0 && access(peer.c_str(), R_OK) == 0;
  const std::string file = (std::filesystem::temp_directory_path() / "pino_string_bench.txt").string();

  std::printf("%-8s %4s %10s %10s %10s %8s\n", "command", "MB", "pino ms", "ms per MB", "python ms", "ratio");
  for (size_t mb : {5, 10}) {
    const std::string text = MakeText(mb << 20);
    pino::PHashNode t = pino::THashNode::CreateVariable("T", false, 0, text);
    t->typeTag.assign(1, 's');
    frm.base.words.Add(t);
    size_t check = 0;
    const double replaceMs = BestMs([&] {
      Run(frm, "置換", {"Tの", "`漢字`を", "`かな`に"});
      check = frm.Sore().Text().size();
    });
    const double countMs = BestMs([&] { Run(frm, "出現回数", {"Tで", "`表`の"}); });
    const std::string count = frm.Sore().Text();
    const double splitMs = BestMs([&] { Run(frm, "区切る", {"Tを", "`,`で"}); });

    double py[3] = {0, 0, 0};
    if (havePython) {
      std::ofstream(file, std::ios::binary) << text;
      if (FILE* pipe = popen(("/usr/bin/python3 " + peer + " " + file).c_str(), "r")) {
        if (std::fscanf(pipe, "%lf %lf %lf", &py[0], &py[1], &py[2]) != 3) py[0] = py[1] = py[2] = 0;
        pclose(pipe);
      }
    }
    const struct {
      const char* name;
      double ms;
      double peer;
    } rows[] = {{"置換", replaceMs, py[0]}, {"出現回数", countMs, py[1]}, {"区切る", splitMs, py[2]}};
    for (const auto& r : rows) {
      // Names are CP932 here; the terminal takes UTF-8.
      const std::string name = pino::platform::Cp932ToUtf8(r.name);
      std::printf("%s%*s %4zu %10.1f %10.2f", name.c_str(), 8 - 2 * pino::JLength(r.name), "", mb, r.ms,
                  r.ms / static_cast<double>(mb));
      if (r.peer > 0) std::printf(" %10.1f %7.1fx\n", r.peer, r.ms / r.peer);
      else std::printf(" %10s %8s\n", "-", "-");
    }
    std::printf("(%zu MB: replace result %zu bytes, %s occurrences counted)\n", mb, check, count.c_str());
  }
  std::filesystem::remove(file);
  if (!havePython) std::printf("(no /usr/bin/python3 or %s: peer skipped)\n", peer.c_str());
  std::printf("ratio = pinotaru / python (above 1: Pinotaru is slower)\n");
  return 0;
}
