/*
 * The input box for 尋ねる. The constructor places the label, the line edit and the button panel at
 * fixed positions, and Prepare fills them for one question. showEvent resets the answer to
 * cancelled, lays the form out again around the label's size and centres it. Ok and reject set
 * cancelled_ and result_, which the caller reads afterwards through Cancelled and Result.
 */
#include "gui/frm_input_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "gui/dialog_form_util.h"
#include "platform/qt/qt_font.h"
#include "platform/qt/qt_text.h"

namespace pino {

using platform::FromQString;
using platform::ToQString;
using platform::ToQStringLines;

namespace {
QFont EditFont() { return platform::MakeQFontPx("ＭＳ ゴシック", 13); }
}  // namespace

TfrmInputBox::TfrmInputBox(QWidget* parent) : QDialog(parent) {
  setObjectName("frmInputBox");
  setWindowTitle(ToQString("尋ねる"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(DialogFormFont());
  setFixedSize(297, 89);

  lblMsg = new QLabel(ToQString("文字列の入力"), this);
  lblMsg->setObjectName("lblMsg");
  lblMsg->setTextFormat(Qt::PlainText);
  lblMsg->move(8, 8);
  lblMsg->adjustSize();

  edtInput = new QLineEdit(this);
  edtInput->setObjectName("edtInput");
  edtInput->setGeometry(8, 32, 281, 21);
  edtInput->setFont(EditFont());

  panel = new QWidget(this);
  panel->setObjectName("panel");
  panel->setGeometry(120, 56, 169, 25);
  btnOk = new QPushButton("&OK", panel);
  btnOk->setObjectName("btnOk");
  btnOk->setGeometry(0, 0, 81, 25);
  btnCancel = new QPushButton(ToQString("キャンセル(&C)"), panel);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(88, 0, 81, 25);

  connect(btnOk, &QPushButton::clicked, this, &TfrmInputBox::Ok);
  // Pressing Return in the edit counts as OK.
  connect(edtInput, &QLineEdit::returnPressed, this, &TfrmInputBox::Ok);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmInputBox::reject);
}

void TfrmInputBox::Prepare(const std::string& message, const std::string& initialText,
                           const DialogFont& font, ImeMode ime) {
  ApplyImeMode(edtInput, ime);
  ApplyDialogFont(lblMsg, font, DialogFormFont());
  ApplyDialogFont(edtInput, font, EditFont());
  lblMsg->setText(ToQStringLines(message));
  lblMsg->adjustSize();
  edtInput->setText(ToQString(initialText));
}

void TfrmInputBox::Ok() {
  // Calls made while the box is hidden are ignored.
  if (!isVisible()) return;
  cancelled_ = false;
  result_ = FromQString(edtInput->text());
  accept();
}

void TfrmInputBox::reject() {
  // Cancel, Escape and the window frame all end here.
  cancelled_ = true;
  result_.clear();
  QDialog::reject();
}

void TfrmInputBox::showEvent(QShowEvent* event) {
  // Each showing starts out as cancelled, so an answer only counts if Ok runs.
  cancelled_ = true;
  result_.clear();
  lblMsg->adjustSize();
  const int left = lblMsg->x();
  const int top = lblMsg->y();
  // The label's top margin is reused as the spacing between rows. With the label at (8,8) and 12
  // pixels high, the edit goes to y 28, the panel to y 57, and the client height comes to 90.
  edtInput->move(edtInput->x(), 2 * top + lblMsg->height());
  panel->move(panel->x(), edtInput->y() + edtInput->height() + top);
  const int clientH = panel->y() + panel->height() + top;
  // The width is at least 300: a label 400 pixels wide gives 416. The panel is then centred, at x
  // 65 for width 300.
  const int w = std::max(lblMsg->width() + 2 * left, 300);
  edtInput->resize(w - 2 * left, edtInput->height());
  panel->move((w - panel->width()) / 2, panel->y());
  setFixedSize(w, clientH);
  edtInput->setFocus();
  CentreOnScreen(this);
  QDialog::showEvent(event);
}

}  // namespace pino
