// 全ファイル列挙 of a generated tree (BENCH_FILES files, default 100,000, in
// folders of 1,000) beside find and Python's os.walk, and reading and
// writing a 100 MB file the way 読む and 書く do beside cp (which copies
// inside the kernel) and Python reading and writing the whole file. Ratios
// above 1: Pinotaru is slower.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "system/mix_io.h"
#include "system/shell_ops.h"

namespace {

// Monotonic clock in seconds, so a change of the system time does not disturb the figures.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs f once and returns the elapsed seconds.
template <typename F>
double Seconds(F f) {
  const double start = Now();
  f();
  return Now() - start;
}

// Time includes starting the shell; a failing command is only reported, and its time is still
// returned.
double Shell(const std::string& command) {
  return Seconds([&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  });
}

// Ratio is ours / theirs, and 0 when the peer time is 0 so nothing divides by zero.
void Row(const char* what, double ours, const char* peer, double theirs) {
  std::printf("%-34s %8.3f s   %-14s %8.3f s   ratio %5.2f\n", what, ours, peer, theirs, theirs > 0 ? ours / theirs : 0.0);
}

}  // namespace

int main() {
  const char* env = std::getenv("BENCH_FILES");
  // BENCH_FILES is read with atol, so text that is not a number gives 0 files.
  const long files = env ? std::atol(env) : 100000;
  std::string root = (std::filesystem::temp_directory_path() / "pino_files_bench_XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in root's own buffer, so root then names the folder it made.
  if (!::mkdtemp(root.data())) return 1;

  for (long i = 0; i < files; ++i) {
    // File i goes into folder d(i / 1000): file 2500 into d2; the folder is made at the first file
    // of each thousand.
    const std::string folder = root + "/d" + std::to_string(i / 1000);
    if (i % 1000 == 0) ::mkdir(folder.c_str(), 0755);
    // When i % 3 is 0 (0, 3, 6 ...) the name ends in .dat, else .txt.
    const std::string name = folder + "/f" + std::to_string(i) + (i % 3 ? ".txt" : ".dat");
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (f) std::fclose(f);
  }
  size_t lines = 0;
  const double glob = Seconds([&] {
    const std::string text = pino::GlobAllFiles(root + "/*");
    // Newlines in the listing are counted and printed beside the number of files made.
    for (char c : text) lines += c == '\n';
  });
  std::printf("tree of %ld files: all-files listing gave %zu\n", files, lines);
  const double find = Shell("find '" + root + "' -type f > /dev/null");
  const double walk = Shell("/usr/bin/python3 -c 'import os,sys\nfor d,s,f in os.walk(sys.argv[1]):\n  [os.path.join(d,x) for x in f]' '" +
                            root + "'");
  Row("GlobAllFiles (all-files listing)", glob, "find", find);
  Row("GlobAllFiles (all-files listing)", glob, "os.walk", walk);

  const std::string big = root + "/big.bin", copy = root + "/copy.bin", cpCopy = root + "/cp.bin";
  {
    // Inner block frees the 100 MB source buffer before the timed read.
    std::string data(100u * 1024 * 1024, 'x');
    pino::mixio::WriteWholeFile(big, data);
  }
  std::string data;
  const double read = Seconds([&] { pino::mixio::ReadWholeFile(big, data); });
  const double write = Seconds([&] { pino::mixio::WriteWholeFile(copy, data); });
  const double cp = Shell("cp '" + big + "' '" + cpCopy + "'");
  std::printf("100 MB file: read %.3f s, write %.3f s\n", read, write);
  // Python reads big.bin whole and writes it to py.bin, matching the read plus write timed above.
  const double py = Shell("/usr/bin/python3 -c 'import sys\nd=open(sys.argv[1],\"rb\").read()\nopen(sys.argv[2],\"wb\").write(d)' '" +
                          big + "' '" + root + "/py.bin'");
  Row("read + write of 100 MB", read + write, "cp", cp);
  Row("read + write of 100 MB", read + write, "Python", py);

  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing.
  std::filesystem::remove_all(root, ec);
  return 0;
}
