// The list dialog of どれか尋ねる and リストから選択: a message, a list of
// choices and an answer field that follows the chosen item. For どれか尋ねる
// the answer may also be typed; for リストから選択 it is read-only.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "core/dialog_host.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace pino {

class TfrmSelectDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSelectDialog(QWidget* parent = nullptr);

  void Prepare(const std::string& message, const std::vector<std::string>& items,
               const std::string& initialText, bool editable, const DialogFont& font, ImeMode ime);

  bool Cancelled() const { return cancelled_; }
  // The text of the answer field.
  std::string Result() const;
  // The row of the chosen item when the answer is that item, else -1.
  int ResultIndex() const;

  QLabel* Label1;
  QListWidget* ListBox;
  QLineEdit* EditResult;
  QWidget* panel;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Ok();
  void SelectionChanged();
  // Selects the first item that starts with the typed character, or clears
  // the selection.
  void SelectByChar(const std::string& ch);
  bool cancelled_ = true;
};

}  // namespace pino
