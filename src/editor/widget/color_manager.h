// Binds one group of colour controls of the property dialog (the colour
// grid, the " clNone" panel with its "FG" and "BG" labels, and the style
// boxes) to the colour being edited: a token colour (foreground, background
// and style) or a mark (its colour only).
#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "editor/editor_types.h"

class QCheckBox;
class QLabel;
class QWidget;

namespace pino {

class TColorGrid;
class TEditorMark;
class TFountainColor;

// The name of a colour as the dialog shows it: "clMaroon", "clNone",
// "clWindow" …, or "$00BBGGRR" for a colour without a name.
std::string ColorToString(TColor color);

class TCustomColorManager {
 public:
  TCustomColorManager();
  virtual ~TCustomColorManager();

  enum { kModeFountain = 0, kModeMark = 1 };
  int Mode() const { return mode_; }
  TFountainColor* FountainColor() const { return fountainColor_; }
  TEditorMark* EditorMark() const { return mark_; }
  // The table: 16 grid colours, then clNone.
  const std::vector<TColor>& Colors() const { return colors_; }
  // The table index of a colour, or -1.
  int IndexOfColor(TColor color) const;

  virtual void InitColors();
  virtual void AddColor(TColor color);
  virtual void SetEditorMark(TEditorMark* mark) { mark_ = mark; }
  virtual void SetFountainColor(TFountainColor* color) { fountainColor_ = color; }
  virtual void SetMode(int mode) { mode_ = mode; }

 protected:
  int mode_ = kModeFountain;
  TFountainColor* fountainColor_ = nullptr;
  TEditorMark* mark_ = nullptr;
  std::vector<TColor> colors_;
};

class TEditorColorManager : public QObject, public TCustomColorManager {
 public:
  // The three boxes may be null (a group without styles).
  TEditorColorManager(TColorGrid* grid, QCheckBox* italicBox, QCheckBox* underlineBox, QCheckBox* boldBox,
                      QLabel* fgLabel, QLabel* bgLabel, QWidget* nonePanel);
  ~TEditorColorManager() override;

  void SetEditorMark(TEditorMark* mark) override;
  void SetFountainColor(TFountainColor* color) override;
  void SetMode(int mode) override;
  virtual void GridMouseUp(Qt::MouseButton button);
  void NoneMouseUp(Qt::MouseButton button);
  void StyleClick(QCheckBox* sender);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool InGrid(int index) const { return index >= 0 && index <= 15; }
  std::vector<QCheckBox*> StyleBoxes() const;
  TColorGrid* grid_;
  QCheckBox* italicBox_;
  QCheckBox* underlineBox_;
  QCheckBox* boldBox_;
  QLabel* fgLabel_;
  QLabel* bgLabel_;
  QWidget* nonePanel_;
};

}  // namespace pino
