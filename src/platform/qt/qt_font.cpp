/*
 * Turns Windows face names from scripts into the Noto CJK families and builds QFonts from CP932
 * names. FaceKey first normalizes a name, so full-width and spaced spellings compare equal. The
 * fixed-pitch lookup checks its own list and then falls back to the proportional lookup.
 */
#include "platform/qt/qt_font.h"

#include <cstdlib>

#include "platform/qt/qt_text.h"

namespace pino::platform {

namespace {

// Full-width letters and spaces folded to ASCII, spaces dropped, upper case:
// "ＭＳ Ｐゴシック", "MS PGothic" and "ms pゴシック" meet.
QString FaceKey(const QString& face) {
  // NFKC compatibility folding turns full-width letters into ASCII, so "ＭＳ" becomes "MS", while
  // kana and kanji such as ゴシック stay as they are.
  QString k = face.normalized(QString::NormalizationForm_KC);
  k.remove(QLatin1Char(' '));
  k.remove(QChar(0x3000));
  return k.toUpper();
}

}  // namespace

QString SubstituteFontFamily(const QString& face) {
  static const QString kSans = QStringLiteral("Noto Sans CJK JP");
  static const QString kSerif = QStringLiteral("Noto Serif CJK JP");
  const QString key = FaceKey(face);
  // Keys as FaceKey makes them (ゴシック and 明朝 stay as they are).
  static const struct {
    const char16_t* key;
    bool serif;
  } kMap[] = {
      {u"MSゴシック", false}, {u"MSPゴシック", false}, {u"MSUIゴシック", false},
      {u"MSGOTHIC", false},   {u"MSPGOTHIC", false},   {u"MSUIGOTHIC", false},
      {u"MS明朝", true},      {u"MSP明朝", true},      {u"MSMINCHO", true},
      {u"MSPMINCHO", true},
  };
  for (const auto& m : kMap) {
    // The key must match a table entry exactly; a name that matches none is returned unchanged,
    // spacing and width included.
    if (key == QString::fromUtf16(m.key)) return m.serif ? kSerif : kSans;
  }
  return face;
}

QString SubstituteFixedFontFamily(const QString& face) {
  static const QString kMono = QStringLiteral("Noto Sans Mono CJK JP");
  const QString key = FaceKey(face);
  static const char16_t* const kFixed[] = {
      u"FIXEDSYS", u"TERMINAL",  u"COURIER",  u"COURIERNEW", u"LUCIDACONSOLE", u"CONSOLAS",
      u"MSゴシック", u"MSGOTHIC", u"MS明朝", u"MSMINCHO",  u"SYSTEM",
  };
  for (const char16_t* k : kFixed) {
    if (key == QString::fromUtf16(k)) return kMono;
  }
  // A name that is not fixed-pitch, such as "ＭＳ Ｐゴシック", still maps to the proportional Noto
  // family.
  return SubstituteFontFamily(face);
}

QFont MakeQFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline) {
  QFont f;
  if (!face.empty()) f.setFamily(SubstituteFontFamily(ToQString(face)));
  // A size of zero or below keeps the default point size.
  if (pointSize > 0) f.setPointSize(pointSize);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  return f;
}

QFont MakeQFontPx(const std::string& face, int pixelHeight) {
  QFont f;
  if (!face.empty()) f.setFamily(SubstituteFontFamily(ToQString(face)));
  // Only the magnitude is used, so -12 and 12 both give 12 pixels; 0 keeps the default size.
  if (pixelHeight != 0) f.setPixelSize(std::abs(pixelHeight));
  return f;
}

}  // namespace pino::platform
