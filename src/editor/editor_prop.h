// One complete set of editor settings: colour, font, hit style, scroll
// bars, word wrap, reserved words and every option object. The main window
// keeps one whose values are the defaults of every editor part; a set is
// saved into and read from an INI section as hex lines.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/options.h"
#include "editor/settings_stream.h"

namespace pino {

class TEditor;

class TEditorProp : public TFileExtComponent {
 public:
  using TPropEvent = std::function<void(TEditorProp* sender)>;

  TEditorProp();
  ~TEditorProp() override;
  const char* ClassName() const override { return "TEditorProp"; }
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }

  // Takes the settings of another set (its file extensions too). A failure
  // in the middle ends the copy quietly; what was copied stays.
  void Assign(const TEditorProp& source);
  // Gives the settings to another set, through its setters (its events
  // fire), then the file extensions.
  void AssignTo(TEditorProp& dest) const;
  // Takes the settings of an editor (not its file extensions).
  void Assign(TEditor& source);
  // Gives the settings to an editor; the rows are re-wrapped once, with
  // the new wrap rules.
  void AssignTo(TEditor& dest) const;

  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TEditorCaret& Caret() const { return *caret_; }
  TEditorFont& Font() const { return *font_; }
  TEditorHitStyle HitStyle() const { return hitStyle_; }
  void SetHitStyle(TEditorHitStyle v);
  TEditorImagebar& Imagebar() const { return *imagebar_; }
  TEditorLeftbar& Leftbar() const { return *leftbar_; }
  TEditorMargin& Margin() const { return *margin_; }
  TEditorMarks& Marks() const { return *marks_; }
  const TSortedStringList& ReserveWordList() const { return reserveWordList_; }
  void SetReserveWordList(const std::vector<std::string>& v) { reserveWordList_.Assign(v); }
  TEditorRuler& Ruler() const { return *ruler_; }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle v);
  TEditorSpeed& Speed() const { return *speed_; }
  TEditorViewInfo& View() const { return *view_; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  TEditorWrapOption& WrapOption() const { return *wrapOption_; }

  TPropEvent OnColorChange;
  TPropEvent OnHitStyleChange;
  TPropEvent OnScrollBarsChange;
  TPropEvent OnWordWrapChange;

 protected:
  virtual std::unique_ptr<TEditorCaret> CreateEditorCaret() { return std::make_unique<TEditorCaret>(); }
  virtual std::unique_ptr<TEditorImagebar> CreateEditorImagebar() { return std::make_unique<TEditorImagebar>(); }
  virtual std::unique_ptr<TEditorLeftbar> CreateEditorLeftbar() { return std::make_unique<TEditorLeftbar>(); }
  virtual std::unique_ptr<TEditorMargin> CreateEditorMargin() { return std::make_unique<TEditorMargin>(); }
  virtual std::unique_ptr<TEditorMarks> CreateEditorMarks() { return std::make_unique<TEditorMarks>(); }
  virtual std::unique_ptr<TEditorRuler> CreateEditorRuler() { return std::make_unique<TEditorRuler>(); }
  virtual std::unique_ptr<TEditorSpeed> CreateEditorSpeed() { return std::make_unique<TEditorSpeed>(); }
  virtual std::unique_ptr<TEditorViewInfo> CreateViewInfo() { return std::make_unique<TEditorViewInfo>(this); }
  virtual std::unique_ptr<TEditorWrapOption> CreateWrapOption() { return std::make_unique<TEditorWrapOption>(); }

 private:
  template <class Source>
  void AssignShared(Source& source);
  TColor color_ = clWindow;
  std::unique_ptr<TEditorCaret> caret_;
  std::unique_ptr<TEditorFont> font_;
  TEditorHitStyle hitStyle_ = hsSelect;
  std::unique_ptr<TEditorImagebar> imagebar_;
  std::unique_ptr<TEditorLeftbar> leftbar_;
  std::unique_ptr<TEditorMargin> margin_;
  std::unique_ptr<TEditorMarks> marks_;
  TSortedStringList reserveWordList_;
  std::unique_ptr<TEditorRuler> ruler_;
  TScrollStyle scrollBars_ = ssNone;
  std::unique_ptr<TEditorSpeed> speed_;
  std::unique_ptr<TEditorViewInfo> view_;
  bool wordWrap_ = false;
  std::unique_ptr<TEditorWrapOption> wrapOption_;
};

// Puts the default settings of editor parts into a set (every value not
// listed among them keeps the constructor's).
void SetEditorPartDefaults(TEditorProp& prop);

}  // namespace pino
