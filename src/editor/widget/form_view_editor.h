// The editor's property dialog: every setting of an editor on seven pages
// (font, caret, colours and marks, ruler and bars, brackets, reserved
// words, word wrap), edited on a copy with sample editors that show each
// change at once. Only OK gives the result back.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "editor/editor_prop.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace pino {

class TColorGrid;
class TEditor;
class TEditorColorManager;

// What the dialog asks its user outside its own controls. Each is a Qt box
// unless set; tests answer them.
struct TFormViewEditorHooks {
  // An OK/Cancel question; true for OK.
  std::function<bool(QWidget* parent, const QString& text)> confirm;
  // An error shown to the user.
  std::function<void(QWidget* parent, const QString& text)> error;
  // A file to load (save false) or save reserved words to; empty: cancelled.
  std::function<QString(QWidget* parent, bool save)> chooseFile;
  // Help for a page ("Font" …).
  std::function<void(QWidget* parent, const QString& page)> help;
};

class TFormViewEditor : public QDialog {
 public:
  explicit TFormViewEditor(QWidget* parent = nullptr);
  ~TFormViewEditor() override;

  // Runs the dialog on the set; true when the user confirmed (the set then
  // holds the result). pageHint picks the first page (an option object of
  // the set, or null).
  static bool Execute(TEditorProp& prop, const TPersistent* pageHint, bool showFileExt);
  // The hooks every dialog uses.
  static TFormViewEditorHooks& Hooks();

  // Fills the dialog from the set and shows it modally.
  bool EditProp(TEditorProp* prop, const TPersistent* pageHint);
  // EditProp's work before the dialog runs (tests use it without a loop).
  void Prepare(TEditorProp& prop, const TPersistent* pageHint);
  void SetFileExtVisible(bool visible);
  // The OK button's work: false (and the Brackets page shown) when a
  // bracket pair is not valid.
  bool Confirm();

  TEditorProp& EditorProp1() { return editorProp1_; }
  QTabWidget* Pages() const { return pages_; }

 protected:
  bool event(QEvent* e) override;

 private:
  struct Sample;
  void BuildFontPage();
  void BuildCaretPage();
  void BuildViewPage();
  void BuildRulerPage();
  void BuildBracketsPage();
  void BuildReservePage();
  void BuildWrapPage();
  void FillControls();
  void FillFontList();
  void SelectFontName();
  void HookProp();
  void CreateColorObjects();
  void ColorListClick();
  void RulerListClick();
  void BracketListClick();
  void UpdateBracketButtons();
  void ViewChanged();
  void ColorFontChanged();
  void OptionChanged(TPersistent* sender);
  void ChangeAll(int which, bool brackets);
  void SetSampleLines();
  void CaretToSample();
  void ShowPageOf(const TPersistent* hint);
  void Help();
  bool Ask(const QString& text);
  void Fail(const QString& text);
  int FontSize() const;
  void SetFontSize(int size);

  TEditorProp editorProp1_;
  TEditorProp* callerProp_ = nullptr;
  const TPersistent* pageHint_ = nullptr;
  bool variablePitch_ = false;
  bool filling_ = false;
  // Working colours: the editor's, the ruler's, the ruler mark's and the
  // left bar's.
  std::unique_ptr<TFountainColor> editorColor_, rulerColor_, leftbarColor_;
  std::unique_ptr<TEditorMark> rulerMarkColor_;
  std::unique_ptr<TEditorColorManager> viewManager_, rulerManager_, bracketManager_;

  QTabWidget* pages_ = nullptr;
  std::vector<std::unique_ptr<Sample>> samples_;
  Sample* fontSample_ = nullptr;
  Sample* selSample_ = nullptr;
  Sample* colorSample_ = nullptr;
  Sample* rulerSample_ = nullptr;
  Sample* bracketSample_ = nullptr;
  Sample* reserveEditor_ = nullptr;
  Sample* fileExtEditor_ = nullptr;
  QWidget* fileExtGroup_ = nullptr;

  // Font page.
  QCheckBox* chkVariablePitch_ = nullptr;
  QListWidget* lstFont_ = nullptr;
  QListWidget* lstSize_ = nullptr;
  QLineEdit* edtSize_ = nullptr;
  std::vector<QRadioButton*> rdoScrollBars_;
  QCheckBox* chkInitBracketsFull_ = nullptr;
  QSpinBox* spnCaretVerticalAc_ = nullptr;
  QSpinBox* spnPageVerticalRange_ = nullptr;
  QSpinBox* spnPageVerticalRangeAc_ = nullptr;
  // Caret page.
  std::vector<std::pair<QCheckBox*, bool TEditorCaret::*>> caretBoxes_;
  QSpinBox* spnTabSpaceCount_ = nullptr;
  std::vector<QRadioButton*> rdoCaretStyle_;
  std::vector<QRadioButton*> rdoSelDragMode_;
  std::vector<QComboBox*> cmbCursors_;
  // View Marks page.
  QListWidget* lstColor_ = nullptr;
  TColorGrid* viewGrid_ = nullptr;
  std::vector<std::pair<QCheckBox*, TEditorMark& (TEditorMarks::*)() const>> markBoxes_;
  QCheckBox* chkMail_ = nullptr;
  QCheckBox* chkUrl_ = nullptr;
  QCheckBox* chkControlCode_ = nullptr;
  QLineEdit* edtHexPrefix_ = nullptr;
  QLineEdit* edtQuotation_ = nullptr;
  QLineEdit* edtCommenter_ = nullptr;
  std::vector<QRadioButton*> rdoHitStyle_;
  // Leftbar Ruler Margin page.
  QListWidget* lstRuler_ = nullptr;
  TColorGrid* rulerGrid_ = nullptr;
  QCheckBox* chkRulerVisible_ = nullptr;
  QCheckBox* chkRulerEdge_ = nullptr;
  std::vector<QRadioButton*> rdoGauge_;
  QSpinBox* spnMarginTop_ = nullptr;
  QSpinBox* spnMarginLeft_ = nullptr;
  QSpinBox* spnMarginLine_ = nullptr;
  QSpinBox* spnMarginCharacter_ = nullptr;
  QCheckBox* chkLeftbarVisible_ = nullptr;
  QCheckBox* chkLeftbarEdge_ = nullptr;
  QCheckBox* chkShowNumber_ = nullptr;
  QCheckBox* chkZeroBase_ = nullptr;
  QCheckBox* chkZeroLead_ = nullptr;
  std::vector<QRadioButton*> rdoShowNumberMode_;
  QSpinBox* spnLeftbarColumn_ = nullptr;
  QSpinBox* spnLeftbarLeftMargin_ = nullptr;
  QSpinBox* spnLeftbarRightMargin_ = nullptr;
  QCheckBox* chkImagebarVisible_ = nullptr;
  QSpinBox* spnDigitWidth_ = nullptr;
  QSpinBox* spnMarkWidth_ = nullptr;
  QSpinBox* spnImagebarLeftMargin_ = nullptr;
  QSpinBox* spnImagebarRightMargin_ = nullptr;
  // Brackets page.
  QListWidget* lstBrackets_ = nullptr;
  TColorGrid* bracketGrid_ = nullptr;
  QLineEdit* edtLeftBracket_ = nullptr;
  QLineEdit* edtRightBracket_ = nullptr;
  QPushButton* btnNew_ = nullptr;
  QPushButton* btnRemove_ = nullptr;
  QPushButton* btnUpdate_ = nullptr;
  std::vector<QPushButton*> bracketSameButtons_;
  // WordWrap page.
  QCheckBox* chkWordWrap_ = nullptr;
  QCheckBox* chkFollowPunctuation_ = nullptr;
  QCheckBox* chkFollowRetMark_ = nullptr;
  QCheckBox* chkLeading_ = nullptr;
  QCheckBox* chkWordBreak_ = nullptr;
  QLineEdit* edtFollowStr_ = nullptr;
  QLineEdit* edtLeadStr_ = nullptr;
  QLineEdit* edtPunctuationStr_ = nullptr;
  QSpinBox* spnWrapByte_ = nullptr;
};

// Edits an editor's settings in the dialog; true when the user confirmed
// and the editor took them.
bool EditEditorProperties(TEditor& editor, const TPersistent* pageHint);

}  // namespace pino
