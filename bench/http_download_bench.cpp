// HTTPダウンロード of a 100 MB file (BENCH_HTTP_MB) from a local server
// (tests/data/net/http_server.py on a free 127.0.0.1 port) beside
// `curl -o` fetching the same file. Ratio above 1: Pinotaru is slower.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/builtin_words.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "system/commands/commands.h"

// environ is passed to posix_spawn so the server gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Starts the server; its pid, and the port it printed.
pid_t StartServer(const std::string& root, int& port) {
  // Server script is found two folders up from this source's path.
  const fs::path script = fs::path(__FILE__).parent_path().parent_path() / "tests/data/net/http_server.py";
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::vector<std::string> args{"/usr/bin/python3", script.string(), root};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, standard output becomes the pipe's write end and the read end is closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = -1;
  // A failed spawn leaves pid at -1, which also skips the read loop below.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string line;
  char c;
  while (pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(fds[0]);
  // Port is the server's first output line; atoi gives 0 for an empty or non-numeric line, which
  // main treats as failure.
  port = std::atoi(line.c_str());
  return pid;
}

}  // namespace

int main() {
  using namespace pino;
  const char* mbText = std::getenv("BENCH_HTTP_MB");
  // BENCH_HTTP_MB sets the size, 100 when unset.
  const long mb = mbText ? std::atol(mbText) : 100;
  std::string folder = (fs::temp_directory_path() / "pino_http_bench_XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  {
    std::ofstream out(folder + "/big.bin", std::ios::binary);
    std::string block(1 << 20, '\0');
    // One 1 MiB block of varying bytes is written mb times, so the file is mb MiB.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (long i = 0; i < mb; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  int port = 0;
  const pid_t server = StartServer(folder, port);
  // A pid or port of 0 or below means the server did not start.
  if (server <= 0 || port <= 0) {
    std::fprintf(stderr, "bench_http_download: the local server did not start (/usr/bin/python3)\n");
    return 1;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/files/big.bin";

  // HTTP commands are added to the handler registrations before RegisterBuiltinWords runs.
  AddHandlerRegistration(RegisterHttpCommands);
  FixedPlatformValues values;
  ScriptedDialogHost dialogs;
  TfrmPino frm;
  frm.platform = &values;
  frm.dialogs = &dialogs;
  frm.RegisterBuiltinWords();
  frm.base.fileName = "bench.pnt";
  // One statement of script source ending in CRLF, preprocessed as the interpreter loads source.
  std::string source = "「" + url + "」を「" + folder + "/ours.bin」へHTTPダウンロード。\r\n";
  PreprocessSource(frm.base, source);
  // Execution starts at offset 0 of the converted program text.
  frm.base.pc = ProgPos(MakeProgText(source), 0);
  double start = Now();
  // Whole script run is timed, including the statement's parsing and the download.
  frm.RunProgram();
  const double ours = Now() - start;

  start = Now();
  const std::string command = "curl -s -o '" + folder + "/curl.bin' '" + url + "'";
  // Any nonzero curl status is reported below as curl not being installed.
  const int curlStatus = std::system(command.c_str());
  const double theirs = Now() - start;

  std::error_code ec;
  // Download is judged only by its size matching big.bin, not its contents.
  const bool same = fs::file_size(folder + "/ours.bin", ec) == fs::file_size(folder + "/big.bin", ec) && !ec;
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  fs::remove_all(folder, ec);
  // Any entry in the error log also counts as failure, even when the sizes match.
  if (!same || !ErrorLog().Empty()) {
    std::fprintf(stderr, "bench_http_download: the download failed\n%s", ErrorLog().Text().c_str());
    return 1;
  }
  if (curlStatus != 0) {
    std::printf("HTTP download of %ld MB: %.3f s (curl is not installed: no ratio)\n", mb, ours);
    return 0;
  }
  // Ratio is ours / theirs, 0 when curl's time is 0.
  std::printf("HTTP download of %ld MB            %8.3f s   curl -o %8.3f s   ratio %5.2f\n", mb, ours, theirs,
              theirs > 0 ? ours / theirs : 0.0);
  return 0;
}
