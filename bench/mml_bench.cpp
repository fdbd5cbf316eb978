// MML to MIDI benchmark: a generated tune of 200,000 notes in four parts
// (eighths and quarters over two octaves with sharps, rests and bar lines),
// converted in-process, beside the same tune written as ABC and converted by
// abc2midi (Debian's abcmidi; see bench/install-peers), whose time is that of
// the whole process. Figures are the best of five runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui/model/mml_to_midi.h"

extern char** environ;

namespace {

// <chrono> cannot be used: it holds a "µs" literal that has no CP932 form
// under the project's execution character set.
double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

constexpr int kParts = 4;
constexpr int kNotesPerPart = 50000;

struct Tune {
  std::string mml;
  std::string abc;
};

// The same random music in both notations. ABC: L:1/8, "C" is note 60 like
// MML's o4c, lower-case letters an octave higher, "^" a sharp, "z" a rest,
// "2" a quarter; MML keeps l8 and moves the octave with "<" and ">".
Tune MakeTune() {
  Tune t;
  t.abc = "X:1\nT:bench\nM:4/4\nL:1/8\nQ:1/4=120\nK:C\n";
  unsigned seed = 20261212;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int part = 0; part < kParts; ++part) {
    if (part > 0) t.mml += ";\n";
    t.mml += "t120 l8 o4 ";
    t.abc += "V:" + std::to_string(part + 1) + "\n";
    int notes = 0, inBar = 0, bars = 0, octave = 4;
    while (notes < kNotesPerPart) {
      const int units = (inBar <= 6 && next(4) == 0) ? 2 : 1;
      if (next(10) == 0) {
        t.mml += units == 2 ? "r4" : "r";
        t.abc += units == 2 ? "z2" : "z";
      } else {
        const char letter = "cdefgab"[next(7)];
        const bool high = next(2) == 1;
        const bool sharp = letter != 'e' && letter != 'b' && next(8) == 0;
        if (high && octave == 4) t.mml += '>';
        if (!high && octave == 5) t.mml += '<';
        octave = high ? 5 : 4;
        t.mml += letter;
        if (sharp) t.mml += '+';
        if (units == 2) t.mml += '4';
        if (sharp) t.abc += '^';
        t.abc += high ? letter : static_cast<char>(letter - 'a' + 'A');
        if (units == 2) t.abc += '2';
        ++notes;
      }
      inBar += units;
      if (inBar == 8) {
        inBar = 0;
        t.mml += '|';
        t.abc += '|';
        if (++bars % 8 == 0) {
          t.mml += '\n';
          t.abc += '\n';
        }
      }
    }
    t.mml += '\n';
    t.abc += "\n";
  }
  return t;
}

// Wall time of one abc2midi run in ms; negative when it failed.
double RunAbc2Midi(const std::string& abc, const std::string& mid) {
  const char* argv[] = {"abc2midi", abc.c_str(), "-o", mid.c_str(), "-silent", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const double t0 = NowMs();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "abc2midi", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double t1 = NowMs();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::exists(mid)) return -1;
  return t1 - t0;
}

}  // namespace

int main() {
  const Tune tune = MakeTune();
  std::printf("MML to MIDI: %d notes in %d parts (MML %.0f KB, ABC %.0f KB)\n", kParts * kNotesPerPart, kParts,
              tune.mml.size() / 1024.0, tune.abc.size() / 1024.0);

  double ours = 1e300;
  size_t bytes = 0;
  for (int run = 0; run < 5; ++run) {
    std::string smf, error;
    const double t0 = NowMs();
    const bool ok = pino::MmlToMidi(tune.mml, smf, error);
    const double t1 = NowMs();
    if (!ok) {
      std::printf("  pino      failed: %s\n", error.c_str());
      return 1;
    }
    ours = std::min(ours, t1 - t0);
    bytes = smf.size();
  }
  std::printf("  pino      %8.1f ms  (in-process, %zu bytes of MIDI)\n", ours, bytes);

  char dir[] = "/tmp/pino_mml_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string abc = std::string(dir) + "/tune.abc";
  const std::string mid = std::string(dir) + "/tune.mid";
  std::ofstream(abc, std::ios::binary) << tune.abc;
  double peer = 1e300;
  for (int run = 0; run < 5 && peer > 0; ++run) {
    std::filesystem::remove(mid);
    const double ms = RunAbc2Midi(abc, mid);
    peer = ms < 0 ? -1 : std::min(peer, ms);
  }
  if (peer < 0) {
    std::printf("  abc2midi  (not run: install it with bench/install-peers)\n");
  } else {
    std::printf("  abc2midi  %8.1f ms  (a process, %ju bytes of MIDI)\n", peer,
                static_cast<uintmax_t>(std::filesystem::file_size(mid)));
    std::printf("  ratio     %8.2f     (pino / abc2midi)\n", ours / peer);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
