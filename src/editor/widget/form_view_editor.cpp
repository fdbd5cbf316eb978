/*
 * Builds a seven-page modal Qt dialog that edits a working copy, editorProp1_, of an editor
 * property set, with live sample editors showing the effect. Prepare copies the caller's set in
 * and fills every control while filling_ is true, so the handlers leave the copy alone. It then
 * attaches change callbacks that push each change into the sample editors. Each control's handler
 * writes straight into editorProp1_, and colour editing goes through TEditorColorManager objects
 * bound to the proxy colour objects or the set's own colours. On OK, Confirm checks the brackets,
 * collects the word lists and assigns the copy back to the caller; the static Hooks can stand in
 * for the message boxes, the file dialogs and help.
 */
#include "editor/widget/form_view_editor.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "editor/editor.h"
#include "editor/widget/color_grid.h"
#include "editor/widget/color_manager.h"
#include "editor/widget/editor_widget.h"
#include "platform/qt/qt_text.h"
#include "platform/system_colors.h"

namespace pino {

namespace {

// Every std::string passed to or read from a Qt widget in this file goes through these two
// platform conversions.
QString Q(const std::string& sjis) { return platform::ToQString(sjis); }
std::string S(const QString& text) { return platform::FromQString(text); }

// Tab captions, indexed by Page; the Build calls in the constructor add the tabs in this same
// order, so each caption lands on its page.
const char* const kPageNames[] = {"Font", "Caret", "View Marks", "Leftbar Ruler Margin", "Brackets",
                                  "ReserveWordList", "WordWrap"};
// Each value is the tab index of its page, which lets ShowPageOf and Confirm pass it straight to
// setCurrentIndex.
enum Page { pgFont, pgCaret, pgView, pgRuler, pgBrackets, pgReserve, pgWrap };

// Shown by Update and by Confirm when a bracket pair has an empty side or both sides are equal.
const char* const kBracketError = "空白・同一の LeftBracket, RightBracket は指定出来ません。";

// The colour list of the View Marks page: the editor colour, the token
// colours, then the marks.
const char* const kColorNames[] = {"Color", "Ank",  "Comment", "DBCS",    "Int",      "Str",      "Symbol",
                                   "Reserve", "Url", "Mail",    "Select",  "Hit",      "EofMark",  "RetMark",
                                   "WrapMark", "HideMark", "Underline"};
// Rows from this index to the end of kColorNames (EofMark to Underline) are marks. Rows 1 to 11
// are token colours and row 0 is the editor's own colour.
constexpr int kFirstMarkRow = 12;

// Maps a kColorNames row to its token colour, for example row 7 ("Reserve") to c.Reserve(). Row 0
// and the mark rows give nullptr.
TFountainColor* TokenColor(TEditorColors& c, int row) {
  switch (row) {
    case 1: return &c.Ank();
    case 2: return &c.Comment();
    case 3: return &c.DBCS();
    case 4: return &c.Int();
    case 5: return &c.Str();
    case 6: return &c.Symbol();
    case 7: return &c.Reserve();
    case 8: return &c.Url();
    case 9: return &c.Mail();
    case 10: return &c.Select();
    case 11: return &c.Hit();
    default: return nullptr;
  }
}

// Maps rows 12 to 16 of kColorNames to the marks in the same order. Any other row gives nullptr.
TEditorMark* MarkOf(TEditorMarks& m, int row) {
  switch (row) {
    case 12: return &m.EofMark();
    case 13: return &m.RetMark();
    case 14: return &m.WrapMark();
    case 15: return &m.HideMark();
    case 16: return &m.Underline();
    default: return nullptr;
  }
}

// Style members as the change-all question names them.
QString StyleText(TFontStyles style) {
  // Lists the set style bits in a fixed order; fsBold|fsItalic gives "Change all Style to [
  // fsBold, fsItalic ]", and no bits give an empty bracket pair.
  QStringList names;
  if (style & fsBold) names << "fsBold";
  if (style & fsItalic) names << "fsItalic";
  if (style & fsUnderline) names << "fsUnderline";
  if (style & fsStrikeOut) names << "fsStrikeOut";
  return "Change all Style to [ " + names.join(", ") + " ]";
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  // Puts CRLF between lines but not after the last one; an empty vector gives an empty string, and
  // {"a","b"} gives "a\r\nb".
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

// A negative height is read as a pixel height at 96 per inch and turned into points, rounded half
// down. For example -16 gives (1152+48)/96 = 12. A positive height is returned unchanged.
int HeightToSize(int height) { return height < 0 ? (-height * 72 + 48) / 96 : height; }
// The inverse of HeightToSize, giving a negative pixel height: 12 gives -(1152+36)/72 = -16, which
// HeightToSize maps back to 12.
int SizeToHeight(int size) { return -(size * 96 + 36) / 72; }

// A spin box limited to [min, max], with an object name so lookups by name find it.
QSpinBox* Spin(int min, int max, const QString& name) {
  auto* s = new QSpinBox;
  s->setRange(min, max);
  s->setObjectName(name);
  return s;
}

// Without an explicit name the object name is "chk" plus the caption, so "Mail" becomes "chkMail".
QCheckBox* Check(const QString& caption, const QString& name = QString()) {
  auto* c = new QCheckBox(caption);
  c->setObjectName(name.isEmpty() ? "chk" + caption : name);
  return c;
}

// A radio group of captions; the buttons in order.
QGroupBox* Radios(const QString& caption, const QStringList& items, std::vector<QRadioButton*>& out,
                  const QString& prefix) {
  // The buttons share one QButtonGroup owned by the box, so only one is checked at a time. They
  // are appended to out in caption order, so each handler can cast the button's index to the
  // matching enum value.
  auto* box = new QGroupBox(caption);
  box->setObjectName(prefix);
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  for (const QString& item : items) {
    auto* r = new QRadioButton(item);
    r->setObjectName(prefix + item);
    group->addButton(r);
    layout->addWidget(r);
    out.push_back(r);
  }
  return box;
}

void CheckIndex(const std::vector<QRadioButton*>& buttons, int index) {
  // An index outside the buttons leaves them as they are instead of indexing past the vector.
  if (index >= 0 && index < static_cast<int>(buttons.size())) buttons[static_cast<size_t>(index)]->setChecked(true);
}

// A colour group: the grid, the " clNone" panel with its labels, and the
// style boxes when wanted.
struct ColorControls {
  // box is the container to place in a layout; the other pointers are handed to a
  // TEditorColorManager, which drives them.
  QWidget* box = nullptr;
  TColorGrid* grid = nullptr;
  QLabel* fg = nullptr;
  QLabel* bg = nullptr;
  QFrame* none = nullptr;
  // The three style boxes stay null when MakeColorControls is called with styles false, as on the
  // ruler page.
  QCheckBox* bold = nullptr;
  QCheckBox* underline = nullptr;
  QCheckBox* italic = nullptr;
};

// Stacks a 112x112 colour grid over a 112x24 raised " clNone" panel, with the FG and BG labels at
// fixed spots inside the panel and optionally the Bold, Underline and Italic boxes. Each object
// name starts with prefix, for example "viewGrid".
ColorControls MakeColorControls(bool styles, const QString& prefix) {
  ColorControls c;
  c.box = new QWidget;
  auto* layout = new QVBoxLayout(c.box);
  layout->setContentsMargins(0, 0, 0, 0);
  c.grid = new TColorGrid;
  c.grid->setObjectName(prefix + "Grid");
  c.grid->setFixedSize(112, 112);
  layout->addWidget(c.grid);
  c.none = new QFrame;
  c.none->setObjectName(prefix + "None");
  c.none->setFrameStyle(QFrame::Panel | QFrame::Raised);
  c.none->setFixedSize(112, 24);
  auto* caption = new QLabel(" clNone", c.none);
  caption->setGeometry(4, 2, 60, 20);
  // The caption ignores the mouse, so clicks on it fall through to the panel beneath.
  caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  c.fg = new QLabel("FG", c.none);
  c.fg->setObjectName(prefix + "FG");
  c.fg->setGeometry(66, 2, 20, 20);
  c.bg = new QLabel("BG", c.none);
  c.bg->setObjectName(prefix + "BG");
  c.bg->setGeometry(88, 2, 20, 20);
  layout->addWidget(c.none);
  if (styles) {
    c.bold = Check("Bold", prefix + "Bold");
    c.underline = Check("Underline", prefix + "Underline");
    c.italic = Check("Italic", prefix + "Italic");
    for (QCheckBox* b : {c.bold, c.underline, c.italic}) layout->addWidget(b);
  }
  layout->addStretch();
  return c;
}

}  // namespace

// A sample editor of a page: its window and the editor it shows.
struct TFormViewEditor::Sample {
  // widget is the TEditorWidget that owns the editor; editor points at that widget's editor and
  // lives only as long as the widget.
  QWidget* widget = nullptr;
  TEditor* editor = nullptr;
};

namespace {

// The reserved-word editor: plain edit operations on its context menu.
class TReserveWordEditor : public TEditorWidget {
 protected:
  // The menu is rebuilt on each right click, so undo, redo, cut, copy and paste are enabled from
  // the editor's state at that moment.
  void contextMenuEvent(QContextMenuEvent* e) override {
    TEditor& ed = Editor();
    QMenu menu(this);
    // Adds one action whose trigger runs act. The connection is tied to this widget, and the menu
    // is destroyed when the function returns.
    auto add = [&](const char* caption, bool enabled, std::function<void()> act) {
      QAction* a = menu.addAction(Q(caption));
      a->setEnabled(enabled);
      connect(a, &QAction::triggered, this, act);
    };
    const bool selected = ed.SelectionVisible();
    // Each action captures the editor by reference; the menu runs modally in exec below, so the
    // editor is alive whenever an action fires.
    add("元に戻す", ed.CanUndo(), [&ed] { ed.Undo(); });
    add("やり直し", ed.CanRedo(), [&ed] { ed.Redo(); });
    menu.addSeparator();
    add("切り取り", selected, [&ed] { ed.CutToClipboard(); });
    add("コピー", selected, [&ed] { ed.CopyToClipboard(); });
    add("貼り付け", ed.Clipboard().HasText(), [&ed] { ed.PasteFromClipboard(); });
    menu.addSeparator();
    // Deleting the caret's row is always offered, with or without a selection.
    add("１行削除", true, [&ed] { ed.DeleteRow(ed.Row()); });
    menu.exec(e->globalPos());
  }
};

// The colour and ruler samples: over the text, "選択領域" in the selection
// colours at the top left and "検索一致文字" where it stands in the look of
// the hit style, both in the style of the double-byte colour.
class TDemoSample : public TEditorWidget {
 public:
  // prop_ is a reference to the dialog's working set, so every repaint reads its current colours.
  // hitRow and hitCol give the cell where the hit text is drawn.
  TDemoSample(const TEditorProp& prop, int hitRow, int hitCol) : prop_(prop), hitRow_(hitRow), hitCol_(hitCol) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    // The editor draws its text first, and the two overlays below are painted on top of it.
    TEditorWidget::paintEvent(e);
    const TEditorColors& colors = prop_.View().Colors();
    const TColor back = prop_.Color(), fore = prop_.Font().Color();
    // A colour of clNone falls back to the given colour. The selection background falls back to
    // the font colour and the selection text to the background, so an unset selection shows
    // inverted.
    auto pick = [&](TColor c, TColor none) { return ColorOf(c == clNone ? none : c); };
    const QColor selBack = pick(colors.Select().BkColor(), fore);
    const QColor selText = pick(colors.Select().Color(), back);
    Paint(0, 0, "選択領域", selBack, selText);
    // hsDraw uses the Hit colours, hsCaret draws the plain colours inverted, and any other style
    // draws the hit like the selection.
    switch (prop_.HitStyle()) {
      case hsDraw:
        Paint(hitRow_, hitCol_, "検索一致文字", pick(colors.Hit().BkColor(), fore), pick(colors.Hit().Color(), back));
        break;
      case hsCaret:
        Paint(hitRow_, hitCol_, "検索一致文字", Inverse(back), Inverse(fore));
        break;
      default:
        Paint(hitRow_, hitCol_, "検索一致文字", selBack, selText);
        break;
    }
  }

 private:
  static QColor ColorOf(TColor c) {
    // The resolved number holds red in bits 0 to 7, green in bits 8 to 15 and blue in bits 16 to
    // 23.
    const std::uint32_t n = platform::ResolveColorNumber(static_cast<std::uint32_t>(c));
    return QColor(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF);
  }
  // Each channel is reflected, so white (255,255,255) becomes black and (0,128,255) becomes
  // (255,127,0).
  static QColor Inverse(TColor c) {
    const QColor q = ColorOf(c);
    return QColor(255 - q.red(), 255 - q.green(), 255 - q.blue());
  }
  // Draws text cell by cell at a text row and column, using the selection or hit colours and the
  // double-byte colour's font styles.
  void Paint(int row, int col, const std::string& text, const QColor& background, const QColor& foreground) {
    const TEditor& ed = Editor();
    // Rows below the view are clipped away.
    if (row < ed.TopRow()) return;
    // Row and column are made relative to the scrolled view. For example, with TopRow 0, row 5 and
    // RowHeight 16, y is TextTop + 80.
    const int y = ed.TextTop() + (row - ed.TopRow()) * ed.RowHeight();
    int x = ed.TextLeft() + (col - ed.TopCol()) * ed.ColWidth();
    QFont font = TextFont();
    const TFontStyles style = prop_.View().Colors().DBCS().Style();
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    QPainter p(viewport());
    // Clipping to the text area keeps the overlay off the left bar and the ruler when the column
    // lies to the left of the view.
    p.setClipRect(QRect(ed.TextLeft(), ed.TextTop(), viewport()->width(), viewport()->height()));
    p.setFont(font);
    const int ascent = QFontMetrics(font).ascent();
    for (size_t i = 0; i < text.size();) {
      // A lead byte with a byte after it is drawn as one character two columns wide; any other
      // byte, or a lead byte at the very end, takes one column.
      const size_t len = i + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
      const QRect cell(x, y, static_cast<int>(len) * ed.ColWidth(), ed.FontHeight());
      p.fillRect(cell, background);
      p.setPen(foreground);
      p.drawText(QPoint(x, y + ascent), Q(text.substr(i, len)));
      x += cell.width();
      i += len;
    }
  }
  // True for bytes in the Shift_JIS lead-byte ranges 0x81–0x9F and 0xE0–0xFC.
  static bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

  // A reference to the owning dialog's editorProp1_; the widget is a child of that dialog and so
  // never outlives it.
  const TEditorProp& prop_;
  int hitRow_, hitCol_;
};

}  // namespace

// --- Construction --------------------------------------------------------------------------

TFormViewEditor::TFormViewEditor(QWidget* parent) : QDialog(parent) {
  setObjectName("FormViewEditor");
  setWindowTitle("FormViewEditor");
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget;
  pages_->setObjectName("PageControl1");
  layout->addWidget(pages_);

  // Each Sample is owned by samples_ through a unique_ptr, so the raw pointer returned stays valid
  // after later push_backs.
  auto makeSample = [this](const QString& name) {
    auto sample = std::make_unique<Sample>();
    // The colour sample marks (5,24): on sample row 5, "全角文字 Reserve 予約語 " takes 8+1+7+1+6+1 = 24
    // columns when each double-byte character counts two, so the hit text begins at column 24. The
    // ruler sample wraps at 20 columns, so its hit text is placed at (9,7).
    TEditorWidget* w = name == "ReserveWordEditor" ? new TReserveWordEditor
                       : name == "ColorSample"     ? new TDemoSample(editorProp1_, 5, 24)
                       : name == "RulerSample"     ? new TDemoSample(editorProp1_, 9, 7)
                                                   : new TEditorWidget;
    w->setMinimumSize(160, 80);
    sample->widget = w;
    sample->editor = &w->Editor();
    sample->widget->setObjectName(name);
    samples_.push_back(std::move(sample));
    return samples_.back().get();
  };
  // The creation order fixes the order of samples_, which the repaint loops walk.
  fontSample_ = makeSample("FontSample");
  fileExtEditor_ = makeSample("FileExtEditor");
  selSample_ = makeSample("SelectionSample");
  colorSample_ = makeSample("ColorSample");
  rulerSample_ = makeSample("RulerSample");
  bracketSample_ = makeSample("BracketSample");
  reserveEditor_ = makeSample("ReserveWordEditor");

  colorSample_->widget->setMinimumHeight(130);
  rulerSample_->widget->setMinimumHeight(130);
  // These calls add the tabs, and their order must match Page and kPageNames.
  BuildFontPage();
  BuildCaretPage();
  BuildViewPage();
  BuildRulerPage();
  BuildBracketsPage();
  BuildReservePage();
  BuildWrapPage();
  // Help context numbers by page, in steps of 10 in the order of the
  // controls.
  const int helpBases[] = {10100, 20100, 30100, 40100, 50100, 60100, 70100};
  // Each page's controls get numbers from its base in steps of 10, in the order findChildren
  // returns them. The first control on the Caret page gets 20100, the next 20110, and so on.
  for (int i = 0; i < pages_->count(); ++i) {
    int context = helpBases[i];
    for (QWidget* w : pages_->widget(i)->findChildren<QWidget*>()) {
      // Buttons, spin boxes, combos, lists, colour grids and sample editors count as controls. A
      // line edit counts only when it is not the inner editor of a spin box or a combo box.
      const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                           qobject_cast<QComboBox*>(w) || qobject_cast<QListWidget*>(w) ||
                           dynamic_cast<TColorGrid*>(w) || dynamic_cast<TEditorWidget*>(w) ||
                           (qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) &&
                            !qobject_cast<QComboBox*>(w->parentWidget()));
      if (!control) continue;
      w->setProperty("helpContext", context);
      context += 10;
    }
  }

  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OK");
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("Cancel");
  QPushButton* help = buttons->addButton("Help", QDialogButtonBox::HelpRole);
  help->setObjectName("Help");
  // The dialog closes with Accepted only when Confirm passes and has copied the result to the
  // caller; otherwise it stays open on the failing bracket.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Confirm()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { Help(); });
  layout->addWidget(buttons);
}

TFormViewEditor::~TFormViewEditor() {
  // The managers and the samples let go of the set before it goes.
  viewManager_.reset();
  rulerManager_.reset();
  bracketManager_.reset();
  editorProp1_.OnColorChange = nullptr;
  editorProp1_.OnHitStyleChange = nullptr;
  editorProp1_.OnScrollBarsChange = nullptr;
  editorProp1_.OnWordWrapChange = nullptr;
  editorProp1_.Font().OnChange = nullptr;
  for (TNotifyPersistent* o : std::initializer_list<TNotifyPersistent*>{
           &editorProp1_.Imagebar(), &editorProp1_.Leftbar(), &editorProp1_.Margin(), &editorProp1_.Marks(),
           &editorProp1_.Ruler(), &editorProp1_.View()})
    o->OnChange = nullptr;
}

// One hook set shared by every dialog instance. Any hook left empty falls back to the standard Qt
// dialogs below.
TFormViewEditorHooks& TFormViewEditor::Hooks() {
  static TFormViewEditorHooks hooks;
  return hooks;
}

bool TFormViewEditor::Ask(const QString& text) {
  // The confirm hook, when set, decides the answer; otherwise an OK/Cancel question box counts
  // only OK as yes.
  if (Hooks().confirm) return Hooks().confirm(this, text);
  return QMessageBox::question(this, windowTitle(), text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void TFormViewEditor::Fail(const QString& text) {
  // Errors go to the error hook when one is set, and otherwise to a critical message box.
  if (Hooks().error) Hooks().error(this, text);
  else QMessageBox::critical(this, windowTitle(), text);
}

void TFormViewEditor::BuildFontPage() {
  // Lays out the font list and size, the scroll bar radios, the speed settings, the font sample
  // and the file-extension editor, then connects each control to editorProp1_.
  auto* page = new QWidget;
  page->setObjectName("pageFont");
  auto* grid = new QGridLayout(page);
  chkVariablePitch_ = Check("Variable Pitch Font", "chkVariablePitch");
  lstFont_ = new QListWidget;
  lstFont_->setObjectName("lstFont");
  lstSize_ = new QListWidget;
  lstSize_->setObjectName("lstSize");
  lstSize_->setMaximumWidth(60);
  // Offers sizes 8 to 50; Prepare falls back to 8 when the current size is not among them.
  for (int i = 8; i <= 50; ++i) lstSize_->addItem(QString::number(i));
  edtSize_ = new QLineEdit;
  edtSize_->setObjectName("edtSize");
  edtSize_->setMaximumWidth(60);
  grid->addWidget(chkVariablePitch_, 0, 0);
  grid->addWidget(lstFont_, 1, 0, 2, 1);
  grid->addWidget(edtSize_, 0, 1);
  grid->addWidget(lstSize_, 1, 1, 2, 1);
  grid->addWidget(Radios(" ScrollBars ", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}, rdoScrollBars_,
                         "rdoScrollBars"),
                  0, 2, 2, 1);
  auto* speed = new QGroupBox(" TEditorSpeed ");
  auto* sl = new QFormLayout(speed);
  chkInitBracketsFull_ = Check("InitBracketsFull");
  sl->addRow(chkInitBracketsFull_);
  spnCaretVerticalAc_ = Spin(1, 4, "spnCaretVerticalAc");
  spnPageVerticalRange_ = Spin(1, 4, "spnPageVerticalRange");
  spnPageVerticalRangeAc_ = Spin(1, 4, "spnPageVerticalRangeAc");
  sl->addRow("CaretVerticalAc", spnCaretVerticalAc_);
  sl->addRow("PageVerticalRange", spnPageVerticalRange_);
  sl->addRow("PageVerticalRangeAc", spnPageVerticalRangeAc_);
  grid->addWidget(speed, 2, 2);
  grid->addWidget(fontSample_->widget, 3, 0, 1, 2);
  auto* ext = new QGroupBox(" FileExtList ");
  // Kept so SetFileExtVisible can hide the whole file-extension group.
  fileExtGroup_ = ext;
  auto* el = new QVBoxLayout(ext);
  el->addWidget(fileExtEditor_->widget);
  grid->addWidget(ext, 3, 2);
  pages_->addTab(page, kPageNames[pgFont]);

  // Toggling rebuilds the list with or without proportional fonts, then reselects the current face
  // or falls back to the first listed one.
  connect(chkVariablePitch_, &QCheckBox::clicked, this, [this](bool on) {
    variablePitch_ = on;
    FillFontList();
    SelectFontName();
  });
  connect(lstFont_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // Ignored while filling_ is set; otherwise the clicked face becomes the font name.
    if (!filling_) editorProp1_.Font().SetName(S(item->text()));
  });
  // A click only copies the size into the edit box; the box's own handler below then applies it.
  connect(lstSize_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { edtSize_->setText(item->text()); });
  connect(edtSize_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (filling_) return;
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    // Text that is not a whole number sets size 10; " 12 " is trimmed and sets 12.
    SetFontSize(ok ? n : 10);
  });
  // A button's index is used as its TScrollStyle value, so the captions follow that enum's order.
  for (size_t i = 0; i < rdoScrollBars_.size(); ++i)
    connect(rdoScrollBars_[i], &QRadioButton::clicked, this,
            [this, i] { editorProp1_.SetScrollBars(static_cast<TScrollStyle>(i)); });
  connect(chkInitBracketsFull_, &QCheckBox::clicked, this,
          [this](bool on) { editorProp1_.Speed().InitBracketsFull = on; });
  // field is a pointer to a byte member of TEditorSpeed, so one lambda wires all three speed
  // spins.
  auto speedSpin = [this](QSpinBox* s, uint8_t TEditorSpeed::*field) {
    connect(s, &QSpinBox::valueChanged, this, [this, field](int v) {
      if (!filling_) editorProp1_.Speed().*field = static_cast<uint8_t>(v);
    });
  };
  speedSpin(spnCaretVerticalAc_, &TEditorSpeed::CaretVerticalAc);
  speedSpin(spnPageVerticalRange_, &TEditorSpeed::PageVerticalRange);
  speedSpin(spnPageVerticalRangeAc_, &TEditorSpeed::PageVerticalRangeAc);
}

// Builds the caret page: a check box per boolean caret field, the tab width, the caret style and
// drag mode radios, and six cursor combos, all mirrored into the selection sample.
void TFormViewEditor::BuildCaretPage() {
  auto* page = new QWidget;
  page->setObjectName("pageCaret");
  auto* grid = new QGridLayout(page);
  auto* boxes = new QGroupBox(" TEditorCaret ");
  auto* bl = new QGridLayout(boxes);
  const std::pair<const char*, bool TEditorCaret::*> fields[] = {
      {"FreeCaret", &TEditorCaret::FreeCaret},       {"AutoIndent", &TEditorCaret::AutoIndent},
      {"BackSpaceUnIndent", &TEditorCaret::BackSpaceUnIndent}, {"InTab", &TEditorCaret::InTab},
      {"KeepCaret", &TEditorCaret::KeepCaret},       {"LockScroll", &TEditorCaret::LockScroll},
      {"NextLine", &TEditorCaret::NextLine},         {"TabIndent", &TEditorCaret::TabIndent},
      {"PrevSpaceIndent", &TEditorCaret::PrevSpaceIndent}, {"SoftTab", &TEditorCaret::SoftTab},
      {"RowSelect", &TEditorCaret::RowSelect},       {"SelMove", &TEditorCaret::SelMove},
      {"AutoCursor", &TEditorCaret::AutoCursor},     {"FreeRow", &TEditorCaret::FreeRow},
  };
  int i = 0;
  for (const auto& [name, field] : fields) {
    QCheckBox* box = Check(name);
    // Boxes fill two columns row by row: the fourteen fields take rows 0 to 6, leaving row 7 for
    // TabSpaceCount.
    bl->addWidget(box, i / 2, i % 2);
    ++i;
    // The box and its member pointer are kept together so FillControls can set each box from the
    // same field.
    caretBoxes_.emplace_back(box, field);
    // Each change is written to the working caret and then copied whole into the selection sample,
    // so the sample behaves with the new setting.
    connect(box, &QCheckBox::clicked, this, [this, field](bool on) {
      editorProp1_.Caret().*field = on;
      CaretToSample();
    });
  }
  spnTabSpaceCount_ = Spin(2, 8, "spnTabSpaceCount");
  // With range 2 to 8 and step 2, the arrows step through 2, 4, 6 and 8; values in between can
  // still be typed.
  spnTabSpaceCount_->setSingleStep(2);
  bl->addWidget(new QLabel("TabSpaceCount"), 7, 0);
  bl->addWidget(spnTabSpaceCount_, 7, 1);
  grid->addWidget(boxes, 0, 0, 3, 1);
  connect(spnTabSpaceCount_, &QSpinBox::valueChanged, this, [this](int v) {
    if (filling_) return;
    editorProp1_.Caret().SetTabSpaceCount(v);
    CaretToSample();
  });
  grid->addWidget(Radios(" TEditorCaretStyle ", {"csDefault", "csBrief"}, rdoCaretStyle_, "rdoCaretStyle"), 0, 1);
  grid->addWidget(Radios(" SelDragMode ", {"dmManual", "dmAutomatic"}, rdoSelDragMode_, "rdoSelDragMode"), 1, 1);
  // The button index is cast to TEditorCaretStyle, and for the next group to TDragMode, so the
  // captions follow those enums' orders.
  for (size_t k = 0; k < rdoCaretStyle_.size(); ++k)
    connect(rdoCaretStyle_[k], &QRadioButton::clicked, this, [this, k] {
      editorProp1_.Caret().SetStyle(static_cast<TEditorCaretStyle>(k));
      CaretToSample();
    });
  for (size_t k = 0; k < rdoSelDragMode_.size(); ++k)
    connect(rdoSelDragMode_[k], &QRadioButton::clicked, this, [this, k] {
      editorProp1_.Caret().SelDragMode = static_cast<TDragMode>(k);
      CaretToSample();
    });
  auto* cursors = new QGroupBox(" Cursors ");
  auto* cl = new QFormLayout(cursors);
  const char* const cursorNames[] = {"DefaultCursor", "DragSelCursor", "DragSelCopyCursor",
                                     "InSelCursor",   "LeftMarginCursor", "TopMarginCursor"};
  for (int k = 0; k < 6; ++k) {
    auto* combo = new QComboBox;
    combo->setObjectName(QString("cmb") + cursorNames[k]);
    // The tag, 1 to 6, says which cursor field in the handler's table this combo sets.
    combo->setProperty("tag", k + 1);
    cl->addRow(cursorNames[k], combo);
    cmbCursors_.push_back(combo);
    // Only a choice made by the user fires activated. A name that IdentToCursor cannot read is
    // ignored, and any other changes one cursor field and then copies all six cursors to the
    // selection sample.
    connect(combo, &QComboBox::activated, this, [this, combo] {
      TCursor cursor = crDefault;
      if (!IdentToCursor(S(combo->currentText()), cursor)) return;
      TEditorCursors& c = editorProp1_.Caret().Cursors();
      TCursor* fields[] = {&c.DefaultCursor, &c.DragSelCursor, &c.DragSelCopyCursor,
                           &c.InSelCursor,   &c.LeftMarginCursor, &c.TopMarginCursor};
      const int tag = combo->property("tag").toInt();
      if (tag >= 1 && tag <= 6) *fields[tag - 1] = cursor;
      selSample_->editor->Caret().SetCursors(c);
    });
  }
  grid->addWidget(cursors, 2, 1);
  grid->addWidget(selSample_->widget, 3, 0, 1, 2);
  pages_->addTab(page, kPageNames[pgCaret]);
}

// Builds the colour page: the list of colour targets, a colour grid driven by viewManager_, the
// change-all buttons, the mark boxes, the view options and hit-style radios, and the colour
// sample.
void TFormViewEditor::BuildViewPage() {
  auto* page = new QWidget;
  page->setObjectName("pageView");
  auto* grid = new QGridLayout(page);
  lstColor_ = new QListWidget;
  lstColor_->setObjectName("lstColor");
  for (const char* n : kColorNames) lstColor_->addItem(n);
  lstColor_->setMaximumWidth(130);
  grid->addWidget(lstColor_, 0, 0, 2, 1);
  ColorControls c = MakeColorControls(true, "view");
  viewGrid_ = c.grid;
  grid->addWidget(c.box, 0, 1);
  // This manager gets the style boxes too, so a selected token colour's Bold, Underline and Italic
  // can be edited.
  viewManager_ = std::make_unique<TEditorColorManager>(c.grid, c.italic, c.underline, c.bold, c.fg, c.bg, c.none);
  auto* same = new QVBoxLayout;
  for (const char* n : {"SameBkColor", "SameColor", "SameStyle"}) {
    auto* b = new QPushButton(n);
    b->setObjectName(QString("view") + n);
    same->addWidget(b);
    // ChangeAll reads 1 as background colour, 2 as text colour and 4 as style.
    const int which = std::string_view(n) == "SameBkColor" ? 1 : std::string_view(n) == "SameColor" ? 2 : 4;
    connect(b, &QPushButton::clicked, this, [this, which] { ChangeAll(which, false); });
  }
  same->addStretch();
  grid->addLayout(same, 0, 2);
  auto* marks = new QGroupBox(" TEditorMarks ");
  auto* ml = new QVBoxLayout(marks);
  // Each entry pairs a caption with the TEditorMarks accessor for that mark, so the click handler
  // and FillControls reach the same mark.
  const std::pair<const char*, TEditorMark& (TEditorMarks::*)() const> markFields[] = {
      {"RetMark", &TEditorMarks::RetMark},   {"EofMark", &TEditorMarks::EofMark},
      {"WrapMark", &TEditorMarks::WrapMark}, {"HideMark", &TEditorMarks::HideMark},
      {"UnderLine", &TEditorMarks::Underline}};
  for (const auto& [name, field] : markFields) {
    QCheckBox* box = Check(name, QString("chkMark") + name);
    ml->addWidget(box);
    markBoxes_.emplace_back(box, field);
    const bool underline = std::string_view(name) == "UnderLine";
    connect(box, &QCheckBox::clicked, this, [this, field, underline](bool on) {
      (editorProp1_.Marks().*field)().SetVisible(on);
      // Turning the underline mark on also gives it a margin of 1, and turning it off sets the
      // margin to 0.
      if (underline) editorProp1_.Margin().SetUnderlineMargin(on ? 1 : 0);
    });
  }
  grid->addWidget(marks, 0, 3);
  auto* view = new QGroupBox(" TEditorViewInfo ");
  auto* vl = new QFormLayout(view);
  chkMail_ = Check("Mail");
  chkUrl_ = Check("Url");
  chkControlCode_ = Check("ControlCode(#)", "chkControlCode");
  vl->addRow(chkMail_);
  vl->addRow(chkUrl_);
  vl->addRow(chkControlCode_);
  edtHexPrefix_ = new QLineEdit;
  edtHexPrefix_->setObjectName("edtHexPrefix");
  edtQuotation_ = new QLineEdit;
  edtQuotation_->setObjectName("edtQuotation");
  edtCommenter_ = new QLineEdit;
  edtCommenter_->setObjectName("edtCommenter");
  vl->addRow("HexPrefix", edtHexPrefix_);
  vl->addRow("Quotation", edtQuotation_);
  vl->addRow("Commenter", edtCommenter_);
  grid->addWidget(view, 1, 1, 1, 2);
  grid->addWidget(Radios(" TEditorHitStyle ", {"hsSelect", "hsDraw", "hsCaret"}, rdoHitStyle_, "rdoHitStyle"), 1, 3);
  grid->addWidget(colorSample_->widget, 2, 0, 1, 4);
  pages_->addTab(page, kPageNames[pgView]);

  connect(lstColor_, &QListWidget::currentRowChanged, this, [this] { ColorListClick(); });
  connect(chkMail_, &QCheckBox::clicked, this, [this](bool on) { editorProp1_.View().SetMail(on); });
  connect(chkUrl_, &QCheckBox::clicked, this, [this](bool on) { editorProp1_.View().SetUrl(on); });
  connect(chkControlCode_, &QCheckBox::clicked, this, [this](bool on) { editorProp1_.View().SetControlCode(on); });
  // The sample lines are rebuilt from the edit boxes, which already hold t, before the view
  // changes; the view change then makes the samples redraw with the new text.
  connect(edtHexPrefix_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (filling_) return;
    SetSampleLines();
    editorProp1_.View().SetHexPrefix(S(t));
  });
  connect(edtQuotation_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (filling_) return;
    // One character only.
    if (t.size() > 1) {
      edtQuotation_->setText(t.left(1));
      return;
    }
    SetSampleLines();
    editorProp1_.View().SetQuotation(S(t));
  });
  connect(edtCommenter_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (filling_) return;
    SetSampleLines();
    editorProp1_.View().SetCommenter(S(t));
  });
  for (size_t k = 0; k < rdoHitStyle_.size(); ++k)
    connect(rdoHitStyle_[k], &QRadioButton::clicked, this,
            [this, k] { editorProp1_.SetHitStyle(static_cast<TEditorHitStyle>(k)); });
}

// Builds the ruler page: a list choosing the ruler, ruler mark or left-bar colour for the ruler
// grid, and groups for the ruler, margins, left bar and image bar, each wired to editorProp1_.
void TFormViewEditor::BuildRulerPage() {
  auto* page = new QWidget;
  page->setObjectName("pageRuler");
  auto* grid = new QGridLayout(page);
  lstRuler_ = new QListWidget;
  lstRuler_->setObjectName("lstRuler");
  for (const char* n : {"Ruler", "Ruler.MarkColor", "Leftbar"}) lstRuler_->addItem(n);
  lstRuler_->setMaximumHeight(80);
  grid->addWidget(lstRuler_, 0, 0);
  ColorControls c = MakeColorControls(false, "ruler");
  rulerGrid_ = c.grid;
  grid->addWidget(c.box, 1, 0, 2, 1);
  // The ruler, mark and left-bar colours have no font styles, so this manager gets no style boxes.
  rulerManager_ = std::make_unique<TEditorColorManager>(c.grid, nullptr, nullptr, nullptr, c.fg, c.bg, c.none);
  connect(lstRuler_, &QListWidget::currentRowChanged, this, [this] { RulerListClick(); });

  auto* ruler = new QGroupBox(" TEditorRuler ");
  auto* rl = new QVBoxLayout(ruler);
  chkRulerVisible_ = Check("Visible", "chkRulerVisible");
  chkRulerEdge_ = Check("Edge", "chkRulerEdge");
  rl->addWidget(chkRulerVisible_);
  rl->addWidget(chkRulerEdge_);
  rl->addWidget(Radios(" GaugeRange ", {"10", "8"}, rdoGauge_, "rdoGauge"));
  grid->addWidget(ruler, 0, 1, 2, 1);
  connect(chkRulerVisible_, &QCheckBox::clicked, this, [this](bool on) { editorProp1_.Ruler().SetVisible(on); });
  connect(chkRulerEdge_, &QCheckBox::clicked, this, [this](bool on) { editorProp1_.Ruler().SetEdge(on); });
  for (size_t k = 0; k < rdoGauge_.size(); ++k)
    connect(rdoGauge_[k], &QRadioButton::clicked, this,
            [this, k] { editorProp1_.Ruler().SetGaugeRange(10 - 2 * static_cast<int>(k)); });

  auto* margin = new QGroupBox(" TEditorMargin ");
  auto* mf = new QFormLayout(margin);
  spnMarginTop_ = Spin(0, 100, "spnMarginTop");
  spnMarginLeft_ = Spin(0, 100, "spnMarginLeft");
  spnMarginLine_ = Spin(0, 100, "spnMarginLine");
  spnMarginCharacter_ = Spin(0, 100, "spnMarginCharacter");
  mf->addRow("Top", spnMarginTop_);
  mf->addRow("Left", spnMarginLeft_);
  mf->addRow("Line", spnMarginLine_);
  mf->addRow("Character", spnMarginCharacter_);
  grid->addWidget(margin, 2, 1);
  // set is a pointer to a TEditorMargin setter, so one lambda wires all four margin spins, each
  // ignored while filling_ is set.
  auto marginSpin = [this](QSpinBox* s, void (TEditorMargin::*set)(int)) {
    connect(s, &QSpinBox::valueChanged, this, [this, set](int v) {
      if (!filling_) (editorProp1_.Margin().*set)(v);
    });
  };
  marginSpin(spnMarginTop_, &TEditorMargin::SetTop);
  marginSpin(spnMarginLeft_, &TEditorMargin::SetLeft);
  marginSpin(spnMarginLine_, &TEditorMargin::SetLine);
  marginSpin(spnMarginCharacter_, &TEditorMargin::SetCharacter);

  auto* leftbar = new QGroupBox(" TEditorLeftbar ");
  auto* ll = new QFormLayout(leftbar);
  chkLeftbarVisible_ = Check("Visible", "chkLeftbarVisible");
  chkLeftbarEdge_ = Check("Edge", "chkLeftbarEdge");
  chkShowNumber_ = Check("ShowNumber");
  chkZeroBase_ = Check("ZeroBase");
  chkZeroLead_ = Check("ZeroLead");
  for (QCheckBox* b : {chkLeftbarVisible_, chkLeftbarEdge_, chkShowNumber_, chkZeroBase_, chkZeroLead_}) ll->addRow(b);
  ll->addRow(Radios("ShowNumberMode", {"nmRow", "nmLine"}, rdoShowNumberMode_, "rdoShowNumberMode"));
  spnLeftbarColumn_ = Spin(1, 8, "spnLeftbarColumn");
  spnLeftbarLeftMargin_ = Spin(0, 100, "spnLeftbarLeftMargin");
  spnLeftbarRightMargin_ = Spin(0, 100, "spnLeftbarRightMargin");
  ll->addRow("Column", spnLeftbarColumn_);
  ll->addRow("LeftMargin", spnLeftbarLeftMargin_);
  ll->addRow("RightMargin", spnLeftbarRightMargin_);
  grid->addWidget(leftbar, 0, 2, 3, 1);
  // Wires a check box to a boolean TEditorLeftbar setter; the next two lambdas do the same for
  // integer left-bar and image-bar setters.
  auto leftbarBox = [this](QCheckBox* b, void (TEditorLeftbar::*set)(bool)) {
    connect(b, &QCheckBox::clicked, this, [this, set](bool on) { (editorProp1_.Leftbar().*set)(on); });
  };
  leftbarBox(chkLeftbarVisible_, &TEditorLeftbar::SetVisible);
  leftbarBox(chkLeftbarEdge_, &TEditorLeftbar::SetEdge);
  leftbarBox(chkShowNumber_, &TEditorLeftbar::SetShowNumber);
  leftbarBox(chkZeroBase_, &TEditorLeftbar::SetZeroBase);
  leftbarBox(chkZeroLead_, &TEditorLeftbar::SetZeroLead);
  for (size_t k = 0; k < rdoShowNumberMode_.size(); ++k)
    connect(rdoShowNumberMode_[k], &QRadioButton::clicked, this,
            [this, k] { editorProp1_.Leftbar().SetShowNumberMode(static_cast<TEditorShowNumberMode>(k)); });
  auto leftbarSpin = [this](QSpinBox* s, void (TEditorLeftbar::*set)(int)) {
    connect(s, &QSpinBox::valueChanged, this, [this, set](int v) {
      if (!filling_) (editorProp1_.Leftbar().*set)(v);
    });
  };
  leftbarSpin(spnLeftbarColumn_, &TEditorLeftbar::SetColumn);
  leftbarSpin(spnLeftbarLeftMargin_, &TEditorLeftbar::SetLeftMargin);
  leftbarSpin(spnLeftbarRightMargin_, &TEditorLeftbar::SetRightMargin);

  auto* imagebar = new QGroupBox(" TEditorImagebar ");
  auto* il = new QFormLayout(imagebar);
  chkImagebarVisible_ = Check("Visible", "chkImagebarVisible");
  il->addRow(chkImagebarVisible_);
  spnDigitWidth_ = Spin(0, 100, "spnDigitWidth");
  spnMarkWidth_ = Spin(0, 100, "spnMarkWidth");
  spnImagebarLeftMargin_ = Spin(0, 100, "spnImagebarLeftMargin");
  spnImagebarRightMargin_ = Spin(0, 100, "spnImagebarRightMargin");
  il->addRow("DigitWidth", spnDigitWidth_);
  il->addRow("MarkWidth", spnMarkWidth_);
  il->addRow("LeftMargin", spnImagebarLeftMargin_);
  il->addRow("RightMargin", spnImagebarRightMargin_);
  grid->addWidget(imagebar, 0, 3, 3, 1);
  connect(chkImagebarVisible_, &QCheckBox::clicked, this, [this](bool on) { editorProp1_.Imagebar().SetVisible(on); });
  auto imagebarSpin = [this](QSpinBox* s, void (TEditorImagebar::*set)(int)) {
    connect(s, &QSpinBox::valueChanged, this, [this, set](int v) {
      if (!filling_) (editorProp1_.Imagebar().*set)(v);
    });
  };
  imagebarSpin(spnDigitWidth_, &TEditorImagebar::SetDigitWidth);
  imagebarSpin(spnMarkWidth_, &TEditorImagebar::SetMarkWidth);
  imagebarSpin(spnImagebarLeftMargin_, &TEditorImagebar::SetLeftMargin);
  imagebarSpin(spnImagebarRightMargin_, &TEditorImagebar::SetRightMargin);
  grid->addWidget(rulerSample_->widget, 3, 0, 1, 4);
  pages_->addTab(page, kPageNames[pgRuler]);
}

// Builds the bracket page: the pair list, the edit boxes for each side, New, Remove and Update, a
// colour grid for the selected pair's colour, the change-all buttons and the bracket sample.
void TFormViewEditor::BuildBracketsPage() {
  auto* page = new QWidget;
  page->setObjectName("pageBrackets");
  auto* grid = new QGridLayout(page);
  lstBrackets_ = new QListWidget;
  lstBrackets_->setObjectName("lstBrackets");
  grid->addWidget(lstBrackets_, 0, 0, 3, 1);
  auto* edits = new QFormLayout;
  edtLeftBracket_ = new QLineEdit;
  edtLeftBracket_->setObjectName("edtLeftBracket");
  edtRightBracket_ = new QLineEdit;
  edtRightBracket_->setObjectName("edtRightBracket");
  edits->addRow("LeftBracket", edtLeftBracket_);
  edits->addRow("RightBracket", edtRightBracket_);
  btnNew_ = new QPushButton("New");
  btnNew_->setObjectName("btnNew");
  btnRemove_ = new QPushButton("Remove");
  btnRemove_->setObjectName("btnRemove");
  btnUpdate_ = new QPushButton("Update");
  btnUpdate_->setObjectName("btnUpdate");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {btnNew_, btnRemove_, btnUpdate_}) buttons->addWidget(b);
  edits->addRow(buttons);
  grid->addLayout(edits, 0, 1);
  ColorControls c = MakeColorControls(true, "bracket");
  bracketGrid_ = c.grid;
  grid->addWidget(c.box, 1, 1);
  bracketManager_ = std::make_unique<TEditorColorManager>(c.grid, c.italic, c.underline, c.bold, c.fg, c.bg, c.none);
  auto* same = new QVBoxLayout;
  for (const char* n : {"SameBkColor", "SameColor", "SameStyle"}) {
    auto* b = new QPushButton(n);
    b->setObjectName(QString("bracket") + n);
    same->addWidget(b);
    // Kept so ViewChanged can disable these buttons while there are no brackets.
    bracketSameButtons_.push_back(b);
    const int which = std::string_view(n) == "SameBkColor" ? 1 : std::string_view(n) == "SameColor" ? 2 : 4;
    connect(b, &QPushButton::clicked, this, [this, which] { ChangeAll(which, true); });
  }
  same->addStretch();
  grid->addLayout(same, 1, 2);
  grid->addWidget(bracketSample_->widget, 3, 0, 1, 3);
  pages_->addTab(page, kPageNames[pgBrackets]);

  connect(lstBrackets_, &QListWidget::currentRowChanged, this, [this] { BracketListClick(); });
  // Update is enabled only while the two sides are non-empty and different, the same test Update
  // itself applies.
  connect(edtLeftBracket_, &QLineEdit::textChanged, this, [this] { UpdateBracketButtons(); });
  connect(edtRightBracket_, &QLineEdit::textChanged, this, [this] { UpdateBracketButtons(); });
  // If Add throws, the error is shown and nothing is selected; otherwise the new last pair is
  // selected and loaded into the edits and the colour grid.
  connect(btnNew_, &QPushButton::clicked, this, [this] {
    TEditorBracketCollection& b = editorProp1_.View().Brackets();
    try {
      b.Add();
    } catch (const EEditorError& e) {
      Fail(Q(e.what()));
      return;
    }
    lstBrackets_->setCurrentRow(b.Count() - 1);
    BracketListClick();
  });
  // After a delete, the same row stays selected, or the last row if the deleted one was last:
  // deleting row 2 of 3 selects row 1. With none left, the edits, Remove and the colour grid are
  // cleared.
  connect(btnRemove_, &QPushButton::clicked, this, [this] {
    TEditorBracketCollection& b = editorProp1_.View().Brackets();
    const int i = lstBrackets_->currentRow();
    if (i < 0 || i >= b.Count()) return;
    b.Delete(i);
    if (b.Count() > 0) {
      lstBrackets_->setCurrentRow(std::min(i, b.Count() - 1));
      BracketListClick();
    } else {
      edtLeftBracket_->clear();
      edtRightBracket_->clear();
      edtLeftBracket_->setEnabled(false);
      edtRightBracket_->setEnabled(false);
      btnRemove_->setEnabled(false);
      bracketManager_->SetFountainColor(nullptr);
    }
  });
  // Sets both sides of the selected pair between BeginUpdate and EndUpdate of the view, so the
  // pair changes as a unit. An empty or equal pair is refused with kBracketError.
  connect(btnUpdate_, &QPushButton::clicked, this, [this] {
    TEditorBracketCollection& b = editorProp1_.View().Brackets();
    const int i = lstBrackets_->currentRow();
    if (i < 0 || i >= b.Count()) return;
    const QString l = edtLeftBracket_->text(), r = edtRightBracket_->text();
    if (l.isEmpty() || r.isEmpty() || l == r) {
      Fail(Q(kBracketError));
      return;
    }
    TEditorViewInfo& view = editorProp1_.View();
    view.BeginUpdate();
    b.Item(i).SetLeftBracket(S(l));
    b.Item(i).SetRightBracket(S(r));
    view.EndUpdate();
  });
}

// The reserved-word page is a free-text editor with Load and Save; its lines are copied into the
// set only by Confirm.
void TFormViewEditor::BuildReservePage() {
  auto* page = new QWidget;
  page->setObjectName("pageReserve");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(reserveEditor_->widget, 1);
  auto* buttons = new QHBoxLayout;
  auto* load = new QPushButton("Load");
  load->setObjectName("btnLoad");
  auto* save = new QPushButton("Save");
  save->setObjectName("btnSave");
  buttons->addWidget(load);
  buttons->addWidget(save);
  buttons->addStretch();
  layout->addLayout(buttons);
  pages_->addTab(page, kPageNames[pgReserve]);
  // Asks for a file through the chooseFile hook when set, and otherwise through a standard dialog.
  // An empty name means the user cancelled.
  auto choose = [this](bool saving) {
    if (Hooks().chooseFile) return Hooks().chooseFile(this, saving);
    return saving ? QFileDialog::getSaveFileName(this) : QFileDialog::getOpenFileName(this);
  };
  connect(load, &QPushButton::clicked, this, [this, choose] {
    const QString file = choose(false);
    if (file.isEmpty()) return;
    try {
      reserveEditor_->editor->Lines().LoadFromFile(S(file));
    } catch (const EEditorError& e) {
      Fail(Q(e.what()));
    }
  });
  // Saves the editor's text byte for byte. A failure to open or to write is reported with QFile's
  // error text.
  connect(save, &QPushButton::clicked, this, [this, choose] {
    const QString file = choose(true);
    if (file.isEmpty()) return;
    QFile out(file);
    const std::string text = reserveEditor_->editor->GetText();
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), static_cast<qint64>(text.size())) < 0)
      Fail(out.errorString());
  });
}

// Builds the word-wrap page: the wrap switch, four wrap flags, three character-set edits each with
// a Default button, and the wrap width.
void TFormViewEditor::BuildWrapPage() {
  auto* page = new QWidget;
  page->setObjectName("pageWrap");
  auto* layout = new QVBoxLayout(page);
  chkWordWrap_ = Check("WordWrap");
  layout->addWidget(chkWordWrap_);
  connect(chkWordWrap_, &QCheckBox::clicked, this, [this](bool on) { editorProp1_.SetWordWrap(on); });
  auto* box = new QGroupBox(" TEditorWrapOption ");
  auto* form = new QGridLayout(box);
  chkFollowPunctuation_ = Check("FollowPunctuation");
  chkFollowRetMark_ = Check("FollowRetMark");
  chkLeading_ = Check("Leading");
  chkWordBreak_ = Check("WordBreak");
  form->addWidget(chkFollowPunctuation_, 0, 0);
  form->addWidget(chkFollowRetMark_, 0, 1);
  form->addWidget(chkLeading_, 1, 0);
  form->addWidget(chkWordBreak_, 1, 1);
  auto wrapBox = [this](QCheckBox* b, void (TEditorWrapOption::*set)(bool)) {
    connect(b, &QCheckBox::clicked, this, [this, set](bool on) { (editorProp1_.WrapOption().*set)(on); });
  };
  wrapBox(chkFollowPunctuation_, &TEditorWrapOption::SetFollowPunctuation);
  wrapBox(chkFollowRetMark_, &TEditorWrapOption::SetFollowRetMark);
  wrapBox(chkLeading_, &TEditorWrapOption::SetLeading);
  wrapBox(chkWordBreak_, &TEditorWrapOption::SetWordBreak);
  // Each row ties an edit box member, its setter and its default-text function, so one loop builds
  // and wires all three.
  const struct {
    const char* name;
    QLineEdit** edit;
    void (TEditorWrapOption::*set)(std::string_view);
    const std::string& (*defaults)();
  } edits[] = {
      {"FollowStr", &edtFollowStr_, &TEditorWrapOption::SetFollowStr, &TEditorWrapOption::DefaultFollowStr},
      {"LeadStr", &edtLeadStr_, &TEditorWrapOption::SetLeadStr, &TEditorWrapOption::DefaultLeadStr},
      {"PunctuationStr", &edtPunctuationStr_, &TEditorWrapOption::SetPunctuationStr,
       &TEditorWrapOption::DefaultPunctuationStr},
  };
  int row = 2;
  for (const auto& e : edits) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString("edt") + e.name);
    *e.edit = edit;
    auto* def = new QPushButton("Default");
    def->setObjectName(QString("btnDefault") + e.name);
    form->addWidget(new QLabel(e.name), row, 0);
    form->addWidget(edit, row, 1);
    form->addWidget(def, row, 2);
    ++row;
    const auto set = e.set;
    connect(edit, &QLineEdit::textChanged, this, [this, set](const QString& t) {
      if (!filling_) (editorProp1_.WrapOption().*set)(S(t));
    });
    const auto defaults = e.defaults;
    // Default only puts the default text in the box; the box's textChanged handler then stores it
    // in the set.
    connect(def, &QPushButton::clicked, this, [edit, defaults] { edit->setText(Q(defaults())); });
  }
  spnWrapByte_ = Spin(20, 250, "spnWrapByte");
  form->addWidget(new QLabel("WrapByte"), row, 0);
  form->addWidget(spnWrapByte_, row, 1);
  connect(spnWrapByte_, &QSpinBox::valueChanged, this, [this](int v) {
    // The clamp matches the spin box's 20 to 250 range, so a value outside it never reaches the
    // set.
    if (!filling_) editorProp1_.WrapOption().SetWrapByte(std::clamp(v, 20, 250));
  });
  layout->addWidget(box);
  layout->addStretch();
  pages_->addTab(page, kPageNames[pgWrap]);
}

// --- Running ---------------------------------------------------------------------------------

bool TFormViewEditor::Execute(TEditorProp& prop, const TPersistent* pageHint, bool showFileExt) {
  // The dialog lives on the stack, parented to the active window, and runs modally; the
  // file-extension group is hidden unless asked for.
  TFormViewEditor dialog(QApplication::activeWindow());
  dialog.SetFileExtVisible(showFileExt);
  return dialog.EditProp(&prop, pageHint);
}

void TFormViewEditor::SetFileExtVisible(bool visible) { fileExtGroup_->setVisible(visible); }

bool TFormViewEditor::EditProp(TEditorProp* prop, const TPersistent* pageHint) {
  // A null set returns false without showing the dialog.
  if (!prop) return false;
  Prepare(*prop, pageHint);
  return exec() == QDialog::Accepted;
}

// Loads the caller's set into the dialog and sets up every sample. Controls are filled before the
// callbacks are attached, and the colour objects are created before the list handlers that use
// them run.
void TFormViewEditor::Prepare(TEditorProp& prop, const TPersistent* pageHint) {
  callerProp_ = &prop;
  pageHint_ = pageHint;
  // The dialog works on a copy, so Cancel leaves the caller's set untouched; only Confirm assigns
  // back.
  editorProp1_.Assign(prop);
  FillControls();
  for (Sample* s : {fontSample_, selSample_, colorSample_, rulerSample_, bracketSample_})
    editorProp1_.AssignTo(*s->editor);
  // The ruler sample always wraps at 20 columns, whatever the set holds, so wrap marks and a
  // wrapped hit show.
  rulerSample_->editor->WrapOption().SetWrapByte(20);
  rulerSample_->editor->SetWordWrap(true);
  reserveEditor_->editor->SetLinesText(JoinLines(editorProp1_.ReserveWordList()));
  reserveEditor_->editor->SetRowCol(0, 0);
  fileExtEditor_->editor->SetLinesText(JoinLines(editorProp1_.FileExtList()));
  // Attached only after FillControls and the sample assignment, so setting up the dialog does not
  // fire them. From here on every change to the set reaches the samples.
  HookProp();
  TEditor& ruler = *rulerSample_->editor;
  // Fixed row marks, so the image bar on the ruler sample has something to show.
  ruler.PutRowMark(1, 0);
  ruler.PutRowMark(3, 3);
  ruler.PutRowMark(4, 4);
  ruler.PutRowMark(4, 15);
  ruler.PutRowMark(6, 12);

  // What the form does when it is shown.
  SetSampleLines();
  fontSample_->editor->SetLinesText(
      "abcdefghijklmnopqrstuvwxyz\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ\r\nいろはにほへとちりぬるをよ\r\n"
      "イロハニホヘトチルヌルヲヨ");
  fontSample_->editor->SetRowCol(0, 0);
  // Must run before the list clicks below: row 0 of the colour list and every row of the ruler
  // list bind to these objects.
  CreateColorObjects();
  FillFontList();
  SelectFontName();
  const int size = FontSize();
  filling_ = true;
  // Sizes outside the list's 8 to 50 select the first row and set the font to 8.
  const auto found = lstSize_->findItems(QString::number(size), Qt::MatchExactly);
  filling_ = false;
  if (found.isEmpty()) {
    lstSize_->setCurrentRow(0);
    SetFontSize(8);
  } else {
    lstSize_->setCurrentItem(found.front());
    lstSize_->scrollToItem(found.front());
  }
  // The edit box is written under filling_, so its handler does not store the size a second time.
  filling_ = true;
  edtSize_->setText(QString::number(FontSize()));
  filling_ = false;
  lstColor_->setCurrentRow(0);
  ColorListClick();
  // The first bracket is selected when there is one; otherwise -1 leaves the edits disabled.
  lstBrackets_->setCurrentRow(editorProp1_.View().Brackets().Count() > 0 ? 0 : -1);
  BracketListClick();
  lstRuler_->setCurrentRow(0);
  RulerListClick();
  std::vector<std::string> cursorNames;
  // Collects, in numeric order, the name of each cursor number from -22 to 2 that CursorToIdent
  // knows, with repeated names kept once. Every combo offers this same list.
  for (int n = -22; n <= 2; ++n) {
    std::string ident;
    if (CursorToIdent(static_cast<TCursor>(n), ident) &&
        std::find(cursorNames.begin(), cursorNames.end(), ident) == cursorNames.end())
      cursorNames.push_back(ident);
  }
  const TEditorCursors& cur = editorProp1_.Caret().Cursors();
  const TCursor current[] = {cur.DefaultCursor, cur.DragSelCursor, cur.DragSelCopyCursor,
                             cur.InSelCursor,   cur.LeftMarginCursor, cur.TopMarginCursor};
  for (size_t k = 0; k < cmbCursors_.size(); ++k) {
    QComboBox* combo = cmbCursors_[k];
    combo->clear();
    for (const std::string& n : cursorNames) combo->addItem(Q(n));
    std::string ident;
    // A cursor without a name leaves the combo on its first entry.
    if (CursorToIdent(current[k], ident)) combo->setCurrentText(Q(ident));
  }
  CaretToSample();
  selSample_->editor->SetLinesText("  選択領域のマウス\r\nドラッグ\r\nDrag&Drop");
  // Selects 22 characters from offset 12 of the selection sample's text.
  selSample_->editor->SetSelStart(12);
  selSample_->editor->SetSelLength(22);
  ShowPageOf(pageHint);
  // Every sample widget is a TEditorWidget, which is a QAbstractScrollArea, so the cast reaches
  // its viewport to repaint it.
  for (const auto& sample : samples_) static_cast<QAbstractScrollArea*>(sample->widget)->viewport()->update();
}

void TFormViewEditor::FillControls() {
  // While filling_ is set, handlers that check it do not write control values back into the set.
  // Handlers on clicked or activated signals do not fire for programmatic changes either.
  filling_ = true;
  const TEditorProp& p = editorProp1_;
  CheckIndex(rdoScrollBars_, p.ScrollBars());
  chkInitBracketsFull_->setChecked(p.Speed().InitBracketsFull);
  spnCaretVerticalAc_->setValue(p.Speed().CaretVerticalAc);
  spnPageVerticalRange_->setValue(p.Speed().PageVerticalRange);
  spnPageVerticalRangeAc_->setValue(p.Speed().PageVerticalRangeAc);
  // Each caret box is set from the same member pointer its click handler writes.
  for (auto& [box, field] : caretBoxes_) box->setChecked(p.Caret().*field);
  spnTabSpaceCount_->setValue(p.Caret().TabSpaceCount());
  CheckIndex(rdoCaretStyle_, p.Caret().Style());
  CheckIndex(rdoSelDragMode_, p.Caret().SelDragMode);
  for (auto& [box, field] : markBoxes_) box->setChecked((p.Marks().*field)().Visible());
  chkMail_->setChecked(p.View().Mail());
  chkUrl_->setChecked(p.View().Url());
  chkControlCode_->setChecked(p.View().ControlCode());
  edtHexPrefix_->setText(Q(p.View().HexPrefix()));
  edtQuotation_->setText(Q(p.View().Quotation()));
  edtCommenter_->setText(Q(p.View().Commenter()));
  CheckIndex(rdoHitStyle_, p.HitStyle());
  chkRulerVisible_->setChecked(p.Ruler().Visible());
  chkRulerEdge_->setChecked(p.Ruler().Edge());
  // Range 10 picks button 0 ("10") and range 8 picks button 1 ("8"). Any multiple of 10 maps to
  // button 0; any other range maps to button 1.
  CheckIndex(rdoGauge_, std::min(1, p.Ruler().GaugeRange() % 10));
  spnMarginTop_->setValue(p.Margin().Top());
  spnMarginLeft_->setValue(p.Margin().Left());
  spnMarginLine_->setValue(p.Margin().Line());
  spnMarginCharacter_->setValue(p.Margin().Character());
  chkLeftbarVisible_->setChecked(p.Leftbar().Visible());
  chkLeftbarEdge_->setChecked(p.Leftbar().Edge());
  chkShowNumber_->setChecked(p.Leftbar().ShowNumber());
  chkZeroBase_->setChecked(p.Leftbar().ZeroBase());
  chkZeroLead_->setChecked(p.Leftbar().ZeroLead());
  CheckIndex(rdoShowNumberMode_, p.Leftbar().ShowNumberMode());
  spnLeftbarColumn_->setValue(p.Leftbar().Column());
  spnLeftbarLeftMargin_->setValue(p.Leftbar().LeftMargin());
  spnLeftbarRightMargin_->setValue(p.Leftbar().RightMargin());
  chkImagebarVisible_->setChecked(p.Imagebar().Visible());
  spnDigitWidth_->setValue(p.Imagebar().DigitWidth());
  spnMarkWidth_->setValue(p.Imagebar().MarkWidth());
  spnImagebarLeftMargin_->setValue(p.Imagebar().LeftMargin());
  spnImagebarRightMargin_->setValue(p.Imagebar().RightMargin());
  chkWordWrap_->setChecked(p.WordWrap());
  chkFollowPunctuation_->setChecked(p.WrapOption().FollowPunctuation());
  chkFollowRetMark_->setChecked(p.WrapOption().FollowRetMark());
  chkLeading_->setChecked(p.WrapOption().Leading());
  chkWordBreak_->setChecked(p.WrapOption().WordBreak());
  edtFollowStr_->setText(Q(p.WrapOption().FollowStr()));
  edtLeadStr_->setText(Q(p.WrapOption().LeadStr()));
  edtPunctuationStr_->setText(Q(p.WrapOption().PunctuationStr()));
  spnWrapByte_->setValue(p.WrapOption().WrapByte());
  filling_ = false;
  // Run after filling_ is cleared, so the bracket list and the samples reflect the view just
  // loaded.
  ViewChanged();
}

// Routes each change of the working set to the samples: colour and font to ColorFontChanged, hit
// style to the colour and ruler samples, and scroll bars to the font sample. The bars, margins,
// marks and ruler go to OptionChanged, and the view to ViewChanged.
void TFormViewEditor::HookProp() {
  editorProp1_.OnColorChange = [this](TEditorProp*) { ColorFontChanged(); };
  editorProp1_.Font().OnChange = [this](TPersistent*) { ColorFontChanged(); };
  editorProp1_.OnHitStyleChange = [this](TEditorProp*) {
    for (Sample* s : {colorSample_, rulerSample_}) {
      s->editor->SetHitStyle(editorProp1_.HitStyle());
      s->widget->update();
    }
  };
  editorProp1_.OnScrollBarsChange = [this](TEditorProp*) {
    fontSample_->editor->SetScrollBars(editorProp1_.ScrollBars());
  };
  for (TNotifyPersistent* o : std::initializer_list<TNotifyPersistent*>{
           &editorProp1_.Imagebar(), &editorProp1_.Leftbar(), &editorProp1_.Margin(), &editorProp1_.Marks(),
           &editorProp1_.Ruler()})
    o->OnChange = [this](TPersistent* sender) { OptionChanged(sender); };
  editorProp1_.View().OnChange = [this](TPersistent*) { ViewChanged(); };
}

// Builds proxy colour objects for values that are not held as colour objects in the set. Each one
// starts from the set, and each OnChange copies its colours back. The editor colour's BkColor,
// Color and Style stand for the editor background and the font colour and style.
void TFormViewEditor::CreateColorObjects() {
  auto fountain = [](TColor bk, TColor fg, TFontStyles style) {
    auto c = std::make_unique<TFountainColor>();
    c->SetBkColor(bk);
    c->SetColor(fg);
    c->SetStyle(style);
    return c;
  };
  TEditorProp& p = editorProp1_;
  editorColor_ = fountain(p.Color(), p.Font().Color(), p.Font().Style());
  editorColor_->OnChange = [this](TPersistent*) {
    editorProp1_.SetColor(editorColor_->BkColor());
    editorProp1_.Font().SetColor(editorColor_->Color());
    editorProp1_.Font().SetStyle(editorColor_->Style());
  };
  // The ruler and left-bar proxies start with style 0, since those parts have no font style.
  rulerColor_ = fountain(p.Ruler().BkColor(), p.Ruler().Color(), 0);
  rulerColor_->OnChange = [this](TPersistent*) {
    editorProp1_.Ruler().SetBkColor(rulerColor_->BkColor());
    editorProp1_.Ruler().SetColor(rulerColor_->Color());
  };
  rulerMarkColor_ = std::make_unique<TEditorMark>();
  rulerMarkColor_->SetColor(p.Ruler().MarkColor());
  rulerMarkColor_->OnChange = [this](TPersistent*) { editorProp1_.Ruler().SetMarkColor(rulerMarkColor_->Color()); };
  leftbarColor_ = fountain(p.Leftbar().BkColor(), p.Leftbar().Color(), 0);
  leftbarColor_->OnChange = [this](TPersistent*) {
    editorProp1_.Leftbar().SetBkColor(leftbarColor_->BkColor());
    editorProp1_.Leftbar().SetColor(leftbarColor_->Color());
  };
}

// The list is rebuilt under filling_. Face names starting with '@' are skipped, and proportional
// faces are kept only when Variable Pitch is checked.
void TFormViewEditor::FillFontList() {
  filling_ = true;
  lstFont_->clear();
  for (const QString& family : QFontDatabase::families()) {
    if (family.startsWith('@')) continue;
    if (!variablePitch_ && !QFontDatabase::isFixedPitch(family)) continue;
    lstFont_->addItem(family);
  }
  filling_ = false;
}

void TFormViewEditor::SelectFontName() {
  const QString name = Q(editorProp1_.Font().Name());
  const auto found = lstFont_->findItems(name, Qt::MatchExactly);
  filling_ = true;
  // When the current face is listed it is selected and scrolled to, and the set is left as it is.
  if (!found.isEmpty()) {
    lstFont_->setCurrentItem(found.front());
    lstFont_->scrollToItem(found.front());
    filling_ = false;
    return;
  }
  if (lstFont_->count() > 0) lstFont_->setCurrentRow(0);
  filling_ = false;
  // An unlisted face is replaced by the first listed one, so the set always names a face the list
  // shows. With an empty list the name is kept.
  if (lstFont_->count() > 0) editorProp1_.Font().SetName(S(lstFont_->item(0)->text()));
}

// Font height in the set is converted to points; a height of -16 reads as size 12.
int TFormViewEditor::FontSize() const { return HeightToSize(editorProp1_.Font().Height()); }

void TFormViewEditor::SetFontSize(int size) { editorProp1_.Font().SetHeight(SizeToHeight(size)); }

// Copies the whole working caret into the selection sample.
void TFormViewEditor::CaretToSample() { selSample_->editor->SetCaret(editorProp1_.Caret()); }

// Rebuilds the six sample lines from the current Quotation, HexPrefix and Commenter boxes, so each
// syntax setting has text to colour. Both the colour and the ruler sample get the same text and
// scroll to the top.
void TFormViewEditor::SetSampleLines() {
  const std::string q = S(edtQuotation_->text());
  const std::string lines[] = {
      "選択領域  " + q + "String" + q + "  #13#10",
      "0123456789  " + S(edtHexPrefix_->text()) + "AF",
      "Editor1.View.Brackets[0]  " + S(edtCommenter_->text()) + " Commentline",
      "http://www.example.com/",
      "someone@example.com",
      "全角文字 Reserve 予約語 検索一致文字",
  };
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\r\n") + l;
  for (Sample* s : {colorSample_, rulerSample_}) {
    s->editor->SetLinesText(text);
    s->editor->SetRowCol(0, 0);
  }
}

// Only the font sample takes the face and size. The colour, bracket and ruler samples take the
// background, font colour and style, and then every sample repaints.
void TFormViewEditor::ColorFontChanged() {
  const TEditorFont& f = editorProp1_.Font();
  fontSample_->editor->Font().SetName(f.Name());
  fontSample_->editor->Font().SetHeight(f.Height());
  for (Sample* s : {colorSample_, bracketSample_, rulerSample_}) {
    s->editor->SetColor(editorProp1_.Color());
    s->editor->Font().SetColor(f.Color());
    s->editor->Font().SetStyle(f.Style());
  }
  for (const auto& s : samples_) static_cast<QAbstractScrollArea*>(s->widget)->viewport()->update();
}

void TFormViewEditor::OptionChanged(TPersistent* sender) {
  TEditorProp& p = editorProp1_;
  // The sender's identity picks which part is copied into each of the three samples; a sender
  // matching no branch only repaints.
  for (Sample* s : {colorSample_, bracketSample_, rulerSample_}) {
    TEditor& e = *s->editor;
    if (sender == &p.Imagebar()) e.SetImagebar(p.Imagebar());
    else if (sender == &p.Leftbar()) e.SetLeftbar(p.Leftbar());
    else if (sender == &p.Margin()) e.SetMargin(p.Margin());
    else if (sender == &p.Marks()) e.SetMarks(p.Marks());
    else if (sender == &p.Ruler()) e.SetRuler(p.Ruler());
    s->widget->update();
  }
}

// Rebuilds the bracket list and the bracket sample from the view, keeping the selected row when it
// still exists. Then it gives the colour, bracket and ruler samples the new view.
void TFormViewEditor::ViewChanged() {
  const TEditorBracketCollection& b = editorProp1_.View().Brackets();
  const int selected = lstBrackets_->currentRow();
  // The caller's filling_ is saved and restored, because this also runs at the end of FillControls
  // and from view callbacks.
  const bool was = filling_;
  filling_ = true;
  lstBrackets_->clear();
  std::string sample;
  for (int i = 0; i < b.Count(); ++i) {
    const TFountainBracketItem& item = b.Item(i);
    lstBrackets_->addItem(Q(item.LeftBracket() + " " + item.RightBracket()));
    // One sample line per pair, as left, " Closed String ", right, with CRLF between lines.
    sample += (i ? "\r\n" : "") + item.LeftBracket() + " Closed String " + item.RightBracket();
  }
  if (selected >= 0 && selected < b.Count()) lstBrackets_->setCurrentRow(selected);
  filling_ = was;
  bracketSample_->editor->SetLinesText(sample);
  bracketSample_->editor->SetRowCol(0, 0);
  for (Sample* s : {colorSample_, bracketSample_, rulerSample_}) {
    s->editor->SetView(editorProp1_.View());
    s->widget->update();
  }
  // The change-all buttons on the bracket page need a selected pair, so they are disabled while
  // the list is empty.
  for (QPushButton* button : bracketSameButtons_) button->setEnabled(b.Count() > 0);
}

void TFormViewEditor::ColorListClick() {
  const int row = lstColor_->currentRow();
  // The list can report a row before viewManager_ exists, so that case is ignored.
  if (!viewManager_) return;
  if (row == 0) {
    viewManager_->SetFountainColor(editorColor_.get());
  } else if (row >= kFirstMarkRow) {
    viewManager_->SetEditorMark(MarkOf(editorProp1_.Marks(), row));
  } else {
    // Rows 1 to 11 bind a token colour; a row of -1 binds nullptr, leaving the grid with nothing
    // to edit.
    viewManager_->SetFountainColor(TokenColor(editorProp1_.View().Colors(), row));
  }
}

void TFormViewEditor::RulerListClick() {
  // Row 0 edits the ruler proxy, row 1 the ruler mark proxy and row 2 the left-bar proxy; no
  // selection binds nothing.
  switch (lstRuler_->currentRow()) {
    case 0: rulerManager_->SetFountainColor(rulerColor_.get()); break;
    case 1: rulerManager_->SetEditorMark(rulerMarkColor_.get()); break;
    case 2: rulerManager_->SetFountainColor(leftbarColor_.get()); break;
    default: rulerManager_->SetFountainColor(nullptr); break;
  }
}

void TFormViewEditor::BracketListClick() {
  // Skipped while ViewChanged rebuilds the list, since the list's rows are not final until the
  // rebuild ends.
  if (filling_) return;
  TEditorBracketCollection& b = editorProp1_.View().Brackets();
  const int i = lstBrackets_->currentRow();
  const bool any = i >= 0 && i < b.Count();
  edtLeftBracket_->setEnabled(any);
  edtRightBracket_->setEnabled(any);
  btnRemove_->setEnabled(any);
  if (!any) {
    bracketManager_->SetFountainColor(nullptr);
    UpdateBracketButtons();
    return;
  }
  edtLeftBracket_->setText(Q(b.Item(i).LeftBracket()));
  edtRightBracket_->setText(Q(b.Item(i).RightBracket()));
  // The grid edits the pair's own ItemColor, so colour changes go straight into the working set.
  bracketManager_->SetFountainColor(&b.Item(i).ItemColor());
}

void TFormViewEditor::UpdateBracketButtons() {
  const QString l = edtLeftBracket_->text(), r = edtRightBracket_->text();
  // Empty or equal sides disable Update: "(" with ")" enables it, "(" with "(" does not.
  btnUpdate_->setEnabled(!l.isEmpty() && !r.isEmpty() && l != r);
}

// Asks, and if the user agrees, copies one attribute of a source to every pair or every fountain
// colour; which is 1 for background, 2 for text colour and 4 for style. On the bracket page the
// source is the selected pair's colour.
void TFormViewEditor::ChangeAll(int which, bool brackets) {
  const QString what = which == 1 ? "BkColor" : "Color";
  if (brackets) {
    TEditorBracketCollection& b = editorProp1_.View().Brackets();
    const int i = lstBrackets_->currentRow();
    if (i < 0 || i >= b.Count()) return;
    const TFountainColor& c = b.Item(i).ItemColor();
    if (which == 4) {
      if (Ask(StyleText(c.Style()))) b.SetAllStyle(c.Style());
      return;
    }
    const TColor colour = which == 1 ? c.BkColor() : c.Color();
    if (!Ask("Change all " + what + " to " + Q(ColorToString(colour)))) return;
    which == 1 ? b.SetAllBkColor(colour) : b.SetAllColor(colour);
    return;
  }
  // For the view page, style comes from the editor font, and colours from the selected list row.
  TEditorFountain& f = editorProp1_.View().Fountain();
  if (which == 4) {
    const TFontStyles style = editorProp1_.Font().Style();
    if (Ask(StyleText(style))) f.SetAllStyle(style);
    return;
  }
  const int row = lstColor_->currentRow();
  TColor colour = clNone;
  if (row == 0) {
    // Row 0 (the editor colour) offers clNone as the value to spread.
    colour = clNone;
  } else if (row >= 1 && row <= 9) {
    const TFountainColor* c = TokenColor(editorProp1_.View().Colors(), row);
    colour = which == 1 ? c->BkColor() : c->Color();
  } else {
    return;  // Select, Hit and the marks
  }
  if (!Ask("Change all " + what + " to " + Q(ColorToString(colour)))) return;
  which == 1 ? f.SetAllBkColor(colour) : f.SetAllColor(colour);
}

void TFormViewEditor::ShowPageOf(const TPersistent* hint) {
  // With no recognised hint, including null, the View Marks page opens. Caret, left bar, ruler or
  // margin, brackets, wrap option and font each pick their own page.
  Page page = pgView;
  if (dynamic_cast<const TEditorCaret*>(hint)) page = pgCaret;
  else if (dynamic_cast<const TEditorLeftbar*>(hint) || dynamic_cast<const TEditorRuler*>(hint) ||
           dynamic_cast<const TEditorMargin*>(hint))
    page = pgRuler;
  else if (dynamic_cast<const TEditorBracketCollection*>(hint)) page = pgBrackets;
  else if (dynamic_cast<const TEditorWrapOption*>(hint)) page = pgWrap;
  else if (dynamic_cast<const TEditorFont*>(hint)) page = pgFont;
  pages_->setCurrentIndex(page);
}

// Refuses the first bracket pair with an empty side or equal sides: it shows that pair on its page
// and reports kBracketError. Otherwise it copies the word lists into the set and assigns the whole
// set to the caller.
bool TFormViewEditor::Confirm() {
  TEditorBracketCollection& b = editorProp1_.View().Brackets();
  for (int i = 0; i < b.Count(); ++i) {
    const TFountainBracketItem& item = b.Item(i);
    if (!item.LeftBracket().empty() && !item.RightBracket().empty() && item.LeftBracket() != item.RightBracket())
      continue;
    pages_->setCurrentIndex(pgBrackets);
    lstBrackets_->setCurrentRow(i);
    BracketListClick();
    edtLeftBracket_->setFocus();
    Fail(Q(kBracketError));
    return false;
  }
  // Collects an editor's lines in order, dropping empty ones, so blank lines never become empty
  // reserved words or extensions.
  auto lines = [](const TEditor& e) {
    std::vector<std::string> out;
    for (int i = 0; i < e.Lines().Count(); ++i)
      if (std::string line = e.Lines().Get(i); !line.empty()) out.push_back(line);
    return out;
  };
  editorProp1_.SetReserveWordList(lines(*reserveEditor_->editor));
  editorProp1_.SetFileExtList(lines(*fileExtEditor_->editor));
  // Only here does the caller's set change; the working copy is assigned over it.
  if (callerProp_) callerProp_->Assign(editorProp1_);
  return true;
}

// The help hook receives the current tab's caption; otherwise a fixed text per page is shown.
void TFormViewEditor::Help() {
  const QString page = pages_->tabText(pages_->currentIndex());
  if (Hooks().help) {
    Hooks().help(this, page);
    return;
  }
  static const char* const texts[] = {
      "Font: the face and size of the editor's text, its scroll bars, scrolling speeds.",
      "Caret: how the caret moves, indents and selects, and the mouse cursors.",
      "View Marks: the colours of each kind of text, the marks shown, the syntax options and how search hits "
      "are shown. Left click a colour for the text, right click for the background; \" clNone\" is the "
      "editor's own colour.",
      "Leftbar Ruler Margin: the ruler, the line-number bar, the image bar and the margins.",
      "Brackets: pairs of brackets whose text is coloured as one region (at most 14).",
      "ReserveWordList: the reserved words, one a line.",
      "WordWrap: wrapping rows at a width, and the characters that may not begin or end a row.",
  };
  // The index is clamped to 0–6, the seven pages, so the table is never read out of range.
  QMessageBox::information(this, windowTitle(), texts[std::clamp(pages_->currentIndex(), 0, 6)]);
}

bool TFormViewEditor::event(QEvent* e) {
  // F1 is handled here, before QDialog's own key handling, and opens help for the current page.
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
    Help();
    return true;
  }
  return QDialog::event(e);
}

// Reads the editor's settings into a temporary set, runs the dialog without the file-extension
// group, and writes the set back to the editor only when the user confirms with OK.
bool EditEditorProperties(TEditor& editor, const TPersistent* pageHint) {
  TEditorProp prop;
  prop.Assign(editor);
  const bool ok = TFormViewEditor::Execute(prop, pageHint, false);
  if (ok) prop.AssignTo(editor);
  return ok;
}

}  // namespace pino
