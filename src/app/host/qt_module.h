// The boundary between the executable and its window layer. Everything that
// needs Qt (the main window and its parts, drawing, pictures, media, the
// dialogs and debug windows, the clipboard, the desktop's window list, DDE
// and TCP) is built into one shared module, pinotaru-qt.so, beside the
// executable; the executable itself links no Qt and loads the module with
// dlopen when a run first needs it (at start when there is a display). The
// module resolves the interpreter's symbols from the executable.
//
// Both sides are built together by the same compiler, so C++ objects cross
// the boundary; the module exports only kQtModuleEntry.
#pragma once

#include "app/host/host_event_loop.h"

namespace pino {

class FixedPlatformValues;
class IClipboard;
class IWindowList;
class IWindowSystem;
class TfrmPino;
class TPinoServices;
class TPinoStartup;

// What the executable gives the module.
struct QtModuleHost {
  int* argc = nullptr;  // kept alive for the application object
  char** argv = nullptr;
  bool headless = true;
  TfrmPino* pino = nullptr;
  TPinoStartup* startup = nullptr;
  TPinoServices* services = nullptr;
  FixedPlatformValues* values = nullptr;  // filled from the display when there is one
  HostEventLoop* loop = nullptr;          // the program's loop (the module's objects keep it)
};

// What the module gives back. Opening it made the application object, the
// main window (hidden), the dialogs, the media session and the debug windows
// (set into the interpreter), and added the Qt handler areas.
class IQtModule {
 public:
  virtual ~IQtModule() = default;
  // The Qt loop that the program's loop hands over to, and a descriptor
  // watcher over it.
  virtual IEventLoop& EventLoop() = 0;
  virtual IFdWatcher& FdWatcher() = 0;
  virtual IWindowSystem& MainWindow() = 0;
  virtual IClipboard& Clipboard() = 0;
  virtual IWindowList& WindowList() = 0;
  // Hides the main window without asking the close query (a close that was
  // allowed before the window existed).
  virtual void HideMainWindow() = 0;
  // Frees the window layer's objects while the interpreter still exists.
  virtual void Shutdown() = 0;
};

using QtModuleEntry = IQtModule* (*)(const QtModuleHost* host);
inline constexpr const char* kQtModuleEntry = "pinotaru_qt_module_open";
inline constexpr const char* kQtModuleFile = "pinotaru-qt.so";

}  // namespace pino
