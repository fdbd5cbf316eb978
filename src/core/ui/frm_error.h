// The error window: the whole error log, and the choice to go on, to stop,
// or (with "-debug") to look inside with the debug window first.
#pragma once

#include <QDialog>
#include <string>

#include "core/debug_windows.h"

class QPlainTextEdit;
class QPushButton;

namespace pino {

class TfrmError : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmError(QWidget* parent = nullptr);

  // Fills the memo with the log (CP932, CR LF lines); the デバッグする
  // button is there only with the debug option.
  void Prepare(const std::string& log, bool debugOption);
  // Places the window in the middle of another one.
  void CentreOver(const QWidget* owner);

  bool ContinueFlag() const { return continue_; }
  bool DebugFlag() const { return debug_; }
  ErrorWindowChoice Choice() const;

  QPlainTextEdit* memMsg;
  QPushButton* btnDebug;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool continue_ = false;
  bool debug_ = false;
};

}  // namespace pino
