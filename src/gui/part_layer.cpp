/*
 * Builds, places, changes and destroys the Qt widgets behind script parts, and keeps each part's
 * record in the interpreter's part list and its word in the word table in step with the widget.
 * The main window is part 0, with a drawing surface and event bridges of its own; its record gets
 * a control lazily through MainRecord. Containers (forms, panels, scroll boxes, tab pages) are
 * watched through eventFilter, so that resizes re-lay their drawing surface and aligned children.
 * Destroying a container first destroys the parts inside it, and a destroyed record is moved out
 * of the list into retired_ rather than freed. Each part's widget and record share an id, stored
 * on the widget under kPartTagProperty, which events and Centre use to find the record again.
 */
#include "gui/part_layer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/drawing_settings.h"
#include "core/errors.h"
#include "core/event_loop.h"
#include "core/pino.h"
#include "core/services.h"
#include "gui/browser_part.h"
#include "gui/geometry_limits.h"
#include "editor/editor_prop.h"
#include "gui/editor_ex.h"
#include "gui/media.h"
#include "gui/part_kinds.h"
#include "gui/part_tree.h"
#include "gui/sort_grid.h"
#include "platform/module_loader.h"
#include "platform/qt/qt_text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Unpacks a script colour whose low byte is red, the next green and the third blue; for example
// 0x0000FF gives pure red, and any bits above the third byte are ignored.
QColor ColorOf(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

QFont FontOf(const FontSpec& spec) {
  // The face is first matched against installed font names and then mapped to a substitute family,
  // so the names scripts use still find a font. A size of zero or less keeps Qt's default point
  // size.
  QFont font(platform::ToQString(SubstituteFontFace(InstalledFontName(spec.face))));
  if (spec.size > 0) font.setPointSize(spec.size);
  font.setBold(spec.bold);
  font.setItalic(spec.italic);
  font.setUnderline(spec.underline);
  return font;
}

QRect ScreenArea() {
  // Falls back to a 1024x768 area when there is no primary screen, so centring still has numbers
  // to work with.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry();
  return QRect(0, 0, 1024, 768);
}

void CentreOnScreen(QWidget* window) {
  const QRect area = ScreenArea();
  // Centres against the whole screen geometry; for example, a 320-pixel-wide window on a
  // 1920-pixel screen at x 0 goes to x 800.
  window->move(area.x() + (area.width() - window->width()) / 2, area.y() + (area.height() - window->height()) / 2);
}

// Text of the controls that have one (caption, edit text).
bool ReadControlText(QWidget* w, QString& out) {
  // QAbstractButton comes first, so push buttons and check boxes give their caption. A window that
  // is none of these kinds gives its title, and any other widget reports false, leaving out
  // untouched.
  if (auto* b = qobject_cast<QAbstractButton*>(w)) out = b->text();
  else if (auto* e = qobject_cast<QLineEdit*>(w)) out = e->text();
  else if (auto* c = qobject_cast<QComboBox*>(w)) out = c->currentText();
  else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) out = m->toPlainText();
  else if (auto* r = qobject_cast<QTextEdit*>(w)) out = r->toPlainText();
  else if (auto* l = qobject_cast<QLabel*>(w)) out = l->text();
  else if (w->isWindow()) out = w->windowTitle();
  else return false;
  return true;
}

bool WriteControlText(QWidget* w, const QString& text) {
  // Mirrors ReadControlText kind for kind. A combo box gets its edit text set, not a new list
  // item.
  if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
  else if (auto* c = qobject_cast<QComboBox*>(w)) c->setEditText(text);
  else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(text);
  else if (auto* r = qobject_cast<QTextEdit*>(w)) r->setPlainText(text);
  else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(text);
    // Resizes the label so that the new text is not clipped.
    l->adjustSize();
  } else if (w->isWindow()) w->setWindowTitle(text);
  else return false;
  return true;
}

// A text with CR LF line ends, as scripts hold texts.
std::string ScriptText(const QString& text) { return platform::FromQStringLines(text); }

// A name that begins with a double quote or a back quote is an expression the interpreter must
// evaluate to get the real part name.
bool IsScriptQuoted(const std::string& text) { return !text.empty() && (text[0] == '"' || text[0] == '`'); }

}  // namespace

// The main window and its drawing surface both carry tag 0, so events from either reach part 0.
TPartLayer::TPartLayer(QWidget* mainWindow) : main_(mainWindow) {
  mainImage_ = new TImageView(main_);
  mainImage_->setObjectName("img");
  mainImage_->setProperty(kPartTagProperty, 0);
  main_->setProperty(kPartTagProperty, 0);
  // The drawing surface is sized to the window before the filter is installed; later resizes keep
  // it matched through eventFilter.
  ResizeFormImage(main_, mainImage_);
  WatchContainer(main_);
  tray_ = MakeQtTrayIcon();
  tray_->onClick = [this](ITrayIcon::Click click) { TrayClicked(click); };
  // Every part event ends in FireEvent with the part id and the slot number.
  partEvent = [this](int id, int slot) { FireEvent(id, slot); };
  // The main window is a form part of its own: the mouse on its drawing
  // surface and the keys typed into it reach its event slots.
  ConnectBridges(main_, kPartForm, 0);
}

TPartLayer::~TPartLayer() = default;

TfrmPino& TPartLayer::Frm() const {
  // Any member that needs the interpreter goes through here and fails with a logic_error until
  // frm_ is set.
  if (!frm_) throw std::logic_error("no interpreter attached to the main window");
  return *frm_;
}

TPartControl& TPartLayer::NewControl() {
  // Controls live in controls_ for the layer's whole lifetime, so the raw pointers records hold in
  // their control field stay valid even after the part is destroyed.
  controls_.push_back(std::make_unique<TPartControl>());
  return *controls_.back();
}

void TPartLayer::WatchContainer(QWidget* widget) { widget->installEventFilter(this); }

TObjNode* TPartLayer::MainRecord() {
  // Record 0 exists in the part list without a control until first asked for; this attaches one
  // wrapping main_, once only, because later calls find the control already set.
  TObjNode* record = frm_ ? frm_->base.parts.GetItem(0) : nullptr;
  if (record && !record->control) {
    TPartControl& control = NewControl();
    control.widget = main_;
    record->control = &control;
    main_->setProperty(kPartTagProperty, 0);
  }
  return record;
}

TObjNode* TPartLayer::Record(int id) {
  if (id == 0) return MainRecord();
  // Ids other than 0 are looked up directly and may give nullptr for retired or unknown slots.
  return frm_ ? frm_->base.parts.GetItem(id) : nullptr;
}

QWidget* TPartLayer::WidgetOf(const TObjNode* record) const {
  if (!record || !record->control) return nullptr;
  return static_cast<TPartControl*>(record->control)->widget.data();
}

TEditorProp& TPartLayer::PropPino() {
  // Built on first use with the editor part defaults; Create applies it to every new editor part.
  if (!propPino_) {
    propPino_ = std::make_unique<TEditorProp>();
    SetEditorPartDefaults(*propPino_);
  }
  return *propPino_;
}

bool TPartLayer::Alive(const TObjNode* record) const {
  return record && record->control && static_cast<TPartControl*>(record->control)->Alive();
}

TObjNode& TPartLayer::PartOfName(const std::string& partName, PHashNode* wordOut) {
  TfrmPino& frm = Frm();
  // A quoted name is evaluated first, so a script can name a part through an expression.
  std::string name = IsScriptQuoted(partName) ? frm.EvalArgText(partName) : partName;
  PHashNode word = frm.base.words.Find(name, false);
  if (!word) word = frm.base.words.Find(name, true);
  // Throws EPino when the name is no word at all, when the word is not a part, or when its part is
  // gone or was never made.
  if (!word) throw EPino(FormatErrorMsg(frm.base, "単語\"%s\"は、定義されていません。", name));
  if (word->kind != kWordPart) throw EPino(FormatErrorMsg(frm.base, "\"%s\"は、部品ではありません。", name));
  // Makes sure the main window has its control, so a name for part 0 passes the Alive check.
  MainRecord();
  TObjNode* record = frm.base.parts.GetItem(word->id);
  if (!record || !Alive(record)) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", name));
  if (wordOut) *wordOut = word;
  return *record;
}

int TPartLayer::PartSpacing() const {
  // Parts are stacked 8 pixels apart unless the held spacing word holds text that parses as an
  // integer.
  int spacing = 8;
  if (const PHashNode& word = frm_->base.Held(HeldWord::PartSpacing)) {
    int value = 0;
    if (ReadIntegerText(word->GetValue(), value)) spacing = value;
  }
  return spacing;
}

// ---------------------------------------------------------------------------
// Creation

void TPartLayer::Create(const std::string& name, const std::string& kindText, const TPartPosition& at) {
  // Fails before building anything when the name is already a word or the kind is unknown; a menu
  // kind is also refused here.
  TfrmPino& frm = Frm();
  TPinoBase& base = frm.base;
  MainRecord();
  if (base.words.Find(name, false))
    throw EPino(FormatErrorMsg(base, "部品\"%s\"は、既に存在するので、作成できません。", name));
  // With atCursor the part goes to the script's current cursor position; either way the coordinate
  // is clamped.
  const int x = ClampCoordinate(int64_t{at.atCursor ? base.cursorX : at.x});
  const int y = ClampCoordinate(int64_t{at.atCursor ? base.cursorY : at.y});
  const FontSettings font = ReadFontSettings(base);
  const int kind = PartKindOfWord(kindText);
  if (kind < 0 || kind == kPartMenu)
    throw EPino(FormatErrorMsg(base, "部品\"%s\"は、未定義なので、作成できません。", kindText));
  const std::string kindWord(PartKindWord(kind));
  const QString caption = platform::ToQString(PartCaption(name, kindWord));
  // The new record is appended, so its id equals the current count; part 0 is the main window.
  const int id = base.parts.Count();
  const QFont qfont = FontOf(font.font);

  // The browser comes from a module of its own; when it cannot start, no
  // part is made and the script learns what is missing.
  TBrowserPart* browser = nullptr;
  // The browser is made before NewControl, so a load failure leaves neither a control nor a record
  // behind.
  if (kind == kPartBrowser) {
    try {
      browser = TBrowserPart::Create();
    } catch (const platform::LibraryLoadError& e) {
      throw EPino(FormatErrorMsg(base, std::string_view(e.what())));
    }
  }

  TPartControl& control = NewControl();
  // The matched installed name of the face is kept on the control.
  control.fontFace = InstalledFontName(font.font.face);
  QWidget* w = nullptr;
  switch (kind) {
    case kPartButton: {
      auto* b = new QPushButton(caption);
      b->resize(75, 25);
      w = b;
      break;
    }
    case kPartEdit:
      w = new QLineEdit;
      w->resize(121, 21);
      break;
    case kPartImage:
      w = new TImageView;
      w->resize(105, 105);
      break;
    case kPartBar:
      w = new QScrollBar(Qt::Horizontal);
      w->resize(121, 17);
      break;
    case kPartCombo: {
      auto* c = new QComboBox;
      c->setEditable(true);
      c->setCompleter(nullptr);
      c->setInsertPolicy(QComboBox::NoInsert);
      c->resize(145, 21);
      w = c;
      break;
    }
    case kPartList:
      w = new TFocusKeepsSelection<QListWidget>;
      w->resize(121, 97);
      break;
    case kPartMemo: {
      auto* m = new QPlainTextEdit;
      m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      m->setLineWrapMode(QPlainTextEdit::NoWrap);
      m->resize(185, 89);
      w = m;
      break;
    }
    case kPartForm: {
      // A form is its own top-level window, owned by main_ but not placed inside it; its drawing
      // surface takes the new id so that mouse events on it reach the form.
      auto* f = new TFormPart(main_);
      f->setWindowTitle(caption);
      f->setWindowIcon(QApplication::windowIcon());
      QPalette palette = f->palette();
      palette.setColor(QPalette::Window, Qt::white);
      palette.setColor(QPalette::WindowText, ColorOf(font.color));
      f->setPalette(palette);
      f->setAutoFillBackground(true);
      f->resize(320, 240);
      f->Image()->setProperty(kPartTagProperty, id);
      ResizeFormImage(f, f->Image());
      // Closing the form reports through FormClosed, which also ends dialog mode.
      f->onClose = [this, id] { FormClosed(id); };
      WatchContainer(f);
      w = f;
      break;
    }
    case kPartGrid: {
      auto* g = new TStrSortGrid(4, 5);
      g->setSelectionBehavior(QAbstractItemView::SelectRows);
      g->setSelectionMode(QAbstractItemView::SingleSelection);
      g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      g->resize(320, 120);
      w = g;
      break;
    }
    case kPartLabel: {
      auto* l = new QLabel(caption);
      QPalette palette = l->palette();
      palette.setColor(QPalette::WindowText, ColorOf(font.color));
      l->setPalette(palette);
      l->setAutoFillBackground(false);
      w = l;
      break;
    }
    case kPartCheck:
      w = new QCheckBox(caption);
      w->resize(97, 17);
      break;
    case kPartPanel: {
      auto* p = new QFrame;
      p->setFrameStyle(QFrame::Panel | QFrame::Raised);
      p->resize(185, 41);
      WatchContainer(p);
      w = p;
      break;
    }
    case kPartRadio: {
      auto* r = new TRadioGroup;
      // The button group is a child of the radio box, found again by its object name.
      auto* group = new QButtonGroup(r);
      group->setObjectName("radio");
      r->resize(185, 105);
      w = r;
      break;
    }
    case kPartScroll: {
      auto* s = new QScrollArea;
      auto* content = new QWidget;
      s->setWidget(content);
      // The content is not resized by the area; Reparent grows it as parts are added. It starts at
      // the viewport's size.
      s->setWidgetResizable(false);
      s->resize(300, 200);
      content->resize(s->viewport()->size());
      WatchContainer(content);
      w = s;
      break;
    }
    case kPartTabs:
      w = new QTabWidget;
      w->resize(289, 193);
      break;
    case kPartTree: {
      auto* t = new TFocusKeepsSelection<QTreeWidget>;
      t->setHeaderHidden(true);
      t->resize(121, 97);
      w = t;
      break;
    }
    case kPartRich: {
      auto* r = new TRichEdit;
      r->setAcceptRichText(true);
      r->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      r->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      r->resize(185, 89);
      w = r;
      break;
    }
    case kPartSplitter:
      w = new QFrame;
      static_cast<QFrame*>(w)->setFrameStyle(QFrame::Panel | QFrame::Raised);
      w->resize(5, 5);
      // Making a splitter disables the main window's drawing surface.
      mainImage_->setEnabled(false);
      break;
    case kPartPopup:
      // A pop-up menu has no widget; only control.object is set, so the placement code below is
      // skipped.
      control.object = new QMenu(main_);
      break;
    case kPartTrack:
      w = new TTrackBox;
      w->resize(105, 105);
      break;
    case kPartAnime: {
      auto* anime = new TAnimeBox;
      // The sound goes to this run's media; a run without one stays silent.
      anime->media = [this]() -> IMedia* {
        // Frm() or the media lookup may throw, in which case nullptr is returned and the animation
        // plays without sound.
        try {
          return &MediaOf(Frm()).Media();
        } catch (...) {
          return nullptr;
        }
      };
      w = anime;
      break;
    }
    case kPartBrowser:
      w = browser;
      w->resize(300, 150);
      break;
    case kPartEditor: {
      auto* e = new TEditorEx;
      e->resize(185, 89);
      TEditor& editor = e->Editor();
      editor.SetScrollBars(ssBoth);
      TEditorFont& f = editor.Font();
      // Converts points to pixels at 96 per inch, rounded to nearest and then negated; for
      // example, 10 points gives (960 + 36) / 72 = 13, so the height is -13.
      if (font.font.size > 0) f.SetHeight(-(font.font.size * 96 + 36) / 72);
      f.SetName(InstalledFontName(font.font.face));
      f.SetStyle((font.font.bold ? fsBold : 0) | (font.font.italic ? fsItalic : 0) |
                 (font.font.underline ? fsUnderline : 0));
      // Then the main window's settings for editor parts, font included.
      e->ApplySettings(PropPino());
      w = e;
      break;
    }
    default:
      w = new QWidget;
      break;
  }

  int nextY = y;
  if (w) {
    control.widget = w;
    w->setProperty(kPartTagProperty, id);
    ConnectBridges(w, kind, id);
    switch (kind) {
      // Only these kinds take the script font; images, bars, panels, scroll boxes, tabs, trees,
      // animations, browsers, editors and splitters keep their own.
      case kPartButton: case kPartEdit: case kPartCombo: case kPartList: case kPartMemo: case kPartForm:
      case kPartGrid: case kPartLabel: case kPartCheck: case kPartRadio: case kPartRich: case kPartTrack:
        w->setFont(qfont);
        break;
      default:
        break;
    }
    // A label has no fixed size, so it is fitted to its caption with the font already applied.
    if (kind == kPartLabel) w->adjustSize();
    if (kind == kPartForm) {
      // Forms are centred on the screen and do not move the cursor, so nextY stays at y.
      CentreOnScreen(w);
      w->show();
    } else {
      w->setParent(main_);
      // When centering is on, only x is replaced, centring the part across the main window's
      // width.
      const int left = base.centering ? (main_->width() - w->width()) / 2 : x;
      // Below the menu bar, if any.
      const long long top = static_cast<long long>(y) + ClientOrigin(main_).y();
      // The client origin is added to move the part below any menu bar. The sum is computed in
      // long long and capped at INT_MAX so it cannot overflow.
      w->move(left, static_cast<int>(std::min<long long>(top, INT_MAX)));
      w->show();
      // The next part goes below this one; for example, y 10 with a 25-pixel button and spacing 8
      // gives 43.
      nextY = ClampCoordinate(int64_t{y} + w->height() + PartSpacing());
    }
    if (kind == kPartButton) {
      // A caption as long as its bytes of wide letters fits.
      const int wide = QFontMetrics(main_->font()).horizontalAdvance(QLatin1Char('W')) *
                       static_cast<int>(PartCaption(name, kindWord).size());
      if (w->width() < wide) w->resize(wide, w->height());
    }
  } else {
    control.object->setProperty(kPartTagProperty, id);
  }

  auto record = std::make_unique<TObjNode>();
  record->name = name;
  record->kind = kind;
  record->id = id;
  record->control = &control;
  TObjNode* raw = record.get();
  base.parts.Add(std::move(record));
  // The part's word stores the kind text and the id, and points back at the record, so name
  // lookups and PartOfName reach this part.
  PHashNode word = THashNode::Create(name, false, base.pc, kWordPart, id, kindText, std::string(), std::string());
  word->part = raw;
  base.words.Add(word);
  base.cursorY = nextY;
  // When the held "so" word exists, it takes the new part's value but keeps its own name, so
  // scripts can refer to the part just made.
  if (const PHashNode& so = base.Held(HeldWord::So)) {
    const std::string soName = so->name;
    so->Assign(*word);
    so->name = soName;
  }
}

// ---------------------------------------------------------------------------
// Destruction

std::vector<TObjNode*> TPartLayer::PartsInside(QWidget* container) {
  std::vector<TObjNode*> inside;
  if (!container || !frm_) return inside;
  const TObjList& parts = frm_->base.parts;
  // Starts at 1 so the main window is never counted as inside anything. A part counts when any
  // ancestor, not only its direct parent, is the container.
  for (int i = 1; i < parts.Count(); ++i) {
    TObjNode* r = parts.GetItem(i);
    QWidget* w = WidgetOf(r);
    if (!w || w == container) continue;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
      if (p == container) {
        inside.push_back(r);
        break;
      }
    }
  }
  return inside;
}

void TPartLayer::DestroyPartsInside(QWidget* container) {
  TfrmPino& frm = Frm();
  for (TObjNode* child : PartsInside(container)) {
    // Destroying an earlier child that is itself a container may already have retired this one,
    // leaving a different record or nullptr in its slot.
    if (frm.base.parts.GetItem(child->id) != child) continue;  // gone with an earlier one
    const std::string childName = child->name;
    // Dead records are still retired so their slot is emptied; the word goes in either case.
    if (Alive(child)) DestroyRecord(*child, childName);
    else Retire(*child);
    PHashNode childWord = frm.base.words.Find(childName, false);
    if (childWord && childWord->kind == kWordPart) frm.base.words.Delete(childName, false);
  }
}

void TPartLayer::DestroyRecord(TObjNode& record, const std::string& name) {
  TfrmPino& frm = Frm();
  auto* control = static_cast<TPartControl*>(record.control);
  if (!control || !control->Alive())
    throw EPino(FormatErrorMsg(frm.base, "オブジェクト（部品）の破壊で、部品\"%s\"が特定できません。", name));
  // Parts placed on it go first, each with its word.
  const bool container = record.kind == kPartForm || record.kind == kPartPanel || record.kind == kPartScroll ||
                         record.kind == kPartTabs;
  // Children are destroyed while the container widget still exists, so PartsInside can still walk
  // up their parents.
  if (QWidget* w = control->widget; w && container) DestroyPartsInside(w);
  QWidget* w = control->widget;
  switch (record.kind) {
    case kPartEdit: if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear(); break;
    case kPartMemo: if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->clear(); break;
    case kPartRich: if (auto* r = qobject_cast<QTextEdit*>(w)) r->clear(); break;
    case kPartEditor: if (auto* e = dynamic_cast<TEditorEx*>(w)) e->Editor().Clear(); break;
    case kPartImage: if (auto* i = dynamic_cast<TImageView*>(w)) i->SetPicture(QImage()); break;
    case kPartCombo: if (auto* c = qobject_cast<QComboBox*>(w)) c->clear(); break;
    case kPartList: if (auto* l = qobject_cast<QListWidget*>(w)) l->clear(); break;
    case kPartForm: if (w) w->close(); break;
    case kPartGrid: if (auto* g = qobject_cast<QTableWidget*>(w)) g->setRowCount(0); break;
    case kPartLabel: if (auto* l = qobject_cast<QLabel*>(w)) l->clear(); break;
    case kPartCheck: if (auto* c = qobject_cast<QCheckBox*>(w)) c->setText(QString()); break;
    case kPartAnime: if (auto* a = dynamic_cast<TAnimeBox*>(w)) a->ClearFrames(); break;
    default: break;
  }
  // deleteLater defers the deletion to the event loop, so events already queued for the widget do
  // not reach freed memory.
  if (w) {
    w->hide();
    w->deleteLater();
  }
  if (QObject* o = control->object) {
    if (auto* action = qobject_cast<QAction*>(o)) action->setVisible(false);
    o->deleteLater();
    // The menu bar is laid out again so that the hidden item leaves no gap.
    if (menuBar_) LayoutMenuBar();
  }
  Retire(record);
}

void TPartLayer::Retire(TObjNode& record) {
  TObjList& parts = Frm().base.parts;
  // Finds the slot by id when it still holds this record, otherwise by name. Slot 0 and records no
  // longer listed are left alone.
  int index = parts.GetItem(record.id) == &record ? record.id : parts.IndexOfName(record.name);
  if (index > 0) {
    std::unique_ptr<TObjNode> old = parts.SetItem(index, nullptr);
    // The record moves to retired_ instead of being freed, so pointers still held to it, such as a
    // word's part field, stay valid.
    if (old) retired_.push_back(std::move(old));
  }
  dialogForms_.erase(std::remove(dialogForms_.begin(), dialogForms_.end(), record.id), dialogForms_.end());
  // The empty name keeps later IndexOfName lookups from finding this record.
  record.name.clear();
}

bool TPartLayer::DestroyId(int id) {
  TfrmPino& frm = Frm();
  // Part 0 is the main window; this reports success without destroying anything.
  if (id == 0) return true;
  TObjNode* record = Record(id);
  if (!record) return false;
  const std::string name = record->name;
  DestroyRecord(*record, name);
  PHashNode word = frm.base.words.Find(name, false);
  // The word is deleted only when it still names this id, so a newer part reusing the name keeps
  // its word.
  if (word && word->kind == kWordPart && word->id == id) frm.base.words.Delete(name, false);
  return true;
}

void TPartLayer::DestroyAll() {
  TfrmPino& frm = Frm();
  // The main window at index 0 is kept. Containers retire their children first, so later slots may
  // already be empty, and the null check skips them.
  for (int i = 1; i < frm.base.parts.Count(); ++i) {
    TObjNode* record = frm.base.parts.GetItem(i);
    if (!record) continue;
    const std::string name = record->name;
    if (Alive(record)) DestroyRecord(*record, name);
    else Retire(*record);
    PHashNode word = frm.base.words.Find(name, false);
    if (word && word->kind == kWordPart) frm.base.words.Delete(name, false);
  }
}

// ---------------------------------------------------------------------------
// Tab pages and trees

QWidget* TPartLayer::AddTabPage(QTabWidget* tabs, const QString& caption) {
  auto* page = new QWidget;
  // Tag -1 marks the page as a container that no part record owns.
  page->setProperty(kPartTagProperty, -1);
  WatchContainer(page);
  tabs->addTab(page, caption);
  return page;
}

void TPartLayer::RemoveTabPage(QTabWidget* tabs, int index) {
  QWidget* page = tabs->widget(index);
  if (!page) return;
  // Parts on the page are destroyed with their words before the page itself goes.
  if (frm_) DestroyPartsInside(page);
  tabs->removeTab(index);
  page->deleteLater();
}

void TPartLayer::FillTree(QTreeWidget* tree, std::string_view text) {
  // Between lines the callback lets pending events run and returns false to stop once the script
  // asks to quit; without an interpreter it keeps going.
  FillTreeFromLines(tree, text, [this] {
    if (!frm_) return true;
    if (frm_->loop) frm_->loop->ProcessPendingEvents();
    else QCoreApplication::processEvents();
    return !frm_->base.quitRequested;
  });
}

// ---------------------------------------------------------------------------
// Placement

QWidget* TPartLayer::ChildHost(TObjNode& container) {
  QWidget* w = WidgetOf(&container);
  if (!w) return nullptr;
  // Only forms and panels host children directly. A scroll box hosts them on its content widget,
  // and a tab box on its current page; other kinds host nothing.
  switch (container.kind) {
    case kPartForm:
    case kPartPanel:
      return w;
    case kPartScroll:
      if (auto* s = qobject_cast<QScrollArea*>(w)) return s->widget();
      return nullptr;
    case kPartTabs:
      if (auto* t = qobject_cast<QTabWidget*>(w)) return t->currentWidget();
      return nullptr;
    default:
      return nullptr;
  }
}

bool TPartLayer::Reparent(TObjNode& part, TObjNode& container) {
  // The main window cannot be moved into a container.
  if (part.id == 0) return false;
  QWidget* w = WidgetOf(&part);
  QWidget* host = ChildHost(container);
  if (!w || !host) return false;
  for (QWidget* p = host; p; p = p->parentWidget())
    if (p == w) return false;  // onto itself or into its own child
  QWidget* oldParent = w->parentWidget();
  // Keeps the part's position relative to the client area, so it lands at the same offset in the
  // new host; a top-level window starts at its corner.
  const QPoint pos = w->isWindow() ? QPoint(0, 0) : w->pos() - ClientOrigin(oldParent);
  w->setParent(host, Qt::Widget);
  w->move(pos + ClientOrigin(host));
  w->show();
  // The host's grandparent is the scroll area when the host is its content widget, because the
  // content sits inside the viewport.
  if (auto* area = qobject_cast<QScrollArea*>(host->parentWidget() ? host->parentWidget()->parentWidget() : nullptr)) {
    // A scroll box's content grows to hold its parts.
    const QRect used = host->childrenRect();
    // For example, with a 300x200 viewport and parts reaching x 349, the content becomes 350
    // pixels wide.
    host->resize(std::max(area->viewport()->width(), used.right() + 1),
                 std::max(area->viewport()->height(), used.bottom() + 1));
  }
  // Both the old and the new parent re-lay their aligned children.
  if (oldParent) ApplyAlignment(oldParent);
  ApplyAlignment(host);
  return true;
}

void TPartLayer::BringToFront(TObjNode& part) {
  QWidget* w = WidgetOf(&part);
  if (!w) return;
  if (part.kind == kPartForm && w->isWindow()) {
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing window flags hides a visible window, so it is shown again.
    if (visible) w->show();
  }
  w->raise();
}

void TPartLayer::SendToBack(TObjNode& part) {
  QWidget* w = WidgetOf(&part);
  if (!w) return;
  if (part.kind == kPartForm && w->isWindow() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) {
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (visible) w->show();
  }
  w->lower();
  // The drawing surface stays beneath every part.
  if (TImageView* img = FormImageOf(w->parentWidget())) img->lower();
}

void TPartLayer::Centre(TObjNode& part) {
  QWidget* w = WidgetOf(&part);
  if (!w) return;
  if (w->isWindow()) {
    CentreOnScreen(w);
    return;
  }
  QWidget* parent = w->parentWidget();
  const QVariant tag = parent ? parent->property(kPartTagProperty) : QVariant();
  TObjNode* owner = tag.isValid() ? Record(tag.toInt()) : nullptr;
  // Centres only inside a parent that is a form or panel whose record still owns that widget;
  // other parents leave the part where it is.
  if (!owner || WidgetOf(owner) != parent) return;
  if (owner->kind != kPartPanel && owner->kind != kPartForm) return;
  // A panel centres over its whole size, a form over its contents rectangle.
  const QRect area = owner->kind == kPartPanel ? QRect(QPoint(0, 0), parent->size()) : parent->contentsRect();
  w->move(area.x() + (area.width() - w->width()) / 2, area.y() + (area.height() - w->height()) / 2);
}

bool TPartLayer::Focus(TObjNode& part) {
  QWidget* w = WidgetOf(&part);
  if (!w) return false;
  // A form is always raised and activated. Other parts take focus only when enabled, not hidden
  // and able to take focus.
  if (part.kind == kPartForm) {
    w->window()->raise();
    w->window()->activateWindow();
    w->setFocus();
    return true;
  }
  if (!w->isEnabled() || w->isHidden() || w->focusPolicy() == Qt::NoFocus) return false;
  w->setFocus();
  return true;
}

bool TPartLayer::Round(TObjNode& part, int radius) {
  QWidget* w = WidgetOf(&part);
  if (!w) return false;
  QPainterPath path;
  // Half the given radius is used as each corner radius, and the mask is cut to the rounded shape.
  path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(w->size())), radius / 2.0, radius / 2.0);
  w->setMask(QRegion(path.toFillPolygon().toPolygon()));
  return true;
}

long long TPartLayer::SendMessage(TObjNode& part, long long message, long long wParam, long long lParam,
                                  const std::string& lParamText, bool lParamIsText) {
  QWidget* w = WidgetOf(&part);
  if (!w) return 0;
  enum : long long {
    kSetText = 0x000C, kGetTextLength = 0x000E, kClose = 0x0010,
    kGetSel = 0x00B0, kSetSel = 0x00B1, kGetLineCount = 0x00BA, kReplaceSel = 0x00C2, kSetReadOnly = 0x00CF,
  };
  auto* edit = qobject_cast<QLineEdit*>(w);
  auto* memo = qobject_cast<QPlainTextEdit*>(w);
  auto* rich = qobject_cast<QTextEdit*>(w);
  switch (message) {
    case kSetText:
      // Without text in lParam, the control's text is set to empty.
      return WriteControlText(w, platform::ToQStringLines(lParamIsText ? lParamText : std::string())) ? 1 : 0;
    case kGetTextLength: {
      QString text;
      if (!ReadControlText(w, text)) return 0;
      // Counts bytes of the text after line ends become CR LF; for example, "a\nb" gives 4.
      return static_cast<long long>(ScriptText(text).size());
    }
    case kClose:
      if (w->isWindow()) w->close();
      return 0;
    case kGetSel: {
      long long start = 0, end = 0;
      if (edit) {
        start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        end = edit->hasSelectedText() ? edit->selectionEnd() : start;
      } else if (memo || rich) {
        QTextCursor c = memo ? memo->textCursor() : rich->textCursor();
        start = c.selectionStart();
        end = c.selectionEnd();
      } else {
        return 0;
      }
      // Start goes in the low 16 bits and end in the next 16; for example, start 3 and end 10 give
      // 3 | (10 << 16) = 655363.
      return (start & 0xFFFF) | ((end & 0xFFFF) << 16);
    }
    case kSetSel: {
      if (edit) {
        const int length = static_cast<int>(edit->text().size());
        int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
        // A negative start removes the selection. An end that is negative or past the text is
        // taken as the end of the text; for example, length 5, start 2, end -1 selects 2..5.
        if (start < 0) { edit->deselect(); return 1; }
        if (end < 0 || end > length) end = length;
        start = std::min(start, length);
        edit->setSelection(start, end - start);
      } else if (memo || rich) {
        QTextCursor c = memo ? memo->textCursor() : rich->textCursor();
        // The document counts one extra character for its final paragraph, so this gives the
        // length of the text.
        const int length = memo ? memo->document()->characterCount() - 1 : rich->document()->characterCount() - 1;
        int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
        if (end < 0 || end > length) end = length;
        start = std::clamp(start, 0, length);
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        memo ? memo->setTextCursor(c) : rich->setTextCursor(c);
      }
      return 1;
    }
    case kGetLineCount:
      if (memo) return memo->document()->blockCount();
      if (rich) return rich->document()->blockCount();
      // A one-line edit always reports one line, and other kinds report zero.
      return edit ? 1 : 0;
    case kReplaceSel: {
      const QString text = platform::ToQStringLines(lParamIsText ? lParamText : std::string());
      if (edit) edit->insert(text);
      else if (memo) memo->insertPlainText(text);
      else if (rich) rich->insertPlainText(text);
      return 0;
    }
    case kSetReadOnly:
      if (edit) edit->setReadOnly(wParam != 0);
      else if (memo) memo->setReadOnly(wParam != 0);
      else if (rich) rich->setReadOnly(wParam != 0);
      else return 0;
      return 1;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// The main window and form parts

QWidget* TPartLayer::FormWidget(TObjNode& record) const {
  // Gives the main window for part 0, the widget for a form, and nullptr for every other kind.
  if (record.id == 0) return main_;
  QWidget* w = WidgetOf(&record);
  return record.kind == kPartForm ? w : nullptr;
}

bool TPartLayer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    auto* w = static_cast<QWidget*>(watched);
    // A resize of the main window lays out its menu bar again.
    if (w == main_ && menuBar_) LayoutMenuBar();
    if (TImageView* img = FormImageOf(w)) {
      ResizeFormImage(w, img);
      ApplyAlignment(w);
      const QVariant tag = w->property(kPartTagProperty);
      // A resize of a window with a drawing surface fires event slot 7 of the part whose tag it
      // carries.
      if (partEvent && tag.isValid()) partEvent(tag.toInt(), 7);
    } else {
      ApplyAlignment(w);
    }
  }
  // Returning false lets the widget handle the resize as usual.
  return false;
}

void TPartLayer::FormClosed(int id) {
  auto dialog = std::find(dialogForms_.begin(), dialogForms_.end(), id);
  // The main window returns only when a dialog form closes; slot 10 fires for any form.
  if (dialog != dialogForms_.end()) {
    // A dialog closes: the main window comes back, and the form's own close
    // event runs as for any form.
    dialogForms_.erase(dialog);
    main_->show();
  }
  if (partEvent) partEvent(id, 10);
}

void TPartLayer::ShowAsDialog(TObjNode& form) {
  QWidget* w = WidgetOf(&form);
  if (!w) return;
  // The id is recorded once, however often the form is shown as a dialog.
  if (std::find(dialogForms_.begin(), dialogForms_.end(), form.id) == dialogForms_.end())
    dialogForms_.push_back(form.id);
  w->show();
  w->raise();
  w->activateWindow();
  // The main window stays hidden until FormClosed sees this form close.
  main_->hide();
}

void TPartLayer::SetMainBorderStyle(int style) {
  const bool visible = main_->isVisible();
  const QSize size = main_->size();
  Qt::WindowFlags flags = Qt::Window;
  bool fixed = false;
  // Styles: 0 frameless, 1 fixed-size window, 2 sizable, 3 fixed dialog, 4 fixed tool window, 5
  // sizable tool window; any other value gives a plain window.
  switch (style) {
    case 0: flags |= Qt::FramelessWindowHint; break;
    case 1: fixed = true; flags |= Qt::MSWindowsFixedSizeDialogHint; break;
    case 2: break;
    case 3: flags = Qt::Dialog; fixed = true; break;
    case 4: flags = Qt::Tool; fixed = true; break;
    case 5: flags = Qt::Tool; break;
    default: break;
  }
  // Stays-on-top is carried over from the current flags.
  if (main_->windowFlags() & Qt::WindowStaysOnTopHint) flags |= Qt::WindowStaysOnTopHint;
  main_->setWindowFlags(flags);
  if (fixed) main_->setFixedSize(size);
  else {
    main_->setMinimumSize(0, 0);
    main_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    main_->resize(size);
  }
  // setWindowFlags hides a visible window, so it is shown again.
  if (visible) main_->show();
}

void TPartLayer::SetCursorShown(bool shown) {
  if (shown) {
    // cursorHidden_ keeps the override cursor set and restored once each, however often this is
    // called.
    if (cursorHidden_) QGuiApplication::restoreOverrideCursor();
    cursorHidden_ = false;
    return;
  }
  if (!cursorHidden_) QGuiApplication::setOverrideCursor(Qt::BlankCursor);
  cursorHidden_ = true;
  // Hiding the cursor also turns off input methods for the main window.
  main_->setAttribute(Qt::WA_InputMethodEnabled, false);
}

QString TPartLayer::TrayTip() const {
  // The tip holds 63 bytes; a character is never cut in half.
  return platform::ToQString(CutOnCharBoundary(platform::FromQString(main_->windowTitle()), 63));
}

void TPartLayer::SetApplicationIcon(const QIcon& icon) {
  QApplication::setWindowIcon(icon);
  main_->setWindowIcon(icon);
  // The tray icon follows the new icon only while it is shown.
  if (frm_ && frm_->base.taskTrayShown) tray_->Update(icon, TrayTip());
}

void TPartLayer::ShowTrayIcon(bool shown) {
  TPinoBase& base = Frm().base;
  if (shown == base.taskTrayShown) return;
  if (shown) {
    // The shown state is stored even when there is no tray, so a later call with the same value
    // does nothing.
    if (!tray_->Show(QApplication::windowIcon(), TrayTip()))
      ReportWarningText(base, "タスクトレイがないので、アイコンは表示されません。");
  } else {
    tray_->Hide();
  }
  base.taskTrayShown = shown;
}

void TPartLayer::SetTray(std::unique_ptr<ITrayIcon> tray) {
  tray_ = std::move(tray);
  // Replacing the tray rewires its clicks to TrayClicked, as the constructor does.
  tray_->onClick = [this](ITrayIcon::Click click) { TrayClicked(click); };
}

void TPartLayer::TrayClicked(ITrayIcon::Click click) {
  main_->raise();
  main_->activateWindow();
  if (click == ITrayIcon::Click::Left) {
    // A left click fires event slot 1 of part 0.
    if (partEvent) partEvent(0, 1);
    return;
  }
  if (ShowPopupMenu(main_, QCursor::pos())) return;
  // Without a pop-up menu of its own the main window asks whether to end.
  TfrmPino& frm = Frm();
  if (frm.base.services && frm.base.services->MsgYesNo("終了しますか？")) main_->close();
}

}  // namespace pino
