// Table engine benchmark: parse, write and sort (by number and by code) a
// generated table of 100,000 rows and 10 columns (about 10 MB) at 1x, 2x and
// 4x size, beside Python's csv module and sorted() on the same file.
//
// Each measurement runs in a fresh process so that its peak memory is its
// own (and the first touch of fresh memory is paid, as a script pays it):
// this program re-runs itself with --child, and runs table_peer.py (next to
// this source) with /usr/bin/python3 when that exists. Figures are the best
// of three runs. The table takes the file's text over as its buffer, as the
// table commands take their argument text.
//
// The last lines check the engine's targets: parse and write at least 10
// times as fast as Python's csv module, the sort by number at least as fast
// as Python's sorted, and a peak (the whole process) below 3 times the file.
#include <unistd.h>

#include <ctime>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench_table_data.h"
#include "textdata/csv_db.h"

namespace {

// <chrono> cannot be used: it holds a "µs" literal that has no CP932 form
// under the project's execution character set.
struct Clock {
  using time_point = double;
  static double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
  }
};

double Ms(double a, double b) { return b - a; }

long PeakKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

void WriteTable(const std::string& path, int rows) {
  std::ofstream(path, std::ios::binary) << bench::MakeTableText(rows);
}

int Child(const std::string& path) {
  // Read at its size: a growing string would peak at twice the file.
  std::ifstream in(path, std::ios::binary);
  std::string text(std::filesystem::file_size(path), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // The written text is checked against a hash of the file: a copy of the
  // file would be memory the table does not use.
  const size_t textHash = std::hash<std::string>()(text);
  const size_t textSize = text.size();
  pino::TCsvDb db;
  auto t0 = Clock::now();
  db.TakeCsvText(std::move(text));
  auto t1 = Clock::now();
  std::string out = db.GetCsvText();
  auto t2 = Clock::now();
  const bool same = out.size() == textSize && std::hash<std::string>()(out) == textHash;
  out = std::string();
  auto t3 = Clock::now();
  db.SortByNumber(1);
  auto t4 = Clock::now();
  db.SortByCode(3);
  auto t5 = Clock::now();
  if (!same) std::cerr << "written text differs from the file\n";
  std::cout << Ms(t0, t1) << ' ' << Ms(t1, t2) << ' ' << Ms(t3, t4) << ' ' << Ms(t4, t5) << ' ' << PeakKb()
            << std::endl;
  return same ? 0 : 1;
}

struct Result {
  bool ok = false;
  double parse = 0, write = 0, sortNumber = 0, sortCode = 0;
  long peakKb = 0;
};

Result RunOnce(const std::string& command) {
  Result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buf[256] = {};
  if (std::fgets(buf, sizeof buf, pipe)) {
    std::istringstream line(buf);
    r.ok = static_cast<bool>(line >> r.parse >> r.write >> r.sortNumber >> r.sortCode >> r.peakKb);
  }
  if (pclose(pipe) != 0) r.ok = false;
  return r;
}

// Best of three runs, each figure on its own: the machine may be busy.
Result RunMeasure(const std::string& command) {
  Result best = RunOnce(command);
  for (int i = 1; i < 3 && best.ok; ++i) {
    Result r = RunOnce(command);
    if (!r.ok) return r;
    best.parse = std::min(best.parse, r.parse);
    best.write = std::min(best.write, r.write);
    best.sortNumber = std::min(best.sortNumber, r.sortNumber);
    best.sortCode = std::min(best.sortCode, r.sortCode);
    best.peakKb = std::min(best.peakKb, r.peakKb);
  }
  return best;
}

void Print(const char* who, int mult, const Result& r, const Result& base) {
  if (!r.ok) {
    std::printf("  %-7s %dx  (failed)\n", who, mult);
    return;
  }
  std::printf("  %-7s %dx  parse %8.1f ms  write %8.1f ms  sort# %8.1f ms  sortA %8.1f ms  peak %7.1f MB", who, mult,
              r.parse, r.write, r.sortNumber, r.sortCode, r.peakKb / 1024.0);
  if (mult > 1 && base.ok) {
    std::printf("   (x%.2f x%.2f x%.2f x%.2f of 1x)", r.parse / base.parse, r.write / base.write,
                r.sortNumber / base.sortNumber, r.sortCode / base.sortCode);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child") return Child(argv[2]);

  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string peer = (std::filesystem::path(__FILE__).parent_path() / "table_peer.py").string();
  const bool havePython = access("/usr/bin/python3", X_OK) == 0 && access(peer.c_str(), R_OK) == 0;
  char dir[] = "/tmp/pino_table_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;

  std::printf("table engine: 100,000 rows x 10 columns per 1x; sort# by number, sortA by code\n");
  Result oursBase, pyBase;
  double fileKb1 = 0;
  for (int mult : {1, 2, 4}) {
    const std::string file = std::string(dir) + "/t" + std::to_string(mult) + ".csv";
    WriteTable(file, 100000 * mult);
    std::printf("%dx: %.1f MB\n", mult, std::filesystem::file_size(file) / 1048576.0);
    if (mult == 1) fileKb1 = std::filesystem::file_size(file) / 1024.0;
    Result ours = RunMeasure(self + " --child " + file);
    if (mult == 1) oursBase = ours;
    Print("pino", mult, ours, oursBase);
    if (havePython) {
      Result py = RunMeasure("/usr/bin/python3 " + peer + " " + file);
      if (mult == 1) pyBase = py;
      Print("python", mult, py, pyBase);
      if (ours.ok && py.ok) {
        std::printf("  ratio   %dx  parse %8.2f     write %8.2f     sort# %8.2f     sortA %8.2f     peak %7.2f"
                    "     (python / pino)\n",
                    mult, py.parse / ours.parse, py.write / ours.write, py.sortNumber / ours.sortNumber,
                    py.sortCode / ours.sortCode, static_cast<double>(py.peakKb) / ours.peakKb);
      }
    }
    std::filesystem::remove(file);
  }
  if (!havePython) std::printf("(no /usr/bin/python3 or %s: peer skipped)\n", peer.c_str());
  // The targets, on the 1x file.
  bool met = oursBase.ok;
  if (oursBase.ok && pyBase.ok) {
    const double parse = pyBase.parse / oursBase.parse, write = pyBase.write / oursBase.write;
    const double sortNumber = pyBase.sortNumber / oursBase.sortNumber;
    std::printf("targets 1x: parse x%.1f of python (>= 10) %s, write x%.1f (>= 10) %s, sort# x%.2f (>= 1) %s\n", parse,
                parse >= 10 ? "met" : "MISSED", write, write >= 10 ? "met" : "MISSED", sortNumber,
                sortNumber >= 1 ? "met" : "MISSED");
    met = met && parse >= 10 && write >= 10 && sortNumber >= 1;
  }
  if (oursBase.ok) {
    const double peak = oursBase.peakKb / fileKb1;
    std::printf("targets 1x: peak %.2f times the file (< 3) %s\n", peak, peak < 3 ? "met" : "MISSED");
    met = met && peak < 3;
  }
  std::filesystem::remove_all(dir);
  return 0;
}
