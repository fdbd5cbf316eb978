// pinotaru-qt.so: the window layer of the runtime, loaded by the executable
// (app/host/qt_module.h). Opening it makes what the runtime made at start
// before the window layer became a module: the application object (offscreen
// when headless), the Qt event loop, the dialogs, the media session, the
// printer, the clipboard, the window list and the main window, and adds the
// handler areas that need Qt.
#include <dlfcn.h>
#include <sys/utsname.h>

#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/host/qt_module.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/startup.h"
#include "core/ui/qt_debug_windows.h"
#include "gui/browser/browser.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/media.h"
#include "gui/print_target.h"
#include "gui/qt_dialog_host.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_window_list.h"
#include "platform/text.h"
#ifdef PINO_WITH_X11
#include "platform/x11/x11_window_list.h"
#endif
#include "system/pino_services.h"
#include "system/qt/commands/commands.h"

namespace pino {

namespace {

// Qt's warnings (offscreen plug-in notes, missing fonts) are not the
// program's output; headless runs keep standard error for the script.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    std::abort();
  }
}

// The X display the application object is about to connect to, when it
// cannot be reached: Qt ends the process with abort() when its only platform
// fails, with a message about reinstalling. Checked only where Qt would try
// X alone (no other platform chosen or to fall back on); libxcb is the one
// Qt's own X platform uses, so when it is missing there is nothing to check.
bool XDisplayUnreachable(std::string& name) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty()) {
    if (!qgetenv("WAYLAND_DISPLAY").isEmpty() || qgetenv("XDG_SESSION_TYPE") == "wayland") return false;
  } else if (platform != "xcb" && !platform.startsWith("xcb:")) {
    return false;
  }
  void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!xcb) return false;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool unreachable = false;
  if (connect && hasError && disconnect) {
    void* connection = connect(nullptr, nullptr);
    unreachable = !connection || hasError(connection) != 0;
    if (connection) disconnect(connection);
  }
  dlclose(xcb);
  const char* display = std::getenv("DISPLAY");
  name = display ? display : "";
  return unreachable;
}

// The system's own values with a display (the folders come from the
// environment in either mode, before the window layer is loaded).
void FillRealValues(FixedPlatformValues& values) {
  struct utsname system {};
  if (uname(&system) == 0) values.osText = std::string("Linux ") + system.release;
}

// The handler areas that need Qt.
void AddQtHandlerAreas() {
  AddHandlerRegistration(RegisterDdeCommands);
  AddHandlerRegistration(RegisterTcpCommands);
  AddHandlerRegistration(RegisterPartCommands);
  AddHandlerRegistration(RegisterEditorPartCommands);
  AddHandlerRegistration(RegisterWindowCommands);
  AddHandlerRegistration(RegisterDrawingCommands);
  AddHandlerRegistration(RegisterImageCommands);
  AddHandlerRegistration(RegisterEffectCommands);
  AddHandlerRegistration(RegisterMediaCommands);
  AddHandlerRegistration(RegisterTabTreeGridCommands);
  AddHandlerRegistration(RegisterMenuCommands);
  AddHandlerRegistration(RegisterEditCommands);
  AddHandlerRegistration(RegisterPrintCommands);
}

class QtModule final : public IQtModule, public IFdWatcher {
 public:
  explicit QtModule(const QtModuleHost& host) : host_(host) {
    TfrmPino& pino = *host.pino;
    if (host.headless) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      qInstallMessageHandler(QuietMessages);
    }
    // Headless, the application object is left for the process exit to
    // free: destroying it makes the offscreen platform load the whole font
    // configuration only to release it, which costs more than a short
    // script.
    // A browser part's engine, opened later from its own module, draws with
    // the GPU through a context shared with the application's, which exists
    // only when asked for before the application object; offscreen it
    // needs the share too, and there it costs nothing.
    if (host.headless || BrowserEngineUsesGpu()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto* app = new QApplication(*host.argc, host.argv);
    if (!host.headless) ownedApp_.reset(app);
    QApplication::setQuitOnLastWindowClosed(false);

    // The real screen with a display (fixed values headless).
    if (!host.headless) {
      if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        host.values->screenWidth = screen->geometry().width();
        host.values->screenHeight = screen->geometry().height();
      }
      FillRealValues(*host.values);
    }

    loop_ = std::make_unique<QtEventLoop>();
    // The dialog windows exist only with a display.
    if (!host.headless) {
      windowHost_ = std::make_unique<QtDialogHost>();
      pino.dialogs = windowHost_.get();
      host.services->SetDialogHost(pino.dialogs);
    }
    // Sound: silent headless (unless PINOTARU_MEDIA asks otherwise).
    media_ = CreateMediaSession(host.loop, host.headless);
    pino.media = media_.get();
    // The printer: PINOTARU_PRINTER chooses the target.
    printer_ = CreatePrintTarget(std::getenv("PINOTARU_PRINTER"));
    pino.printer = printer_.get();
    // Offscreen too the clipboard works within the process.
    clipboard_ = std::make_unique<QtClipboard>();
    // The runtime's own windows; on an X11 display every window of the
    // desktop.
    qtWindowList_ = std::make_unique<QtWindowList>();
    windowList_ = qtWindowList_.get();
#ifdef PINO_WITH_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb")) x11WindowList_ = X11WindowList::Open();
    if (x11WindowList_) windowList_ = x11WindowList_.get();
#endif
    TPinoStartup* startup = host.startup;
    window_ = std::make_unique<TMainWindow>([startup] { return startup->RequestClose(); });
    window_->AttachInterpreter(&pino);
    if (windowHost_) windowHost_->SetMainWindow(window_.get());
    // The error and debug windows exist only with a display; headless,
    // errors go to standard error and the debug window is not shown.
    if (windowHost_) {
      debugWindows_ = std::make_unique<QtDebugWindows>(windowHost_.get());
      debugWindows_->SetMainWindow(window_.get());
      pino.debugWindows = debugWindows_.get();
    }
    AddQtHandlerAreas();
  }

  IEventLoop& EventLoop() override { return *loop_; }
  IFdWatcher& FdWatcher() override { return *this; }
  IWindowSystem& MainWindow() override { return *window_; }
  IClipboard& Clipboard() override { return *clipboard_; }
  IWindowList& WindowList() override { return *windowList_; }
  void HideMainWindow() override {
    if (window_) window_->hide();
  }

  int WatchReadable(int fd, std::function<void()> onReadable) override {
    const int id = nextWatch_++;
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [onReadable = std::move(onReadable)] {
                       try {
                         onReadable();
                       } catch (...) {
                       }
                     });
    watches_[id] = notifier.release();
    return id;
  }

  void Unwatch(int id) override {
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    // Possibly from inside its own signal: freed once back in the loop.
    it->second->setEnabled(false);
    it->second->deleteLater();
    watches_.erase(it);
  }

  void Shutdown() override {
    TfrmPino& pino = *host_.pino;
    pino.debugWindows = nullptr;
    pino.windows = nullptr;
    pino.clipboard = nullptr;
    pino.windowList = nullptr;
    debugWindows_.reset();
    window_.reset();
#ifdef PINO_WITH_X11
    x11WindowList_.reset();
#endif
    qtWindowList_.reset();
    windowList_ = nullptr;
    clipboard_.reset();
    pino.media = nullptr;
    media_.reset();
    pino.printer = nullptr;
    printer_.reset();
    if (windowHost_) {
      host_.services->SetDialogHost(nullptr);
      pino.dialogs = nullptr;
      windowHost_.reset();
    }
    for (auto& [id, notifier] : watches_) delete notifier;
    watches_.clear();
    // The program's loop was detached from this one before; the
    // application object goes last, as it came first.
    loop_.reset();
    ownedApp_.reset();
  }

 private:
  QtModuleHost host_;
  std::unique_ptr<QApplication> ownedApp_;
  std::unique_ptr<QtEventLoop> loop_;
  std::unique_ptr<QtDialogHost> windowHost_;
  std::unique_ptr<TMediaSession> media_;
  std::unique_ptr<IPrintTarget> printer_;
  std::unique_ptr<QtClipboard> clipboard_;
  std::unique_ptr<QtWindowList> qtWindowList_;
#ifdef PINO_WITH_X11
  std::unique_ptr<X11WindowList> x11WindowList_;
#endif
  IWindowList* windowList_ = nullptr;
  std::unique_ptr<TMainWindow> window_;
  std::unique_ptr<QtDebugWindows> debugWindows_;
  std::map<int, QSocketNotifier*> watches_;
  int nextWatch_ = 1;
};

// The one module of the process, reachable until the process ends.
QtModule* g_module = nullptr;

}  // namespace

}  // namespace pino

extern "C" __attribute__((visibility("default"))) pino::IQtModule* pinotaru_qt_module_open(
    const pino::QtModuleHost* host) {
  if (!pino::g_module) {
    // A display that cannot be opened ends the run with the reason and
    // what to do instead; the executable exits with 1.
    if (std::string display; !host->headless && pino::XDisplayUnreachable(display)) {
      const std::string line = pino::platform::Cp932ToUtf8("ディスプレイ\"") + display +
                               pino::platform::Cp932ToUtf8(
                                   "\"に接続できません。ディスプレイなしで動かすには PINOTARU_HEADLESS=1 を指定してください。");
      std::fprintf(stderr, "%s\n", line.c_str());
      return nullptr;
    }
    pino::g_module = new pino::QtModule(*host);
  }
  return pino::g_module;
}
