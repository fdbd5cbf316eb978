#include "platform/qt/qt_text.h"

#include <QByteArray>

#include "platform/text.h"

namespace pino::platform {

QString ToQString(const std::string& sjis) {
  std::string utf8 = Cp932ToUtf8(sjis);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  return Utf8ToCp932(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString ToQStringLines(const std::string& sjis) {
  QString s = ToQString(sjis);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

std::string FromQStringLines(const QString& text) {
  QString s = text;
  // Paragraph and line separators of rich-text widgets are line breaks too.
  s.replace(QChar(0x2029), QLatin1Char('\n'));
  s.replace(QChar(0x2028), QLatin1Char('\n'));
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return FromQString(s);
}

}  // namespace pino::platform
