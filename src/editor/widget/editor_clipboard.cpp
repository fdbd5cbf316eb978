/*
 * Wraps the system clipboard for the editor. HasText and IsBox test which formats are present.
 * Text prefers the box format's raw bytes over converted plain text. SetText always writes plain
 * text, and for a box also the same bytes under kBoxMimeType.
 */
#include "editor/widget/editor_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/qt/qt_text.h"

namespace pino {

namespace {

const QMimeData* Data() {
  QClipboard* c = QGuiApplication::clipboard();
  // With no clipboard or no data, every query answers empty or false.
  return c ? c->mimeData() : nullptr;
}

}  // namespace

bool TQtEditorClipboard::HasText() const {
  const QMimeData* d = Data();
  return d && (d->hasText() || d->hasFormat(kBoxMimeType));
}

std::string TQtEditorClipboard::Text() const {
  const QMimeData* d = Data();
  if (!d) return {};
  if (d->hasFormat(kBoxMimeType)) {
    const QByteArray b = d->data(kBoxMimeType);
    return std::string(b.constData(), static_cast<size_t>(b.size()));
  }
  return platform::FromQStringLines(d->text());
}

bool TQtEditorClipboard::IsBox() const {
  const QMimeData* d = Data();
  return d && d->hasFormat(kBoxMimeType);
}

void TQtEditorClipboard::SetText(const std::string& text, bool box) {
  QClipboard* c = QGuiApplication::clipboard();
  if (!c) return;
  auto* d = new QMimeData;
  d->setText(platform::ToQStringLines(text));
  // The box bytes are stored exactly as the editor holds them, so Text returns them unchanged.
  if (box) d->setData(kBoxMimeType, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  // The clipboard takes ownership of the new QMimeData.
  c->setMimeData(d);
}

}  // namespace pino
