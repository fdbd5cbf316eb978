// The editor widget offscreen: what it paints (read back from grabbed
// pixels), the input it turns into edits, the clipboard and its context
// menu.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/widget/editor_clipboard.h"
#include "editor/widget/editor_images.h"
#include "editor/widget/editor_popup_menu.h"
#include "editor/widget/editor_widget.h"
#include "platform/qt/qt_text.h"

using namespace pino;

namespace {

constexpr TColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF;

struct Widget {
  TEditorWidget w;
  TEditor& ed = w.Editor();
  explicit Widget(const std::string& text = "", int width = 640, int height = 320) {
    w.resize(width, height);
    if (!text.empty()) ed.SetLinesText(text);
    ed.SetRowCol(0, 0);
  }
  QImage Grab() { return w.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // The pixels of a cell range of a row (columns from the view's left).
  QRect Cells(int row, int col, int cols) const {
    return QRect(ed.TextLeft() + (col - ed.TopCol()) * ed.ColWidth(), ed.TextTop() + (row - ed.TopRow()) * ed.RowHeight(),
                 cols * ed.ColWidth(), ed.FontHeight());
  }
  std::string Text() const { return ed.GetText(); }
};

int Count(const QImage& img, const QRect& r, const std::function<bool(QColor)>& test) {
  int n = 0;
  const QRect c = r.intersected(img.rect());
  for (int y = c.top(); y <= c.bottom(); ++y)
    for (int x = c.left(); x <= c.right(); ++x) n += test(img.pixelColor(x, y)) ? 1 : 0;
  return n;
}

bool Reddish(QColor c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; }
bool Bluish(QColor c) { return c.blue() > 150 && c.red() < 110 && c.green() < 110; }
bool White(QColor c) { return c == Qt::white; }
bool NotWhite(QColor c) { return c != Qt::white; }


// --- Painting -------------------------------------------------------------------------------

TEST(EditorWidgetPaintTest, EofMarkAtTheTopLeftOfAnEmptyText) {
  Widget t;
  t.ed.Marks().EofMark().SetVisible(true);
  t.ed.Marks().EofMark().SetColor(kRed);
  const QImage img = t.Grab();
  // Ink in each of the five cells of "[EOF]", nothing after them or below.
  for (int c = 0; c < 5; ++c) EXPECT_GT(Count(img, t.Cells(0, c, 1), Reddish), 0) << "cell " << c;
  EXPECT_EQ(Count(img, t.Cells(0, 5, 20), NotWhite), 0);
  EXPECT_EQ(Count(img, t.Cells(1, 0, 20), NotWhite), 0);
  t.ed.Marks().EofMark().SetVisible(false);
  EXPECT_EQ(Count(t.Grab(), t.Cells(0, 0, 6), NotWhite), 0);
}

TEST(EditorWidgetPaintTest, ALongRowEndsInTheHideMarkAtColumn1000) {
  Widget t(std::string(1200, 'x') + "\r\n" + std::string(995, 'y') + "\r\n");
  TEditorMarks& m = t.ed.Marks();
  m.HideMark().SetVisible(true);
  m.HideMark().SetColor(kRed);
  m.RetMark().SetVisible(true);
  m.RetMark().SetColor(kBlue);
  t.ed.SetTopCol(990);
  ASSERT_LE(t.ed.TopCol(), 990);
  const QImage img = t.Grab();
  // Row 0: text up to column 1000, the hide mark in the cell after it,
  // no line-break mark, nothing beyond.
  EXPECT_GT(Count(img, t.Cells(0, 995, 5), NotWhite), 0);
  EXPECT_GT(Count(img, t.Cells(0, 1000, 1), Reddish), 0);
  EXPECT_EQ(Count(img, t.Cells(0, 990, 30), Bluish), 0);
  EXPECT_EQ(Count(img, t.Cells(0, 1002, 10), NotWhite), 0);
  // Row 1 ends in its line-break mark.
  EXPECT_GT(Count(img, t.Cells(1, 995, 1), Bluish), 0);
  EXPECT_EQ(Count(img, t.Cells(1, 990, 30), Reddish), 0);
}

TEST(EditorWidgetPaintTest, AStringAcrossAWrapKeepsItsColourOnBothRows) {
  Widget t;
  t.ed.View().SetQuotation("\"");
  t.ed.View().Colors().Str().SetColor(kRed);
  t.ed.WrapOption().SetWrapByte(20);
  t.ed.SetWordWrap(true);
  t.ed.SetLinesText(std::string(14, 'a') + " \"bcdefghij\" end");
  ASSERT_EQ(t.ed.GetRowKind(0), rkWrapped);
  const QImage img = t.Grab();
  EXPECT_EQ(Count(img, t.Cells(0, 0, 14), Reddish), 0);
  EXPECT_GT(Count(img, t.Cells(0, 16, 4), Reddish), 0);
  const int rest = static_cast<int>(t.ed.GetRowText(1).find('"'));
  ASSERT_GT(rest, 0);
  EXPECT_GT(Count(img, t.Cells(1, 0, rest + 1), Reddish), 0);
  EXPECT_EQ(Count(img, t.Cells(1, rest + 2, 4), Reddish), 0);
}

TEST(EditorWidgetPaintTest, ASelectionInTheSelectionColours) {
  Widget t("abcdefgh\r\nijklmnop");
  t.ed.View().Colors().Select().SetBkColor(kBlue);
  t.ed.View().Colors().Select().SetColor(kYellow);
  t.ed.EmSetSel(2, 5);
  const QImage img = t.Grab();
  const QRect sel = t.Cells(0, 2, 3);
  auto blue = [](QColor c) { return c == QColor(0, 0, 255); };
  // Blue cells with yellow letters, nothing of the editor's white.
  EXPECT_EQ(Count(img, sel, White), 0);
  EXPECT_GT(Count(img, sel, blue), sel.width() * sel.height() / 2);
  EXPECT_GT(Count(img, sel, [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 60; }), 0);
  EXPECT_EQ(Count(img, t.Cells(0, 0, 2), [](QColor c) { return c == QColor(0, 0, 255); }), 0);
  EXPECT_EQ(Count(img, t.Cells(1, 0, 8), [](QColor c) { return c == QColor(0, 0, 255); }), 0);
}

TEST(EditorWidgetPaintTest, RulerDigitsFollowTheGlyphTable) {
  Widget t("abc");
  t.ed.Ruler().SetVisible(true);
  t.ed.Ruler().SetBkColor(kYellow);
  t.ed.Ruler().SetColor(kBlue);
  t.ed.SetRowCol(0, 3);  // the caret column's mark stays away from the label
  const QImage img = t.Grab();
  const int x0 = t.ed.TextLeft() + 10 * t.ed.ColWidth() + 1;
  // "10": the 3 columns of "1", then the 5 of "0", in the rows above the
  // short ticks.
  for (int gy = 0; gy < 6; ++gy) {
    for (int gx = 0; gx < 8; ++gx) {
      const bool ink = gx < 3 ? DigitGlyphInk(5 + gx, gy) : DigitGlyphInk(gx - 3, gy);
      EXPECT_EQ(img.pixelColor(x0 + gx, gy) == QColor(0, 0, 255), ink) << gx << "," << gy;
    }
  }
}

// The strip of the left bar over one row.
QImage LeftbarRow(Widget& t, const QImage& img, int row) {
  const int y = t.ed.TextTop() + (row - t.ed.TopRow()) * t.ed.RowHeight();
  return img.copy(t.ed.Imagebar().Visible() ? t.ed.ImagebarWidth() : 0, y, t.ed.LeftbarWidth() - 2, t.ed.FontHeight());
}

// The text as the widget draws it in a strip of that size.
QImage Reference(Widget& t, const QSize& size, const std::string& text) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(t.w.TextFont());
  p.setPen(Qt::black);
  const QFontMetrics fm(t.w.TextFont());
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ')
      p.drawText(QPoint(t.ed.Leftbar().LeftMargin() + static_cast<int>(i) * t.ed.ColWidth(), fm.ascent()),
                 QString(QChar(text[i])));
  return img;
}

TEST(EditorWidgetPaintTest, LineNumbersByLine) {
  std::string text;
  for (int i = 1; i <= 8; ++i) text += (i == 3 ? std::string(50, 'w') : "line") + "\r\n";
  Widget t;
  TEditorLeftbar& bar = t.ed.Leftbar();
  bar.SetVisible(true);
  bar.SetShowNumber(true);
  bar.SetShowNumberMode(nmLine);
  bar.SetBkColor(clWhite);
  bar.SetColor(clBlack);
  bar.SetColumn(4);
  t.ed.WrapOption().SetWrapByte(20);
  t.ed.SetWordWrap(true);
  t.ed.SetLinesText(text);
  ASSERT_EQ(t.ed.GetRowKind(2), rkWrapped);
  ASSERT_EQ(t.ed.GetRowKind(3), rkWrapped);
  ASSERT_EQ(t.ed.GetRowKind(4), rkLineEnd);
  QImage img = t.Grab();
  // Line 3 takes rows 2-4: its continuation rows have no number; line 7 is
  // on row 8.
  EXPECT_EQ(LeftbarRow(t, img, 3), Reference(t, LeftbarRow(t, img, 3).size(), "    "));
  EXPECT_EQ(LeftbarRow(t, img, 4), Reference(t, LeftbarRow(t, img, 4).size(), "    "));
  EXPECT_EQ(LeftbarRow(t, img, 5), Reference(t, LeftbarRow(t, img, 5).size(), "   4"));
  EXPECT_EQ(LeftbarRow(t, img, 8), Reference(t, LeftbarRow(t, img, 8).size(), "   7"));
  bar.SetZeroLead(true);
  img = t.Grab();
  EXPECT_EQ(LeftbarRow(t, img, 8), Reference(t, LeftbarRow(t, img, 8).size(), "0007"));
}

TEST(EditorWidgetPaintTest, RowMarkPicturesFromTheListOrBuiltIn) {
  Widget t("a\r\nb\r\nc");
  t.ed.Imagebar().SetVisible(true);
  t.ed.PutRowMark(0, 12);
  t.ed.PutRowMark(1, 3);
  auto solid = [](QColor c) {
    QPixmap pm(11, 11);
    pm.fill(c);
    return pm;
  };
  const int x = t.ed.Imagebar().LeftMargin() + t.ed.Imagebar().DigitWidth();
  const int y = t.ed.TextTop() + 2;
  auto markImage = [&](const QImage& img) { return img.copy(x, y, 11, 11); };
  auto builtin = [&](int i) {
    QImage ref(11, 11, QImage::Format_RGB32);
    ref.fill(Qt::white);
    QPainter p(&ref);
    p.drawPixmap(0, 0, BuiltinMarkImages()[i]);
    return ref;
  };
  // Two pictures: mark 12 needs a third, so the built-in one is drawn.
  t.w.SetImageMarks({solid(Qt::red), solid(Qt::green)});
  EXPECT_EQ(markImage(t.Grab()), builtin(2));
  t.w.SetImageMarks({solid(Qt::red), solid(Qt::green), solid(Qt::magenta)});
  EXPECT_EQ(markImage(t.Grab()), solid(Qt::magenta).toImage().convertToFormat(QImage::Format_RGB32));
  // Mark 3 on row 1: the built-in digit picture.
  EXPECT_GT(Count(t.Grab(), QRect(t.ed.Imagebar().LeftMargin(), y + t.ed.RowHeight(), 8, 11),
                  [](QColor c) { return c == QColor(0, 0, 160); }),
            0);
}

}  // namespace

namespace {

TEST(EditorWidgetFontTest, FontChangesRelayoutTheEditor) {
  Widget t("abc");
  // "FixedSys", the editor's own default, is the monospaced CJK font here.
  EXPECT_EQ(t.w.TextFont().family(), QStringLiteral("Noto Sans Mono CJK JP"));
  const int width = t.ed.ColWidth(), rows = t.ed.VisibleRows();
  t.ed.Font().SetHeight(-24);
  EXPECT_EQ(t.w.TextFont().pixelSize(), 24);
  EXPECT_GT(t.ed.ColWidth(), width);
  EXPECT_LT(t.ed.VisibleRows(), rows);
  EXPECT_EQ(t.ed.ColWidth(), QFontMetrics(t.w.TextFont()).horizontalAdvance(QLatin1Char('x')) + t.ed.Margin().Character());
  t.ed.Font().SetName("ＭＳ ゴシック");
  EXPECT_EQ(t.w.TextFont().family(), QStringLiteral("Noto Sans Mono CJK JP"));
  // A double-byte character still takes exactly two cells.
  t.ed.SetLinesText("\x95\x5c" "x");
  const QImage img = t.Grab();
  EXPECT_GT(Count(img, t.Cells(0, 0, 2), NotWhite), 0);
  EXPECT_GT(Count(img, t.Cells(0, 2, 1), NotWhite), 0);
  EXPECT_EQ(Count(img, t.Cells(0, 3, 5), NotWhite), 0);
}

}  // namespace
