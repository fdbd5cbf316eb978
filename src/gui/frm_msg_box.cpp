/*
 * Builds a fixed-size message form whose label holds the message and whose OK button is moved
 * under the label when the form is shown. SetMessageText fits the text to a line height and to a
 * height cap taken from the screen when the form is made. showEvent then sizes the form around the
 * label, at least 100 pixels wide, and centres it. Enter, Return and Escape close the form with
 * accept, whether the key reaches the form or the button's filter.
 */
#include "gui/frm_msg_box.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "gui/dialog_form_util.h"
#include "platform/qt/qt_text.h"

namespace pino {

using platform::ToQString;
using platform::ToQStringLines;

namespace {
bool IsCloseKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape; }
}  // namespace

TfrmMsgBox::TfrmMsgBox(QWidget* parent) : QDialog(parent) {
  setObjectName("frmMsgBox");
  setWindowTitle(ToQString("メッセージ"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(DialogFormFont());
  setFixedSize(174, 71);

  lblMsg = new QLabel(this);
  lblMsg->setObjectName("lblMsg");
  lblMsg->setTextFormat(Qt::PlainText);
  lblMsg->move(8, 8);

  btnOk = new QPushButton("&OK", this);
  btnOk->setObjectName("btnOk");
  btnOk->setGeometry(8, 32, 75, 25);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  btnOk->installEventFilter(this);

  // The cap is fixed here, so a later change of screen does not alter it; a 1080-pixel screen
  // gives 756.
  maxTextHeight_ = static_cast<int>(ScreenHeight(this) * 0.7);
}

int TfrmMsgBox::LineHeight() const {
  // A font 16 pixels high gives 19, since 19.2 is truncated.
  return static_cast<int>(QFontMetrics(lblMsg->font()).height() * 1.2);
}

void TfrmMsgBox::SetMessageText(const std::string& text) {
  shown_ = FitMessageToHeight(text, LineHeight(), maxTextHeight_);
  lblMsg->setText(ToQStringLines(shown_));
  lblMsg->adjustSize();
}

void TfrmMsgBox::ApplyFont(const DialogFont& font) {
  ApplyDialogFont(lblMsg, font, DialogFormFont());
  lblMsg->adjustSize();
}

void TfrmMsgBox::showEvent(QShowEvent* event) {
  lblMsg->adjustSize();
  // The button sits one label margin below the label: a label at y 8 that is 40 high puts it at
  // 56. A negative sum or one past the cap falls back to the cap.
  int top = 2 * lblMsg->y() + lblMsg->height();
  if (top > maxTextHeight_ || top < 0) top = maxTextHeight_;
  btnOk->move(btnOk->x(), top);
  int clientH = btnOk->y() + btnOk->height() + lblMsg->y();
  // A label 8 from the left and 60 wide gives 76, which is raised to 100.
  int clientW = std::max(2 * lblMsg->x() + lblMsg->width(), 100);
  btnOk->move((clientW - btnOk->width()) / 2, btnOk->y());
  setFixedSize(clientW, clientH);
  CentreOnScreen(this);
  btnOk->setFocus();
  QDialog::showEvent(event);
}

void TfrmMsgBox::keyPressEvent(QKeyEvent* event) {
  if (IsCloseKey(event->key())) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TfrmMsgBox::eventFilter(QObject* watched, QEvent* event) {
  // The form sees Enter and Escape before its button does.
  if (event->type() == QEvent::KeyPress && IsCloseKey(static_cast<QKeyEvent*>(event)->key())) {
    accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace pino
