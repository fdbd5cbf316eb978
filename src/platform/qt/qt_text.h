// Text between script values (CP932 bytes) and Qt. Every string that a
// widget shows or returns crosses here, through platform/text.
#pragma once

#include <QString>
#include <string>

namespace pino::platform {

QString ToQString(const std::string& sjis);
std::string FromQString(const QString& text);

// For multi-line widgets: CR LF (and a lone CR) become "\n" on the way in,
// "\n" becomes CR LF on the way out.
QString ToQStringLines(const std::string& sjis);
std::string FromQStringLines(const QString& text);

}  // namespace pino::platform
