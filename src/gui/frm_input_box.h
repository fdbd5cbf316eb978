// The input box of 尋ねる: a message, one line of input, OK and Cancel.
#pragma once

#include <QDialog>
#include <string>

#include "core/dialog_host.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace pino {

class TfrmInputBox : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInputBox(QWidget* parent = nullptr);

  // Fills the form for one question.
  void Prepare(const std::string& message, const std::string& initialText, const DialogFont& font,
               ImeMode ime);

  bool Cancelled() const { return cancelled_; }
  // The typed text; empty when cancelled.
  const std::string& Result() const { return result_; }

  QLabel* lblMsg;
  QLineEdit* edtInput;
  QWidget* panel;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Ok();
  bool cancelled_ = true;
  std::string result_;
};

}  // namespace pino
