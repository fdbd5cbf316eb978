// Regular-expression benchmark: two global substitutions (a Japanese word,
// a run of a katakana class) and a split at Japanese punctuation over about
// 10 MB of Shift_JIS text at 1x, 2x and 4x size, beside Python's re on the
// same text. Times should grow in step with the size (linear time).
//
// Python runs regex_peer.py (next to this source) with /usr/bin/python3 when
// that exists. Figures are the best of three runs.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "textdata/regex.h"

namespace {

// <chrono> cannot be used: it holds a "µs" literal that has no CP932 form
// under the project's execution character set.
double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Deterministic sentences of kanji, kana (ア and ソ with ASCII-looking trail
// bytes among them), digits and punctuation, CR LF between lines.
std::string MakeText(size_t bytes) {
  static const char* const kWords[] = {"東京", "表計算", "ソフト", "です", "ます", "アイウ", "データ",
                                       "能力", "の", "は", "を", "123", "ABC", "カタカナ", "ひらがな", "処理"};
  unsigned seed = 20240101;
  std::string text;
  text.reserve(bytes + 64);
  int inLine = 0;
  while (text.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    text += kWords[(seed >> 8) % 16];
    const unsigned r = (seed >> 16) % 10;
    if (r == 0) text += "、";
    if (r == 1) text += "です。";
    if (++inLine == 20) {
      text += "。\r\n";
      inLine = 0;
    }
  }
  return text;
}

struct Result {
  bool ok = false;
  double word = 0, kana = 0, split = 0;
  long items = 0;
};

Result RunOurs(const std::string& text) {
  Result r;
  pino::TBRegExp re;
  std::string a = text;
  double t0 = NowMs();
  re.Subst("s/です/だ/g", a);
  double t1 = NowMs();
  std::string b = text;
  double t2 = NowMs();
  re.Subst("s/[ァ-ン]+/<カナ>/g", b);
  double t3 = NowMs();
  re.Split("m/[、。\\r\\n]+/", text, 0);
  double t4 = NowMs();
  r.ok = true;
  r.word = t1 - t0;
  r.kana = t3 - t2;
  r.split = t4 - t3;
  r.items = re.ResultCount();
  return r;
}

Result RunPython(const std::string& command) {
  Result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buf[256] = {};
  if (std::fgets(buf, sizeof buf, pipe)) {
    std::istringstream line(buf);
    r.ok = static_cast<bool>(line >> r.word >> r.kana >> r.split >> r.items);
  }
  if (pclose(pipe) != 0) r.ok = false;
  return r;
}

template <class Run>
Result Best(Run run) {
  Result best = run();
  for (int i = 1; i < 3 && best.ok; ++i) {
    Result r = run();
    if (!r.ok) return r;
    best.word = std::min(best.word, r.word);
    best.kana = std::min(best.kana, r.kana);
    best.split = std::min(best.split, r.split);
  }
  return best;
}

void Print(const char* who, int mult, const Result& r, const Result& base) {
  if (!r.ok) {
    std::printf("  %-7s %dx  (failed)\n", who, mult);
    return;
  }
  std::printf("  %-7s %dx  s/word/g %8.1f ms  s/class/g %8.1f ms  split %8.1f ms  (%ld items)", who, mult, r.word,
              r.kana, r.split, r.items);
  if (mult > 1 && base.ok)
    std::printf("   (x%.2f x%.2f x%.2f of 1x)", r.word / base.word, r.kana / base.kana, r.split / base.split);
  std::printf("\n");
}

}  // namespace

int main() {
  const std::string peer = (std::filesystem::path(__FILE__).parent_path() / "regex_peer.py").string();
  const bool havePython = access("/usr/bin/python3", X_OK) == 0 && access(peer.c_str(), R_OK) == 0;
  char dir[] = "/tmp/pino_regex_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;

  std::printf("regular expressions: about 10 MB of Japanese text per 1x\n");
  Result oursBase, pyBase;
  for (int mult : {1, 2, 4}) {
    const std::string text = MakeText(10u * 1000 * 1000 * static_cast<size_t>(mult));
    const std::string file = std::string(dir) + "/r" + std::to_string(mult) + ".txt";
    std::ofstream(file, std::ios::binary) << text;
    std::printf("%dx: %.1f MB\n", mult, text.size() / 1048576.0);
    Result ours = Best([&] { return RunOurs(text); });
    if (mult == 1) oursBase = ours;
    Print("pino", mult, ours, oursBase);
    if (havePython) {
      Result py = Best([&] { return RunPython("/usr/bin/python3 " + peer + " " + file); });
      if (mult == 1) pyBase = py;
      Print("python", mult, py, pyBase);
      if (ours.ok && py.ok) {
        std::printf("  ratio   %dx  s/word/g %8.2f     s/class/g %8.2f     split %8.2f     (pino / python)\n", mult,
                    ours.word / py.word, ours.kana / py.kana, ours.split / py.split);
      }
    }
    std::filesystem::remove(file);
  }
  if (!havePython) std::printf("(no /usr/bin/python3 or %s: peer skipped)\n", peer.c_str());
  std::filesystem::remove_all(dir);
  return 0;
}
