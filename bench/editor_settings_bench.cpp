// Editor settings in an INI file: a settings object whose reserved-word list
// makes a 5 MB section is saved into a file that has other sections before
// and after it, then loaded back, through the private-profile file as the
// editor part's settings commands use it (a key looked up, then read).
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "editor/editor_prop.h"
#include "editor/settings_stream.h"
#include "gui/ini_file_store.h"
#include "system/ini_file.h"

using namespace pino;

namespace {

// <chrono> cannot be used: it holds a "µs" literal that has no CP932 form
// under the project's execution character set.
// The process's processor time: on a busy machine the wall clock also
// counts other programs' turns.
double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

}  // namespace

int main() {
  char path[] = "/tmp/pino_settings_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 1;
  close(fd);
  {
    std::ofstream out(path, std::ios::binary);
    out << "[before]\r\na=1\r\n\r\n[Editor]\r\nold=1\r\n\r\n[after]\r\nb=2\r\n";
  }
  std::vector<std::string> words;
  for (int i = 0; i < 62000; ++i) words.push_back("reserved_word_" + std::to_string(i));
  TEditorProp prop;
  prop.SetReserveWordList(words);

  double t0 = NowMs();
  {
    TIniFile ini(path);
    TIniFileStore store(ini);
    prop.WriteIni(store, "Editor", "pino");
    if (!ini.UpdateFile()) return 1;
  }
  const double saveMs = NowMs() - t0;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const double megabytes = static_cast<double>(in.tellg()) / (1 << 20);

  t0 = NowMs();
  TEditorProp loaded;
  {
    TIniFile ini(path);
    TIniFileStore store(ini);
    loaded.ReadIni(store, "Editor", "pino");
  }
  const double loadMs = NowMs() - t0;
  std::remove(path);
  if (loaded.ReserveWordList().Items().size() != words.size()) return 1;
  std::printf("editor settings, %.1f MB section: save %.1f ms, load %.1f ms processor time (budget 1000 ms each)\n",
              megabytes,
              saveMs, loadMs);
  return 0;
}
