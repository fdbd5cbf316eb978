// The message box of 言う: a label and an OK button; the text is cut to 70 %
// of the screen height, Enter or Escape anywhere closes it.
#pragma once

#include <QDialog>
#include <string>

#include "core/dialog_host.h"

class QLabel;
class QPushButton;

namespace pino {

class TfrmMsgBox : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmMsgBox(QWidget* parent = nullptr);

  // Puts the text (CR LF lines) into lblMsg, cut to whole lines with "..."
  // when it is taller than MaxTextHeight().
  void SetMessageText(const std::string& text);
  // The text lblMsg shows (CR LF lines).
  const std::string& MessageText() const { return shown_; }
  void ApplyFont(const DialogFont& font);

  // Trunc(screen height × 0.7), fixed when the form is made.
  int MaxTextHeight() const { return maxTextHeight_; }
  // Trunc(height of "Z" × 1.2) in lblMsg's font.
  int LineHeight() const;

  QLabel* lblMsg;
  QPushButton* btnOk;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int maxTextHeight_;
  std::string shown_;
};

}  // namespace pino
