// The canvas: pen, brush, font and pen position kept with a drawing surface
// between commands, and the drawing operations on it. Each operation opens a
// painter of its own, without antialiasing, so every pixel is exact.
//
// Shapes leave out their right and bottom edge and lines their last pixel;
// a dashed pen wider than one pixel draws solid.
//
// The surface of an image view (the main window's and a form's "img", an
// image part) is its picture; list, grid, label and animation parts have no
// picture of their own and are drawn on an overlay shown above them.
#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPen>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

namespace pino {

class TfrmPino;
struct TObjNode;
class TPartLayer;

enum TPenStyleIndex { kPenSolid = 0, kPenDash, kPenDot, kPenDashDot, kPenDashDotDot, kPenClear };
enum TBrushStyleIndex {
  kBrushSolid = 0,
  kBrushClear,
  kBrushHorizontal,
  kBrushVertical,
  kBrushFDiagonal,
  kBrushBDiagonal,
  kBrushCross,
  kBrushDiagCross
};

struct TCanvasFont {
  QString face = QStringLiteral("Noto Sans CJK JP");
  int size = 12;  // points, 96 to the inch
  int color = 0;
  bool bold = false, italic = false, underline = false;
};

class TCanvas : public QObject {
 public:
  // The canvas kept with the widget (made on first use): an image view draws
  // on its picture, any other widget on an overlay.
  static TCanvas& Of(QWidget* widget);

  int penColor = 0;
  int penWidth = 1;
  int penStyle = kPenSolid;
  int brushColor = 0xFFFFFF;
  int brushStyle = kBrushSolid;
  TCanvasFont font;
  QPoint penPos;

  // The surface (a picture of the widget's size is made when there is none).
  QImage& Surface();
  QRect ClipRect() { return Surface().rect(); }
  // Shows what was drawn.
  void Changed();

  void MoveTo(int x, int y) { penPos = QPoint(x, y); }
  void LineTo(int x, int y);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Ellipse(int x1, int y1, int x2, int y2);
  void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
  void Polygon(const std::vector<QPoint>& points);
  void SetPixel(int x, int y, int color);
  // The colour number of a pixel; -1 outside the surface.
  int GetPixel(int x, int y);
  void TextOut(int x, int y, const QString& text);
  int TextWidth(const QString& text);
  int TextHeight(const QString& text);
  // Copies the picture to (x, y), replacing what is there.
  void Draw(int x, int y, const QImage& picture);

  QFont MakeFont() const;

 private:
  explicit TCanvas(QWidget* widget);
  QWidget* widget_;
  QPointer<QWidget> overlay_;
};

// The pen and brush the canvas draws with (also the printer's): colour
// numbers and the style indices above; a one-pixel pen draws the dashes of
// its style, a wider one draws solid.
QPen CanvasPen(int color, int width, int style);
QBrush CanvasBrush(int color, int style);

// The canvas of the main window's drawing surface.
TCanvas& MainCanvas(TfrmPino& frm);
// The main canvas ready for a shape: pen colour and width from ペン色 and
// ペン太さ (1 when that is no integer), brush colour from 塗り色, the stored
// pen and brush styles, the surface at 24 bits per pixel.
TCanvas& PrepareMainCanvas(TfrmPino& frm);
// Pen and brush style of the canvas from the stored style indices.
void PrepareMainPenBrushStyle(TfrmPino& frm, TCanvas& canvas);
// The main canvas's font from 文字色, 文字書体 and 文字サイズ.
TCanvas& PrepareMainFont(TfrmPino& frm);

// The part record named by an argument text (a raw literal stands for its
// content; a name not found is tried as an expression); "それ" is the main
// window. Raises 部品"…"は、作成されていません。 when there is none.
TObjNode& PartByArgument(TfrmPino& frm, const std::string& text);

// The canvas a part offers: image parts, forms (their "img"), lists, grids,
// labels and animations; null for other kinds. The main window's record
// (id 0) offers the main image.
TCanvas* CanvasOfPart(TPartLayer& layer, TObjNode& record);
// The same for the part an argument names.
TCanvas* GetPartCanvas(TfrmPino& frm, const std::string& partText);
// The image view whose picture is the part's bitmap: image parts and forms;
// null for other kinds.
QWidget* GetPartBitmapView(TfrmPino& frm, const std::string& partText);

// The picture of an image or form part named `name` (true), false when no
// part has that name; raises 画像として、"…"を読み込めません。 for a part of
// another kind.
bool PartPicture(TfrmPino& frm, const std::string& name, QImage& picture);

}  // namespace pino
