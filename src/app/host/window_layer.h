// The window layer of a run, loaded from pinotaru-qt.so when it is first
// needed: at start when there is a display; in a headless run by the first
// command whose handler lives in the module (parts, windows, drawing,
// pictures, media, DDE, TCP), or the first use of the main window's
// properties or placement, the clipboard or the desktop's window list. Until
// then the interpreter holds stand-ins for those services that load the
// module and pass the call on; showing and closing the main window need no
// module (a window that does not exist yet is shown once it does).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/host/qt_module.h"
#include "core/clipboard.h"
#include "core/window_list.h"
#include "core/window_system.h"

namespace pino {

class TWindowLayer {
 public:
  // The module is looked for beside the executable, then in builtFolder
  // (where the build made it, for programs copied elsewhere).
  TWindowLayer(const QtModuleHost& host, std::string builtFolder);
  ~TWindowLayer();
  TWindowLayer(const TWindowLayer&) = delete;
  TWindowLayer& operator=(const TWindowLayer&) = delete;

  // Puts the stand-ins into the interpreter and its services, and the hook
  // that loads the module for a command without a handler.
  void Install();
  // Loads the module once and moves the run over to it. False when it
  // cannot be loaded (the reason went to standard error once).
  bool Load();
  bool Loaded() const { return module_ != nullptr; }
  // Frees the window layer's objects (before the interpreter goes).
  void Shutdown();

  // The module, loading it; raises when it cannot be loaded.
  IQtModule& Require();

 private:
  class WindowStandIn;
  class ClipboardStandIn;
  class WindowListStandIn;

  QtModuleHost host_;
  std::string builtFolder_;
  IQtModule* module_ = nullptr;
  bool failed_ = false;
  std::unique_ptr<WindowStandIn> window_;
  std::unique_ptr<ClipboardStandIn> clipboard_;
  std::unique_ptr<WindowListStandIn> windowList_;
};

}  // namespace pino
