// pinotaru: runs a Pinotaru script.
//
// Start-up order: the application object, the root object with its services
// (dialog host, event loop, platform values), the main window, then the
// script is found and loaded, started once, and the message loop runs until
// the main window closes.
#include <malloc.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/commands/commands.h"
#include "core/dialog_host.h"
#include "core/machine_stack.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/startup.h"
#include "core/ui/qt_debug_windows.h"
#include "gui/command_macro_server.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/media.h"
#include "gui/qt_dialog_host.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_window_list.h"
#include "platform/text.h"
#ifdef PINO_WITH_X11
#include "platform/x11/x11_window_list.h"
#endif
#include "system/commands/commands.h"
#include "system/pino_services.h"
#include "system/qt/commands/commands.h"
#include "textdata/commands/commands.h"

namespace {

using namespace pino;

bool IsHeadless() {
  const char* forced = std::getenv("PINOTARU_HEADLESS");
  if (forced && std::string(forced) == "1") return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (!display || !*display) && (!wayland || !*wayland);
}

// Qt's warnings (offscreen plug-in notes, missing fonts) are not the
// program's output; headless runs keep standard error for the script.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    std::abort();
  }
}

std::string ExecutablePath(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0 ? argv0 : "pinotaru", ec);
  return exe.string();
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void FillRealFolders(FixedPlatformValues& values) {
  auto folder = [](QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? std::string() : WithSlash(platform::Utf8ToCp932(path.toStdString()));
  };
  const std::string home = folder(QStandardPaths::HomeLocation);
  auto at = [&](SpecialFolder f) -> std::string& { return values.folders[static_cast<size_t>(f)]; };
  at(SpecialFolder::Desktop) = folder(QStandardPaths::DesktopLocation);
  at(SpecialFolder::Personal) = folder(QStandardPaths::DocumentsLocation);
  at(SpecialFolder::StartMenu) = folder(QStandardPaths::ApplicationsLocation);
  at(SpecialFolder::Startup) = home.empty() ? std::string() : home + ".config/autostart/";
  at(SpecialFolder::Temp) = folder(QStandardPaths::TempLocation);
  at(SpecialFolder::Fonts) = folder(QStandardPaths::FontsLocation);
  at(SpecialFolder::MyMusic) = folder(QStandardPaths::MusicLocation);
  at(SpecialFolder::MyPictures) = folder(QStandardPaths::PicturesLocation);
  // Folders with no Linux meaning are the runtime's own (made on first use).
  const std::string config = TPinoServices::ConfigFolder();
  at(SpecialFolder::SendTo) = config + "SendTo/";
  at(SpecialFolder::Recent) = config + "Recent/";
  at(SpecialFolder::Favorites) = config + "Favorites/";
  at(SpecialFolder::Windows) = config + "Windows/";
  at(SpecialFolder::System) = config + "System/";
  struct utsname system {};
  if (uname(&system) == 0) values.osText = std::string("Linux ") + system.release;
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
  AddHandlerRegistration(RegisterDdeCommands);
  AddHandlerRegistration(RegisterTcpCommands);
  AddHandlerRegistration(RegisterMailCommands);
  AddHandlerRegistration(RegisterDbCommands);
  AddHandlerRegistration(RegisterOfficeCommands);
  AddHandlerRegistration(RegisterPartCommands);
  AddHandlerRegistration(RegisterWindowCommands);
  AddHandlerRegistration(RegisterDrawingCommands);
  AddHandlerRegistration(RegisterImageCommands);
  AddHandlerRegistration(RegisterMediaCommands);
}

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
  AddHandlerAreas();
  const bool headless = IsHeadless();
  if (headless) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
  }
  // Headless, the application object is left for the process exit to free:
  // destroying it makes the offscreen platform load the whole font
  // configuration only to release it, which costs more than a short script.
  auto* app = new QApplication(argc, argv);
  std::unique_ptr<QApplication> ownedApp(headless ? nullptr : app);
  QApplication::setQuitOnLastWindowClosed(false);

  const std::string exePathUtf8 = ExecutablePath(argc > 0 ? argv[0] : nullptr);
  const std::string exePath = platform::Utf8ToCp932(exePathUtf8);
  std::vector<std::string> parameters{exePath};
  for (int i = 1; i < argc; ++i) parameters.push_back(platform::Utf8ToCp932(argv[i]));

  // Values the registry takes at start: fixed ones headless (the same on
  // every machine), the real screen and folders with a display.
  FixedPlatformValues values;
  values.commandLine = parameters;
  values.runtimeFolder = FolderOf(exePath);
  if (!headless) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      values.screenWidth = screen->geometry().width();
      values.screenHeight = screen->geometry().height();
    }
    FillRealFolders(values);
  }

  // The services outlive the interpreter state: their private temporary
  // folder goes last, after the state has deleted the files it extracted.
  TPinoServices services(exePath, &values, nullptr);
  TfrmPino pino;
  pino.base.services = &services;
  services.SetState(&pino.base);
  QtEventLoop loop;
  ConsoleDialogHost consoleHost;
  // The dialog windows exist only with a display.
  std::unique_ptr<QtDialogHost> windowHost;
  if (!headless) windowHost = std::make_unique<QtDialogHost>();
  pino.dialogs = windowHost ? static_cast<IDialogHost*>(windowHost.get()) : &consoleHost;
  services.SetDialogHost(pino.dialogs);
  pino.loop = &loop;
  pino.platform = &values;
  // Sound: silent headless (unless PINOTARU_MEDIA asks otherwise).
  std::unique_ptr<TMediaSession> media = CreateMediaSession(&loop, headless);
  pino.media = media.get();
  // Offscreen too the clipboard works within the process.
  QtClipboard clipboard;
  pino.clipboard = &clipboard;
  // The runtime's own windows; on an X11 display every window of the
  // desktop.
  QtWindowList qtWindowList;
  IWindowList* windowList = &qtWindowList;
#ifdef PINO_WITH_X11
  std::unique_ptr<X11WindowList> x11WindowList;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) x11WindowList = X11WindowList::Open();
  if (x11WindowList) windowList = x11WindowList.get();
#endif
  pino.windowList = windowList;
  services.SetWindowList(windowList, &loop);

  TPinoStartup startup(pino);
  startup.headless = headless;
  TMainWindow window([&startup] { return startup.RequestClose(); });
  pino.windows = &window;
  window.AttachInterpreter(&pino);
  if (windowHost) windowHost->SetMainWindow(&window);
  // The error and debug windows exist only with a display; headless, errors
  // go to standard error and the debug window is not shown.
  std::unique_ptr<QtDebugWindows> debugWindows;
  if (windowHost) {
    debugWindows = std::make_unique<QtDebugWindows>(windowHost.get());
    debugWindows->SetMainWindow(&window);
    pino.debugWindows = debugWindows.get();
  }
  loop.SetDispatchListener([&startup] { startup.CheckRest(); });
  // Macros from the companion editor, on EXE.command.
  TCommandMacroServer macroServer(pino);
  macroServer.hooks.showDebugWindow = [&pino] { pino.ShowDebugWindow(); };
  macroServer.Listen(QFileInfo(QString::fromStdString(exePathUtf8)).completeBaseName());

  startup.Create(parameters, exePath);
  // Without a script the program ends quietly; a person at a terminal gets
  // the usage line.
  if (!startup.HasScript() && startup.Options().scriptFile.empty() && !startup.Options().runtime &&
      isatty(STDERR_FILENO)) {
    std::fprintf(stderr, "usage: pinotaru [-run] [-debug] [-linestop] [-security low|mid|high] SCRIPT.pnt\n");
  }
  startup.Start();
  loop.Run();
  return pino.stoppedByError ? 1 : 0;
}
}  // namespace
