// The window list over the runtime's own top-level widgets: the only
// windows a program may see and type into on every Qt platform (offscreen,
// Wayland). Keys go as key events to the widget with the focus; characters
// without a key go as committed input-method text. Needs a QApplication.
#pragma once

#include "core/window_list.h"

namespace pino {

class QtWindowList : public IWindowList {
 public:
  std::vector<TTopWindow> VisibleWindows() override;
  bool RaiseWindow(uint64_t id) override;
  uint64_t ForegroundWindow() override;
  void SendKeyActions(const std::vector<TKeyAction>& actions) override;

 private:
  bool shift_ = false;
  bool control_ = false;
  bool alt_ = false;
};

}  // namespace pino
