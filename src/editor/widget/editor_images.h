// The editor's own pictures: the ruler's digit glyphs, the image bar's
// pictures of the row marks, its mouse cursors.
#pragma once

#include <QCursor>
#include <QList>
#include <QPixmap>

#include "editor/options.h"

namespace pino {

// The ruler digits: a 56 x 9 one-bit picture, glyph d in columns 5d .. 5d+4
// (column 5d blank), rows 0 and 8 blank.
constexpr int kDigitGlyphWidth = 5;
constexpr int kDigitGlyphHeight = 9;
bool DigitGlyphInk(int x, int y);
// Columns a digit takes on the ruler: 5, and 3 for "1".
inline int DigitGlyphAdvance(int digit) { return digit == 1 ? 3 : kDigitGlyphWidth; }

// The built-in pictures of row marks 0-9 (8 x 11) and 10-15 (11 x 11).
const QList<QPixmap>& BuiltinDigitImages();
const QList<QPixmap>& BuiltinMarkImages();

// The mouse cursor of a cursor number (crIBeam, crDrag, the editor's own
// crRightArrow and crDragSelCopy …).
QCursor CursorOf(TCursor cursor);

}  // namespace pino
