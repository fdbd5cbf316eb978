#include "gui/main_window.h"

#include <QCloseEvent>

#include "platform/text.h"

namespace pino {

TMainWindow::TMainWindow(std::function<bool()> closeQuery, QWidget* parent)
    : QWidget(parent), closeQuery_(std::move(closeQuery)) {
  resize(640, 400);
  setWindowTitle(QString::fromUtf8(platform::Cp932ToUtf8("ぴのたる")));
}

void TMainWindow::ShowMainWindow() { show(); }

void TMainWindow::CloseMainWindow() { close(); }

void TMainWindow::closeEvent(QCloseEvent* event) {
  bool allowed = true;
  try {
    if (closeQuery_) allowed = closeQuery_();
  } catch (...) {
    allowed = true;
  }
  if (allowed) event->accept();
  else event->ignore();
}

}  // namespace pino
