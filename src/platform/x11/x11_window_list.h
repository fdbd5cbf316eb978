// The window list of an X11 display: every top-level window of the desktop
// (through the window manager's client list when there is one), activation
// through _NET_ACTIVE_WINDOW or, without a window manager, by raising the
// window and giving it the input focus, and keys typed with XTest (libxdo),
// which can type any character. Qt-free; it keeps a display connection of
// its own.
#pragma once

#include <memory>
#include <string>

#include "core/window_list.h"

namespace pino {

class X11WindowList : public IWindowList {
 public:
  // Null when the display cannot be opened ("" is $DISPLAY).
  static std::unique_ptr<X11WindowList> Open(const std::string& display = std::string());
  ~X11WindowList() override;
  X11WindowList(const X11WindowList&) = delete;
  X11WindowList& operator=(const X11WindowList&) = delete;

  std::vector<TTopWindow> VisibleWindows() override;
  bool RaiseWindow(uint64_t id) override;
  uint64_t ForegroundWindow() override;
  void SendKeyActions(const std::vector<TKeyAction>& actions) override;

 private:
  struct Impl;
  explicit X11WindowList(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pino
