/*
 * Shows a message above one button per choice, with at most kMaxSelectButtons buttons.
 * ShowSelectButtons rebuilds the buttons, sizes them to the widest caption, and picks a row or a
 * column from the main window's width. Pressing a button stores its caption through Pressed and
 * accepts the form. showEvent resets the answer to cancelled with an empty result, so closing
 * without a press reads as cancelled.
 */
#include "gui/frm_select_button.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "gui/dialog_form_util.h"
#include "platform/qt/qt_text.h"

namespace pino {

using platform::ToQString;
using platform::ToQStringLines;

TfrmSelectButton::TfrmSelectButton(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSelectButton");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(DialogFormFont());
  setFixedSize(158, 138);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setTextFormat(Qt::PlainText);
  Label1->move(8, 8);
}

int TfrmSelectButton::ButtonCount() const {
  // Counts only filled slots; ShowSelectButtons sets unused slots to null.
  return static_cast<int>(std::count_if(buttons_.begin(), buttons_.end(), [](QPushButton* b) { return b; }));
}

void TfrmSelectButton::Pressed(size_t slot) {
  result_ = captions_[slot];
  cancelled_ = false;
  accept();
}

void TfrmSelectButton::showEvent(QShowEvent* event) {
  // Reset on each show, before any button can be pressed.
  cancelled_ = true;
  result_.clear();
  CentreOnScreen(this);
  // A column taller than the screen starts at its top.
  if (!rowLayout_ && y() < 0) move(x(), 0);
  QDialog::showEvent(event);
}

void ShowSelectButtons(TfrmSelectButton& form, const std::string& title, const std::string& message,
                       const std::vector<std::string>& choices, int mainWidth,
                       const DialogFont& font) {
  SetDialogCaption(&form, title, "");
  QLabel* label = form.Label1;
  ApplyDialogFont(label, font, DialogFormFont());
  label->setText(ToQStringLines(message));
  label->adjustSize();
  form.result_.clear();
  form.cancelled_ = true;

  const QFontMetrics fm(label->font());
  const int h = fm.height() * 2;

  for (size_t i = 0; i < form.buttons_.size(); ++i) {
    // The old buttons are deleted before the new ones are made, and captions_ is cleared alongside
    // buttons_ so the two stay in step.
    delete form.buttons_[i];
    form.buttons_[i] = nullptr;
    form.captions_[i].clear();
  }
  // Choices past kMaxSelectButtons are dropped.
  const size_t n = std::min(choices.size(), kMaxSelectButtons);

  int w = 0;
  for (size_t i = 0; i < n; ++i) w = std::max(w, fm.horizontalAdvance(ToQString(choices[i])));
  // The widest caption, at least 30, times 1.3: a widest caption of 100 gives buttons 130 wide.
  w = static_cast<int>(std::max(w, 30) * 1.3);

  const int lblLeft = label->x();
  const int lblTop = label->y();
  const int lblW = label->width();
  const int lblH = label->height();
  int clientW;
  int x;
  // The form is as wide as the wider of label and button, plus 8 on each side; a button column
  // narrower than the label is centred under it.
  if (lblW >= w) {
    clientW = lblW + 16;
    x = (clientW - w) / 2;
  } else {
    clientW = w + 16;
    x = 8;
  }
  int clientH;
  const int buttonH = static_cast<int>(h * 0.8);
  // A row is used when 80 % of the main width exceeds the row with its 10 % gaps. Three buttons of
  // 130 need 429, so a main window 537 or more wide gives a row.
  form.rowLayout_ = mainWidth * 0.8 > (static_cast<double>(n) * w) * 1.1;
  for (size_t i = 0; i < n; ++i) {
    auto* b = new QPushButton(ToQString(choices[i]), &form);
    b->setObjectName(QString("btnSelect%1").arg(i));
    b->setFont(label->font());
    b->setAutoDefault(false);
    if (form.rowLayout_)
      b->setGeometry(static_cast<int>(w * static_cast<double>(i) * 1.1 + 8), 2 * lblTop + lblH, w, buttonH);
    else
      b->setGeometry(x, 2 * lblTop + lblH + static_cast<int>(i) * h, w, buttonH);
    // Each button reports its slot index. The form is captured by reference, which holds because
    // the buttons are the form's children.
    QObject::connect(b, &QPushButton::clicked, &form, [&form, i] { form.Pressed(i); });
    b->show();
    form.buttons_[i] = b;
    form.captions_[i] = choices[i];
  }
  if (form.rowLayout_) {
    // In a row, a single button needs only its width plus margins, and the form widens to the
    // label when the label is wider.
    clientW = n == 1 ? w + 16 : static_cast<int>(static_cast<double>(n) * w * 1.1 + 16);
    if (clientW < lblW + lblLeft) clientW = lblW + 8 + lblLeft;
    clientH = 2 * lblTop + h + lblH;
  } else {
    clientH = static_cast<int>(n) * h + 2 * lblTop + lblH;
  }
  form.setFixedSize(clientW, clientH);
  CentreOnScreen(&form);
  if (!form.rowLayout_ && form.y() < 0) form.move(form.x(), 0);
}

}  // namespace pino
