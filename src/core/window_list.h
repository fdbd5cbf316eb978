// What the process and key commands need of the desktop: the visible titled
// top-level windows, bringing one to the front, and typing into the window
// that has the keyboard focus. The Qt backend sees the runtime's own
// windows; the X11 backend every window of the display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pino {

// One top-level window. The title is CP932; the process id is 0 when the
// window does not say which process owns it.
struct TTopWindow {
  uint64_t id = 0;
  std::string title;
  std::string className;
  long processId = 0;
};

// One step of typed input. Keys are the virtual-key codes of the key texts
// (Shift 16, Ctrl 17, Alt 18, Enter 13, "A" 65 ...); text is CP932 that
// goes to the focus as characters (double-byte characters).
struct TKeyAction {
  enum class Kind { Down, Up, Text };
  Kind kind = Kind::Down;
  int key = 0;
  std::string text;

  bool operator==(const TKeyAction&) const = default;
};

class IWindowList {
 public:
  virtual ~IWindowList() = default;
  // The visible top-level windows with a non-empty title, the top of the
  // stacking order first.
  virtual std::vector<TTopWindow> VisibleWindows() = 0;
  // Asks for the window to become the foreground window; it may take a
  // turn of the event loop to happen. False when the window is gone.
  virtual bool RaiseWindow(uint64_t id) = 0;
  // The foreground window, 0 when none.
  virtual uint64_t ForegroundWindow() = 0;
  // Types the actions into the window with the keyboard focus.
  virtual void SendKeyActions(const std::vector<TKeyAction>& actions) = 0;
};

}  // namespace pino
