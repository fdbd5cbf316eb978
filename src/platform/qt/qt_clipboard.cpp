/*
 * Reads and writes clipboard text through the application's QClipboard, changing line ends on the
 * way, and acts as an empty clipboard when there is none.
 */
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/qt/qt_text.h"

namespace pino {

std::string QtClipboard::GetText() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? platform::FromQStringLines(clipboard->text()) : std::string();
}

void QtClipboard::SetText(const std::string& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(platform::ToQStringLines(text));
}

}  // namespace pino
