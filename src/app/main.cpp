// pinotaru: runs a Pinotaru script.
//
// Start-up order: the root object with its services (dialog host, event
// loop, platform values), the window layer (loaded now with a display, on
// first need headless), the macro socket, then the script is found and
// loaded, started once, and the event loop runs until the main window closes.
// The executable links no Qt: the window layer is the module pinotaru-qt.so
// (app/host/qt_module.h).
#include <malloc.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/host/host_event_loop.h"
#include "app/host/macro_listener.h"
#include "app/host/window_layer.h"
#include "archive/commands/commands.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/out_of_memory.h"
#include "core/machine_stack.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/startup.h"
#include "platform/run_cleanup.h"
#include "platform/text.h"
#include "system/commands/commands.h"
#include "system/pino_services.h"
#include "system/text_file_stream.h"
#include "library/commands.h"

namespace {

using namespace pino;

bool IsHeadless() {
  const char* forced = std::getenv("PINOTARU_HEADLESS");
  if (forced && std::string(forced) == "1") return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (!display || !*display) && (!wayland || !*wayland);
}

std::string ExecutablePath(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0 ? argv0 : "pinotaru", ec);
  return exe.string();
}

// What a run without a script prints (CP932, like every literal here).
constexpr const char* kUsage =
    "使い方: pinotaru [オプション] スクリプト.pnt [スクリプトへの引数...]\n"
    "  -security low|mid|high  ファイルの書き込みや削除の確認: low は確認せずに許す、\n"
    "                          mid はスクリプトのフォルダの外だけ尋ねる、high は全て断る\n"
    "  -debug                  警告が出たらすぐにエラーログを見せる\n"
    "  -linestop               一行ごとに止めてデバッグウィンドウを出す\n"
    "  -runtime ファイル         ぴのたる実行ファイルに梱包されたスクリプトを実行する\n"
    "  -resource ファイル        梱包されたファイルをこのファイルから読む\n"
    "環境変数:\n"
    "  PINOTARU_HEADLESS=1     画面を使わずに実行する (ダイアログは標準入出力で答える)\n"
    "  PINOTARU_PRINTER        印刷先: プリンタ名、pdf:ファイル名、image:フォルダ\n"
    "  PINOTARU_NO_PLANS=1     文を毎回読み直して実行する (実行の確かめ用)\n"
    "スクリプトを指定しないときは、実行ファイルと同じ名前の .pnt が横にあればそれを実行します。\n";

// The file name without its folder and its last extension.
std::string BaseName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

// The handler areas above the interpreter core.
void AddHandlerAreas() {
  AddHandlerRegistration(RegisterTableCommands);
  AddHandlerRegistration(RegisterArrayCommands);
  AddHandlerRegistration(RegisterMathCommands);
  AddHandlerRegistration(RegisterDateCommands);
  AddHandlerRegistration(RegisterRegexCommands);
  AddHandlerRegistration(RegisterXmlCommands);
  AddHandlerRegistration(RegisterStringCommands);
  AddHandlerRegistration(RegisterFileCommands);
  AddHandlerRegistration(RegisterPackCommands);
  AddHandlerRegistration(RegisterArchiveCommands);
  AddHandlerRegistration(RegisterRegistryCommands);
  AddHandlerRegistration(RegisterProcessCommands);
  AddHandlerRegistration(RegisterFtpCommands);
  AddHandlerRegistration(RegisterHttpCommands);
  AddHandlerRegistration(RegisterSharedMemoryCommands);
  AddHandlerRegistration(RegisterLanCommands);
  AddHandlerRegistration(RegisterMailCommands);
  AddHandlerRegistration(RegisterDbCommands);
  AddHandlerRegistration(RegisterOfficeCommands);
}

#if defined(__SANITIZE_ADDRESS__)
// Qt WebEngine frees some of Chromium's own objects through a pointer to a
// smaller base, which AddressSanitizer reports as a type mismatch when a
// page closes, and the report aborts every run that made a browser part.
// The frees are the engine's, not ours, so a sanitizer build of the runtime
// leaves that single check off (ASAN_OPTIONS can still turn it on); every
// other check stays. Compiled only into a sanitizer build.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif

namespace {
int RunMain(int argc, char** argv);
}

int main(int argc, char** argv) { return RunWithLargeStack(argc, argv, RunMain); }

namespace {
int RunMain(int argc, char** argv) {
  // Script values are whole texts that are copied and dropped at every
  // statement; with the allocator's default thresholds a text of a few
  // hundred kilobytes makes it give memory back to the system and take it
  // again on every statement.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
  mallopt(M_TOP_PAD, 4 * 1024 * 1024);
  // Memory that cannot be had fails the statement with the runtime's reason.
  InstallOutOfMemoryHandler();
  // Ctrl-C or a kill removes the files the run made in the temporary
  // folders before the process ends (130, 143).
  platform::RemoveRunPathsOnStop();
  AddHandlerAreas();
  // The user's locale, as the application object sets it; a run that never
  // loads the window layer gets the same one in every category the C
  // library reads for this program. The others (paper, name, address,
  // telephone, measurement, identification) serve only programs that ask
  // for them, which none here does before the application object sets them
  // all; each costs a file to load at every start.
  for (const int category : {LC_CTYPE, LC_NUMERIC, LC_TIME, LC_COLLATE, LC_MONETARY, LC_MESSAGES})
    setlocale(category, "");
  const bool headless = IsHeadless();
  // Headless, the window layer runs on the offscreen platform (and so do
  // the programs the script starts, as they always did).
  if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  const std::string exePathUtf8 = ExecutablePath(argc > 0 ? argv[0] : nullptr);
  const std::string exePath = platform::Utf8ToCp932(exePathUtf8);
  std::vector<std::string> parameters{exePath};
  for (int i = 1; i < argc; ++i) parameters.push_back(platform::Utf8ToCp932(argv[i]));

  // Values the registry takes at start: the user's folders from the
  // environment in either mode; a fixed screen headless, the real one with a
  // display (the window layer fills it in).
  FixedPlatformValues values;
  values.commandLine = parameters;
  values.runtimeFolder = FolderOf(exePath);
  FillEnvironmentFolders(values);

  // The services outlive the interpreter state: their private temporary
  // folder goes last, after the state has deleted the files it extracted.
  TPinoServices services(exePath, &values, nullptr);
  TfrmPino pino;
  pino.base.services = &services;
  services.SetState(&pino.base);
  HostEventLoop loop;
  // Headless, dialogs are answered on the console; the window layer puts
  // its dialog windows in their place when there is a display.
  ConsoleDialogHost consoleHost;
  pino.dialogs = &consoleHost;
  services.SetDialogHost(pino.dialogs);
  pino.loop = &loop;
  pino.platform = &values;

  TPinoStartup startup(pino);
  startup.headless = headless;

  // The window layer: beside the executable, else where it was built.
  QtModuleHost host;
  host.argc = &argc;
  host.argv = argv;
  host.headless = headless;
  host.pino = &pino;
  host.startup = &startup;
  host.services = &services;
  host.values = &values;
  host.loop = &loop;
  TWindowLayer windowLayer(host, PINO_QT_MODULE_DIR);
  windowLayer.Install();
  // With a display the main window may show: the layer loads now. A
  // headless run loads it when it first needs it, and a script that opens
  // no window runs without Qt.
  if (!headless) {
    if (!windowLayer.Load()) return 1;
    // The application object took its own options off the command line.
    parameters.resize(1);
    for (int i = 1; i < argc; ++i) parameters.push_back(platform::Utf8ToCp932(argv[i]));
    values.commandLine = parameters;
  }

  loop.SetDispatchListener([&startup] { startup.CheckRest(); });
  // Macros from the companion editor, on EXE.command.
  auto macroServer = std::make_unique<TMacroListener>(pino, loop);
  macroServer->hooks.showDebugWindow = [&pino] { pino.ShowDebugWindow(); };
  macroServer->Listen(BaseName(exePathUtf8));

  startup.Create(parameters, exePath);
  // No script named, none packed behind the executable and none beside it
  // (and no error already told): the program says how it is used and runs
  // nothing.
  const bool noScript = !startup.HasScript() && !pino.stoppedByError;
  if (noScript) {
    std::fputs(platform::Cp932ToUtf8(kUsage).c_str(), stderr);
  } else {
    startup.Start();
    loop.Run();
  }
  // Lines a script left held in a handle it never closed are written here,
  // where a file that does not take them can still be told.
  bool lostLines = false;
  if (const std::string failure = TTextFileStream::FlushAllTelling(); !failure.empty()) {
    lostLines = true;
    if (pino.dialogs) {
      DialogRequest request;
      request.kind = DialogKind::Error;
      request.caption = pino.appTitle;
      request.message = FormatErrorMsg(pino.base, failure);
      pino.dialogs->Show(request);
    }
  }
  macroServer.reset();
  windowLayer.Shutdown();
  if (noScript) return 2;
  return pino.stoppedByError || lostLines ? 1 : 0;
}
}  // namespace
