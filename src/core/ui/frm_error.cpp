/*
 * Builds the modal error window: a read-only memo for the log and three buttons whose click
 * handlers set two flags and then close the dialog. Prepare clears the flags and fills the memo
 * before each showing, and showEvent clears them again. Once the dialog has closed, Choice turns
 * the two flags into quit, continue or debug. The debug button stays hidden unless Prepare is
 * given the debug option.
 */
#include "core/ui/frm_error.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/qt_font.h"
#include "platform/qt/qt_text.h"

namespace pino {

using platform::ToQString;
using platform::ToQStringLines;

TfrmError::TfrmError(QWidget* parent) : QDialog(parent) {
  setObjectName("frmError");
  setWindowTitle(ToQString("実行中にエラーが発生しました。"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(platform::MakeQFontPx("ＭＳ Ｐゴシック", 12));
  resize(480, 240);

  memMsg = new QPlainTextEdit(this);
  memMsg->setObjectName("memMsg");
  memMsg->setReadOnly(true);
  memMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  btnDebug = new QPushButton(ToQString("デバッグする(&D)"), this);
  btnDebug->setObjectName("btnDebug");
  btnOk = new QPushButton(ToQString("実行を続ける(&O)"), this);
  btnOk->setObjectName("btnOk");
  btnCancel = new QPushButton(ToQString("終了(&C)"), this);
  btnCancel->setObjectName("btnCancel");
  // Cancel is the default button, so Enter quits rather than continues.
  btnCancel->setDefault(true);
  btnDebug->setVisible(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnDebug);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memMsg, 1);
  layout->addLayout(buttons);

  connect(btnOk, &QPushButton::clicked, this, [this] {
    continue_ = true;
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    continue_ = false;
    reject();
  });
  connect(btnDebug, &QPushButton::clicked, this, [this] {
    // continue_ is set as well because Choice reports Debug only when continue_ is true.
    continue_ = true;
    debug_ = true;
    accept();
  });
}

void TfrmError::Prepare(const std::string& log, bool debugOption) {
  // A dialog closed from the title bar goes through reject without these handlers, so the cleared
  // flags make it read as Quit.
  continue_ = false;
  debug_ = false;
  btnDebug->setVisible(debugOption);
  memMsg->setPlainText(ToQStringLines(log));
}

void TfrmError::CentreOver(const QWidget* owner) {
  if (!owner) return;
  const QRect o = owner->frameGeometry();
  // Centres the frame: an owner with left 100 and width 800 and a dialog width of 480 give x = 100
  // + (800 - 480) / 2 = 260.
  move(o.left() + (o.width() - width()) / 2, o.top() + (o.height() - height()) / 2);
}

ErrorWindowChoice TfrmError::Choice() const {
  // Both flags false gives Quit, both true gives Debug, and continue_ alone gives Continue.
  if (!continue_) return ErrorWindowChoice::Quit;
  return debug_ ? ErrorWindowChoice::Debug : ErrorWindowChoice::Continue;
}

void TfrmError::showEvent(QShowEvent* event) {
  continue_ = false;
  debug_ = false;
  QDialog::showEvent(event);
}

}  // namespace pino
