/*
 * Keeps one error window and one debug window for the object's lifetime and runs each one modally,
 * centred on a main window held through a QPointer. ExecOverMain lifts the main window's
 * stays-on-top flag for the length of the modal loop and puts it back afterwards. ShowError and
 * ShowDebug do not open a window that is already visible.
 */
#include "core/ui/qt_debug_windows.h"

#include <QDialog>
#include <QPlainTextEdit>

#include "core/ui/frm_debug.h"
#include "core/ui/frm_error.h"
#include "platform/qt/qt_text.h"

namespace pino {

QtDebugWindows::QtDebugWindows(IDialogHost* dialogs)
    : error_(std::make_unique<TfrmError>()), debug_(std::make_unique<TfrmDebug>(dialogs)) {}

QtDebugWindows::~QtDebugWindows() = default;

void QtDebugWindows::SetMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

void QtDebugWindows::SetEditorSync(std::function<void(const std::string&)> sync) {
  debug_->SetEditorSync(std::move(sync));
}

int QtDebugWindows::ExecOverMain(QDialog& dialog) {
  QWidget* main = mainWindow_.data();
  const bool onTop = main && main->isVisible() && main->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (onTop) {
    // Changing a window flag hides a shown widget in Qt, so it is shown again.
    main->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    main->show();
  }
  const int result = dialog.exec();
  // mainWindow_ is checked again because the QPointer becomes null if the main window was
  // destroyed during exec.
  if (onTop && mainWindow_) {
    mainWindow_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    mainWindow_->show();
  }
  return result;
}

ErrorWindowChoice QtDebugWindows::ShowError(const std::string& log, bool debugOption) {
  if (error_->isVisible()) {
    // Only the memo text changes here; the visible window's flags and debug button stay as they
    // were.
    error_->memMsg->setPlainText(platform::ToQStringLines(log));
    return ErrorWindowChoice::Continue;
  }
  error_->Prepare(log, debugOption);
  error_->CentreOver(mainWindow_.data());
  ExecOverMain(*error_);
  return error_->Choice();
}

DebugWindowChoice QtDebugWindows::ShowDebug(TPinoBase& base, const std::string& findText) {
  if (debug_->isVisible()) return DebugWindowChoice::Closed;
  debug_->CentreOver(mainWindow_.data());
  debug_->Prepare(base, findText);
  ExecOverMain(*debug_);
  return debug_->Choice();
}

}  // namespace pino
