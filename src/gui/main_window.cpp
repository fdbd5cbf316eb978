#include "gui/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <stdexcept>

#include "core/pino.h"
#include "gui/part_layer.h"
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
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  setAutoFillBackground(true);
  QFont text(QStringLiteral("Noto Sans CJK JP"));
  text.setPixelSize(12);
  setFont(text);
  parts_ = std::make_unique<TPartLayer>(this);
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::AttachInterpreter(TfrmPino* frm) { parts_->Attach(frm); }

void TMainWindow::ShowMainWindow() { show(); }

void TMainWindow::CloseMainWindow() { close(); }

void TMainWindow::CreatePart(const std::string& name, const std::string& kind, const TPartPosition& at) {
  parts_->Create(name, kind, at);
}

bool TMainWindow::DestroyPart(int id) { return parts_->DestroyId(id); }

void TMainWindow::DestroyAllParts() { parts_->DestroyAll(); }

bool TMainWindow::PartAlive(int id) const { return parts_->Alive(parts_->Record(id)); }

std::string TMainWindow::ReadPartProperty(const std::string& part, const std::string& property, std::string& tag) {
  return parts_->ReadProperty(part, property, tag);
}

void TMainWindow::WritePartProperty(const std::string& part, const std::string& property, const std::string& value) {
  parts_->WriteProperty(part, property, value);
}

void TMainWindow::AssignPartValue(const std::string& part, const std::string& value) {
  parts_->AssignValue(part, value);
}

std::string TMainWindow::PartValue(const std::string& part, std::string& tag) { return parts_->PartValue(part, tag); }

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

TPartLayer& PartLayerOf(TfrmPino& frm) {
  auto* window = dynamic_cast<TMainWindow*>(frm.windows);
  if (!window) throw std::runtime_error("部品を使えません。");
  return window->Parts();
}

}  // namespace pino
