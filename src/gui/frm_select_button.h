// The button dialog of ボタンで選択 and of the file-access confirmation: a
// message and one button per choice, in a row or a column.
#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "core/dialog_host.h"

class QLabel;
class QPushButton;

namespace pino {

class TfrmSelectButton : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSelectButton(QWidget* parent = nullptr);

  bool Cancelled() const { return cancelled_; }
  // The caption of the pressed button; empty until one is pressed.
  const std::string& Result() const { return result_; }

  // The buttons in their slots (empty slots are null).
  QPushButton* Button(size_t i) const { return i < buttons_.size() ? buttons_[i] : nullptr; }
  int ButtonCount() const;

  QLabel* Label1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  friend void ShowSelectButtons(TfrmSelectButton&, const std::string&, const std::string&,
                                const std::vector<std::string>&, int, const DialogFont&);
  void Pressed(size_t slot);

  std::array<QPushButton*, kMaxSelectButtons> buttons_{};
  std::array<std::string, kMaxSelectButtons> captions_{};
  std::string result_;
  bool cancelled_ = true;
  bool rowLayout_ = false;
};

// Lays the form out for the message and one button per choice (at most
// kMaxSelectButtons; see SplitButtonChoices for a choices text) and clears
// the previous answer. `title` is the application title, `mainWidth` the
// width of the main window, which decides between a row and a column. The
// caller then shows the form modally and reads Cancelled() and Result().
void ShowSelectButtons(TfrmSelectButton& form, const std::string& title, const std::string& message,
                       const std::vector<std::string>& choices, int mainWidth,
                       const DialogFont& font = {});

}  // namespace pino
