/*
 * Builds the editor's built-in pictures with QPainter: ten digit tiles from the packed glyph
 * table, six coloured mark shapes, and an arrow cursor. DigitGlyphInk reads single pixels of that
 * table for both the digit tiles and the ruler painting. The picture lists are built once, on
 * first use, and kept for the program's life. CursorOf turns a cursor number into a Qt cursor.
 */
#include "editor/widget/editor_images.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <cmath>

namespace pino {

namespace {

// Rows of the digit glyphs, eight bytes each (the eighth lies outside the
// picture); a 0 bit is ink, the high bit is the leftmost pixel.
constexpr unsigned char kDigitGlyphs[kDigitGlyphHeight][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xCE, 0xF3, 0x9E, 0xC3, 0x30, 0xCE, 0x7F, 0xFF},
    {0xB4, 0xED, 0x6C, 0xDE, 0xDE, 0xB5, 0xBF, 0xFF}, {0xB6, 0xFD, 0xEC, 0xC6, 0xFD, 0xB5, 0xBF, 0xFF},
    {0xB6, 0xFB, 0xDA, 0xDA, 0x3D, 0xCE, 0x3F, 0xFF}, {0xB6, 0xF7, 0xE8, 0x7A, 0xDB, 0xB7, 0xBF, 0xFF},
    {0xB6, 0xEF, 0x6E, 0xDA, 0xDB, 0xB5, 0xBF, 0xFF}, {0xCE, 0xE1, 0x9E, 0xE7, 0x3B, 0xCE, 0x7F, 0xFF},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};

// Each digit is an 8 x 11 dark blue tile with its glyph in white. Column x of digit d is table
// column 5d+x, drawn at pixel (x+1, y+1); e.g. digit 3 reads table columns 16-19 and lands on
// pixels 2-5.
QList<QPixmap> MakeDigitImages() {
  QList<QPixmap> out;
  for (int d = 0; d < 10; ++d) {
    QImage img(8, 11, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 160));
    p.drawRect(0, 0, 8, 11);
    // The painter must end before setPixel writes into the same image.
    p.end();
    // The ruler's glyph, white, one pixel in from the left.
    for (int y = 0; y < kDigitGlyphHeight; ++y)
      for (int x = 1; x < kDigitGlyphWidth; ++x)
        if (DigitGlyphInk(d * kDigitGlyphWidth + x, y)) img.setPixel(x + 1, y + 1, qRgb(255, 255, 255));
    out.append(QPixmap::fromImage(img));
  }
  return out;
}

QList<QPixmap> MakeMarkImages() {
  QList<QPixmap> out;
  // One fill colour per mark 10-15; each outline is the same colour, darker.
  const QColor colours[6] = {QColor(200, 0, 0), QColor(0, 140, 0),   QColor(0, 0, 200),
                             QColor(200, 120, 0), QColor(140, 0, 160), QColor(0, 130, 140)};
  for (int m = 0; m < 6; ++m) {
    QPixmap pm(11, 11);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Antialiasing is on for every shape except the square and the cross.
    p.setRenderHint(QPainter::Antialiasing, m != 1 && m != 5);
    p.setPen(QPen(colours[m].darker(150), 1));
    p.setBrush(colours[m]);
    switch (m) {
      case 0: p.drawEllipse(QRectF(1, 1, 9, 9)); break;
      case 1: p.drawRect(1, 1, 8, 8); break;
      case 2: p.drawPolygon(QPolygonF({QPointF(5.5, 1), QPointF(10, 10), QPointF(1, 10)})); break;
      case 3: p.drawPolygon(QPolygonF({QPointF(5.5, 0.5), QPointF(10.5, 5.5), QPointF(5.5, 10.5), QPointF(0.5, 5.5)})); break;
      case 4: {
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
          // Ten points alternate between outer radius 5.2 and inner radius 2.2, 36 degrees apart
          // and starting straight up, giving a five-pointed star centred at (5.5, 5.8).
          const double r = i % 2 ? 2.2 : 5.2, a = -M_PI / 2 + i * M_PI / 5;
          const QPointF pt(5.5 + r * std::cos(a), 5.8 + r * std::sin(a));
          if (i == 0) star.moveTo(pt); else star.lineTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
        break;
      }
      default:
        // The cross drops the dark outline and draws two 2-pixel strokes in the fill colour.
        p.setPen(QPen(colours[m], 2));
        p.drawLine(2, 2, 8, 8);
        p.drawLine(8, 2, 2, 8);
        break;
    }
    p.end();
    out.append(pm);
  }
  return out;
}

// The left margin's cursor: an arrow pointing up and to the right.
QCursor RightArrowCursor() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QPolygonF arrow({QPointF(15, 0), QPointF(15, 16), QPointF(11, 12), QPointF(7, 19), QPointF(4, 17),
                         QPointF(8, 10), QPointF(3, 9)});
  p.setPen(QPen(Qt::white, 1.2));
  p.setBrush(Qt::black);
  p.drawPolygon(arrow);
  p.end();
  // The hot spot (15, 0) is the arrow's tip.
  return QCursor(pm, 15, 0);
}

}  // namespace

bool DigitGlyphInk(int x, int y) {
  // Points outside the 56 x 9 picture have no ink. A pixel is bit 7 - x%8 of byte x/8 in its row;
  // e.g. x = 13 reads byte 1 with mask 0x04.
  if (x < 0 || x >= 56 || y < 0 || y >= kDigitGlyphHeight) return false;
  return (kDigitGlyphs[y][x / 8] & (0x80 >> (x % 8))) == 0;
}

const QList<QPixmap>& BuiltinDigitImages() {
  // Built on the first call and shared afterwards; QPixmap needs the Qt GUI application to exist
  // by then.
  static const QList<QPixmap> images = MakeDigitImages();
  return images;
}

const QList<QPixmap>& BuiltinMarkImages() {
  static const QList<QPixmap> images = MakeMarkImages();
  return images;
}

// 0, -2 and any number not listed give the plain arrow. Several numbers share one shape; e.g. -11
// and -17 both give the wait cursor.
QCursor CursorOf(TCursor cursor) {
  // The cursor numbers scripts and settings use, by name: crDefault 0,
  // crNone -1, crArrow -2, crCross -3, crIBeam -4, crSizeNESW -6, crSizeNS -7,
  // crSizeNWSE -8, crSizeWE -9, crUpArrow -10, crHourGlass -11, crDrag -12,
  // crNoDrop -13, crHSplit -14, crVSplit -15, crMultiDrag -16, crSQLWait -17,
  // crNo -18, crAppStart -19, crHelp -20, crHandPoint -21, crSizeAll -22.
  switch (cursor) {
    case crRightArrow: return RightArrowCursor();
    case crDragSelCopy: return QCursor(Qt::DragCopyCursor);
    case -1: return QCursor(Qt::BlankCursor);
    case -3: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case -6: return QCursor(Qt::SizeBDiagCursor);
    case -7: return QCursor(Qt::SizeVerCursor);
    case -8: return QCursor(Qt::SizeFDiagCursor);
    case -9: return QCursor(Qt::SizeHorCursor);
    case -10: return QCursor(Qt::UpArrowCursor);
    case -11: return QCursor(Qt::WaitCursor);
    case crDrag: return QCursor(Qt::DragMoveCursor);
    case -13: return QCursor(Qt::ForbiddenCursor);
    case -14: return QCursor(Qt::SplitHCursor);
    case -15: return QCursor(Qt::SplitVCursor);
    case -16: return QCursor(Qt::DragMoveCursor);
    case -17: return QCursor(Qt::WaitCursor);
    case -18: return QCursor(Qt::ForbiddenCursor);
    case -19: return QCursor(Qt::BusyCursor);
    case -20: return QCursor(Qt::WhatsThisCursor);
    case -21: return QCursor(Qt::PointingHandCursor);
    case -22: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

}  // namespace pino
