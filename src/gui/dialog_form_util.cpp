/*
 * Shared helpers for the dialog forms: the font and colour of a script request, captions,
 * centring, IME hints, and file filters in Qt's form. ScreenRect supplies the screen for both
 * CentreOnScreen and ScreenHeight. It tries the widget's own screen, then the primary screen, and
 * finally falls back to an 800x600 rect.
 */
#include "gui/dialog_form_util.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include "platform/qt/qt_font.h"
#include "platform/qt/qt_text.h"

namespace pino {

using platform::ToQString;

QFont DialogFormFont() { return platform::MakeQFontPx("ＭＳ Ｐゴシック", 12); }

void ApplyDialogFont(QWidget* w, const DialogFont& font, const QFont& designed) {
  if (font.face.empty()) {
    w->setFont(designed);
  } else {
    QFont f = platform::MakeQFont(font.face, font.size, font.bold, font.italic, font.underline);
    // A request without a size keeps the designed size, in points when the designed font has a
    // point size and otherwise in pixels. DialogFormFont is pixel-sized, so its 12 pixels carry
    // over.
    if (font.size <= 0) {
      if (designed.pointSize() > 0)
        f.setPointSize(designed.pointSize());
      else
        f.setPixelSize(designed.pixelSize());
    }
    w->setFont(f);
  }
  // The colour is read as bytes, low byte red, then green, then blue; 0x0000FF gives pure red.
  // Without a face or with a negative colour, a default palette resets the colours.
  if (!font.face.empty() && font.color >= 0) {
    QPalette p;
    QColor c(font.color & 0xFF, (font.color >> 8) & 0xFF, (font.color >> 16) & 0xFF);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
  } else {
    w->setPalette(QPalette());
  }
}

void SetDialogCaption(QWidget* w, const std::string& title, const std::string& designed) {
  w->setWindowTitle(ToQString(title.empty() ? designed : title));
}

static QRect ScreenRect(const QWidget* w) {
  QScreen* s = w->screen();
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 800, 600);
}

void CentreOnScreen(QWidget* w) {
  QRect r = ScreenRect(w);
  QSize frame = w->frameGeometry().size();
  // Before the window is first shown its frame can report smaller than the widget, so the widget
  // size is used instead.
  if (frame.width() < w->width() || frame.height() < w->height()) frame = w->size();
  w->move(r.x() + (r.width() - frame.width()) / 2, r.y() + (r.height() - frame.height()) / 2);
}

int ScreenHeight(const QWidget* w) { return ScreenRect(w).height(); }

void ApplyImeMode(QWidget* w, ImeMode mode) {
  w->setProperty("imeMode", static_cast<int>(mode));
  w->setInputMethodHints(mode == ImeMode::Closed ? Qt::ImhPreferLatin : Qt::ImhNone);
}

QStringList ToQtNameFilters(const std::string& filter) {
  QStringList parts = ToQString(filter).split(QLatin1Char('|'));
  QStringList out;
  // Entries are read in description/pattern pairs, and a trailing unpaired entry is dropped.
  // "Text|*.txt;*.log" becomes "Text (*.txt *.log)". An entry with empty patterns is skipped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i].trimmed();
    QString patterns = parts[i + 1].trimmed();
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (patterns.isEmpty()) continue;
    bool ascii = true;
    for (QChar c : patterns) ascii = ascii && c.unicode() < 128;
    if (!ascii) {
      // Qt finds patterns only in ASCII; a pattern of other characters is
      // given bare.
      out << patterns;
    } else if (desc.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')'))) {
      out << desc;
    } else {
      out << (desc.isEmpty() ? patterns : desc + QLatin1String(" (") + patterns + QLatin1Char(')'));
    }
  }
  return out;
}

}  // namespace pino
