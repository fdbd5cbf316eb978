// Fonts for the GUI. Scripts name Windows fonts ("ＭＳ ゴシック",
// "ＭＳ Ｐゴシック", "ＭＳ 明朝" …); they map to the Noto CJK fonts here, in
// one place.
#pragma once

#include <QFont>
#include <QString>
#include <string>

namespace pino::platform {

// The family to use for a face name: the Noto CJK family for the Windows
// Japanese fonts (however wide or spaced the name is written), else the name
// itself.
QString SubstituteFontFamily(const QString& face);

// The family for a face name in a grid of fixed cells (the editor): the
// Windows fixed-pitch fonts ("FixedSys", "Terminal", "Courier New",
// "ＭＳ ゴシック", "ＭＳ 明朝" …) become the monospaced Noto CJK family;
// other names go as SubstituteFontFamily has them.
QString SubstituteFixedFontFamily(const QString& face);

// A font of a CP932 face name in points (0 keeps the default size).
QFont MakeQFont(const std::string& face, int pointSize, bool bold = false, bool italic = false,
                bool underline = false);

// A font given as a character height in pixels (the designer's negative
// heights, e.g. -12, are taken by their magnitude).
QFont MakeQFontPx(const std::string& face, int pixelHeight);

}  // namespace pino::platform
