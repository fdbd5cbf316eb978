// The Qt error and debug windows behind IDebugWindows: both made once and
// reused, shown modally over the main window.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "core/debug_windows.h"

class QDialog;
class QWidget;

namespace pino {

class IDialogHost;
class TfrmDebug;
class TfrmError;

class QtDebugWindows : public IDebugWindows {
 public:
  // Needs a QApplication. The dialog host shows the debug window's memo and
  // help message (may be null).
  explicit QtDebugWindows(IDialogHost* dialogs);
  ~QtDebugWindows() override;
  QtDebugWindows(const QtDebugWindows&) = delete;
  QtDebugWindows& operator=(const QtDebugWindows&) = delete;

  // The window both are centred over; a window that stays on top is made
  // normal while they are open.
  void SetMainWindow(QWidget* mainWindow);
  // What エディタと同期 calls with its macro ("row N"); the main window
  // passes it to the companion editor.
  void SetEditorSync(std::function<void(const std::string& macro)> sync);

  // While the window is already open (an event raised another error), the
  // open window gets the new log and the answer is 実行を続ける.
  ErrorWindowChoice ShowError(const std::string& log, bool debugOption) override;
  // While the window is already open the answer is Closed.
  DebugWindowChoice ShowDebug(TPinoBase& base, const std::string& findText) override;

  TfrmError& ErrorForm() { return *error_; }
  TfrmDebug& DebugForm() { return *debug_; }

 private:
  // Runs a modal window with the main window made normal meanwhile.
  int ExecOverMain(QDialog& dialog);

  QPointer<QWidget> mainWindow_;
  std::unique_ptr<TfrmError> error_;
  std::unique_ptr<TfrmDebug> debug_;
};

}  // namespace pino
