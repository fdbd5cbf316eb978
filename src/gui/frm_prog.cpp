/*
 * Wraps a progress bar, a stop button and a message label in a non-modal form behind the
 * IProgressForm calls. The stop button is enabled only while a stop action is set, and this is
 * checked again on each show. Pressing the button runs a copy of that action.
 */
#include "gui/frm_prog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "gui/dialog_form_util.h"
#include "platform/qt/qt_text.h"

namespace pino {

using platform::ToQString;

TfrmProg::TfrmProg(QWidget* parent) : QDialog(parent) {
  setObjectName("frmProg");
  setWindowTitle(ToQString("進行度表示"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(DialogFormFont());
  setFixedSize(318, 47);

  progBar = new QProgressBar(this);
  progBar->setObjectName("progBar");
  progBar->setGeometry(8, 8, 257, 17);
  progBar->setRange(0, 100);
  progBar->setValue(0);
  progBar->setTextVisible(false);

  btnStop = new QPushButton(ToQString("中止"), this);
  btnStop->setObjectName("btnStop");
  btnStop->setGeometry(272, 8, 41, 17);
  btnStop->setAutoDefault(false);
  btnStop->setEnabled(false);
  connect(btnStop, &QPushButton::clicked, this, &TfrmProg::Stop);

  lblMsg = new QLabel("---", this);
  lblMsg->setObjectName("lblMsg");
  lblMsg->setTextFormat(Qt::PlainText);
  lblMsg->move(8, 32);
  lblMsg->adjustSize();

  CentreOnScreen(this);
}

void TfrmProg::SetMax(int max) {
  // A negative maximum becomes 0, so the range never runs below its minimum.
  progBar->setMaximum(std::max(max, progBar->minimum()));
}

void TfrmProg::SetPosition(int position) {
  // Positions outside the range are pinned to its ends: with a maximum of 50, 70 shows as 50 and
  // -3 shows as 0.
  progBar->setValue(std::clamp(position, progBar->minimum(), progBar->maximum()));
}

void TfrmProg::SetMessage(const std::string& text) {
  lblMsg->setText(ToQString(text));
  lblMsg->adjustSize();
}

void TfrmProg::SetStopVisible(bool visible) { btnStop->setVisible(visible); }

void TfrmProg::SetOnStop(std::function<void()> onStop) {
  OnStop = std::move(onStop);
  btnStop->setEnabled(HasOnStop());
}

void TfrmProg::Show() {
  // raise also brings a form that is already visible in front of other windows.
  show();
  raise();
}

void TfrmProg::Hide() { hide(); }

void TfrmProg::showEvent(QShowEvent* event) {
  btnStop->setEnabled(HasOnStop());
  QDialog::showEvent(event);
}

void TfrmProg::Stop() {
  if (!OnStop) return;
  // The stop action runs inside a Qt event; nothing may escape from it.
  try {
    // The copy keeps the function alive while it runs, even if it calls SetOnStop and replaces
    // OnStop.
    auto action = OnStop;  // the action may clear or replace itself
    action();
  } catch (...) {
  }
}

}  // namespace pino
