#include "gui/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/qt_text.h"

namespace pino {

TMainWindow::TMainWindow(std::function<bool()> closeQuery, QWidget* parent)
    : QWidget(parent), closeQuery_(std::move(closeQuery)) {
  resize(640, 400);
  // Centred in the work area, as it was designed.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
  setWindowTitle(platform::ToQString("ぴのたる"));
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
