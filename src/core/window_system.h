// What the interpreter needs of the window layer. The Qt main window
// implements it; tests and headless runs may use a stand-in.
#pragma once

namespace pino {

class IWindowSystem {
 public:
  virtual ~IWindowSystem() = default;
  // Shows the main window (program start, unless the script says 母艦浮上).
  virtual void ShowMainWindow() = 0;
  // Closes the main window as a user would: the close query runs the exit
  // label and may refuse (終了不可能).
  virtual void CloseMainWindow() = 0;
};

}  // namespace pino
