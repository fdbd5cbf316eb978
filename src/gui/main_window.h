// The main window (母艦): a plain top-level widget of 640 x 400 client
// pixels titled with the application title. Closing it, by the user or by
// the program, asks the interpreter's close query first.
#pragma once

#include <QWidget>
#include <functional>

#include "core/window_system.h"

namespace pino {

class TMainWindow : public QWidget, public IWindowSystem {
 public:
  // closeQuery: true when the window may close (it runs the exit label).
  explicit TMainWindow(std::function<bool()> closeQuery, QWidget* parent = nullptr);

  void ShowMainWindow() override;
  void CloseMainWindow() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<bool()> closeQuery_;
};

}  // namespace pino
