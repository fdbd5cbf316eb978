// Reading and writing the properties of parts, the value of a part's own
// word, and binding code to the event slots of parts.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <initializer_list>

#include "core/builtin_words.h"
#include "core/drawing_settings.h"
#include "core/errors.h"
#include "core/part_properties.h"
#include "core/pino.h"
#include "core/services.h"
#include "core/source_conv.h"
#include "gui/bitmap.h"
#include "gui/browser_part.h"
#include "gui/editor_ex.h"
#include "gui/file_drop.h"
#include "gui/menus.h"
#include "gui/geometry_limits.h"
#include "gui/main_window.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "gui/part_tree.h"
#include "gui/sort_grid.h"
#include "platform/qt/qt_text.h"
#include "textdata/csv_db.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// The editor of an editor part's control.
TEditor& EditorOf(QWidget* w) { return static_cast<TEditorEx*>(w)->Editor(); }

// The part's whole text replaced, as its lines' text: the caret stays
// where it was, kept inside the new text.
void SetEditorText(QWidget* w, const std::string& text) {
  // The operation object lives until the function returns, so it spans both the replacement of the
  // lines' text and the refresh that follows.
  TEditor& e = EditorOf(w);
  TEditorOperation operation(e);
  e.Lines().SetTextStr(text);
  e.Refresh();
}

// ReadProperty and WriteKnownProperty compare the number PartPropertyId returns against these
// enumerators, so each one's position is its id: pX is 0, pY is 1, and so on. Inserting or
// reordering entries changes which property every id means.
enum PropId {
  pX = 0, pY, pWidth, pHeight, pText, pItems, pValue, pImage, pStretch, pMax, pMin, pTitle, pOrientation,
  pButtons, pVisible, pEvent, pClick, pDblClick, pMouseDown, pMouseUp, pKeyDown, pKeyUp, pChange, pEditable,
  pTransparent, pColor, pSize, pName, pScrollBars, pFontFace, pFontSize, pFontColor, pFileDrop, pResize,
  pShortcut, pIme, pRepeat, pSound, pMouseMove, pAddImage, pSelText, pHandle, pEnabled, pSelStart, pSelLength,
  pUrl, pRight, pBelow, pFileDropped, pStyle, pW, pH, pPosition, pCol, pRow, pSort, pKind, pLayout, pMulti,
  pPocket, pPopup, pHint, pWrap, pClosed, pOpened,
};

// Indexed by the PartAlign value that AlignmentOf returns, cast to int. Reading レイアウト indexes it
// directly, and writing it searches the six entries for an exact match. PartValue of a splitter
// treats entry 0 as no layout and returns empty text for it.
const char* const kLayoutWords[] = {"なし", "上", "下", "左", "右", "全体"};

// A linear search over the listed kinds. An empty list never matches.
bool In(int kind, std::initializer_list<int> kinds) {
  for (int k : kinds)
    if (k == kind) return true;
  return false;
}

// The colour number keeps red in the low byte, green in the next and blue in the third; anything
// above bit 23 is ignored. ColourNumber packs the same way, so QColor(1, 2, 3) becomes 0x030201,
// which is 197121.
QColor ColourOf(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }
int ColourNumber(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

std::string Num(long long n) { return std::to_string(n); }

// int(d): a decimal integer (or "$" hexadecimal) text, else d.
int IntOr(const std::string& text, int fallback) {
  // Blanks around the text are trimmed before it is parsed. On failure the fallback is returned
  // directly, whatever ReadIntegerText left in value.
  int value = fallback;
  if (!ReadIntegerText(TrimBlanks(text), value)) return fallback;
  return value;
}

// Text positions of edit parts count Shift_JIS bytes; Qt counts UTF-16
// units. These two are the only crossing between them.
int BytesBefore(const QString& text, int qtPos) {
  // The position is clamped into the text first. The prefix then goes through the same conversion
  // that reading a part's text uses, and the converted length is the byte offset the script sees.
  qtPos = std::clamp(qtPos, 0, static_cast<int>(text.size()));
  return static_cast<int>(platform::FromQStringLines(text.left(qtPos)).size());
}
// Walks the text one character at a time, taking a surrogate pair as a single step, until the
// converted bytes reach the requested count. A count that ends inside a two-byte character
// therefore lands after that character. For example, "aあ" with bytes 2 gives position 2. A count
// past the end gives the text's length, and zero or less gives 0.
int QtPosOfBytes(const QString& text, long long bytes) {
  if (bytes <= 0) return 0;
  long long used = 0;
  int i = 0;
  while (i < text.size() && used < bytes) {
    const int step = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    used += static_cast<long long>(platform::FromQStringLines(text.mid(i, step)).size());
    i += step;
  }
  return i;
}

// Only line edits, plain and rich text edits, and combo boxes have text here; any other widget, or
// null, gives an empty string. For a combo box this is its current text.
QString TextOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
  if (auto* r = qobject_cast<QTextEdit*>(w)) return r->toPlainText();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return QString();
}

// Every item is followed by CRLF, so a non-empty list ends with a line break and an empty list
// gives "".
std::string Lines(const QStringList& items) {
  std::string out;
  for (const QString& s : items) out += platform::FromQString(s) + "\r\n";
  return out;
}

// Empty lines inside the text are kept. Only the one empty piece that a final line break leaves is
// dropped, and empty text therefore yields an empty list.
QStringList SplitLines(const std::string& text) {
  QString q = platform::ToQStringLines(text);
  QStringList lines = q.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

// Items in the order of their texts, letters compared without case; equal
// texts keep their order.
QStringList SortedItems(QStringList items) {
  // stable_sort keeps items whose texts compare equal without case in their original order, for
  // example "b" before "B".
  std::stable_sort(items.begin(), items.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return items;
}

// The list is rebuilt from the texts alone, so the current row and any selection are not carried
// over the sort.
void SortListItems(QListWidget* l) {
  QStringList items;
  for (int i = 0; i < l->count(); ++i) items << l->item(i)->text();
  l->clear();
  l->addItems(SortedItems(items));
}

// The current text is restored only when the combo is editable; a non-editable combo's current
// item after the sort is whatever addItems leaves.
void SortComboItems(QComboBox* c) {
  const QString keep = c->currentText();
  QStringList items;
  for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
  c->clear();
  c->addItems(SortedItems(items));
  if (c->isEditable()) c->setEditText(keep);
}

// findChild searches the whole subtree of the widget for a button group named "radio". A null
// widget gives null.
QButtonGroup* RadioGroupOf(QWidget* w) { return w ? w->findChild<QButtonGroup*>("radio") : nullptr; }

// Only non-empty cells are copied into the database. With trim, blank rows at the top and bottom
// are dropped and the remaining rows shift up, while blank columns stay. For example, blank rows 0
// and 1 followed by "x" in row 2 put "x" in row 0 of the result.
std::string GridAsCsv(QTableWidget* g, bool trim) {
  TCsvDb db;
  for (int r = 0; r < g->rowCount(); ++r)
    for (int c = 0; c < g->columnCount(); ++c)
      if (QTableWidgetItem* item = g->item(r, c); item && !item->text().isEmpty())
        db.SetCell(c, r, platform::FromQString(item->text()));
  if (trim) {
    // The widest row is found once: MaxColCount walks every row.
    const int columns = db.MaxColCount();
    // A row is blank when none of its cells up to the widest row's column count holds text.
    auto blank = [&](int r) {
      for (int c = 0; c < columns; ++c)
        if (!db.GetCell(c, r).empty()) return false;
      return true;
    };
    // When every row is blank, last ends at -1 and first at 0, so the copy loop does not run and
    // the result is the text of an empty database.
    int last = db.RowCount() - 1;
    while (last >= 0 && blank(last)) --last;
    int first = 0;
    while (first <= last && blank(first)) ++first;
    TCsvDb cut;
    for (int r = first; r <= last; ++r)
      for (int c = 0; c < columns; ++c)
        if (!db.GetCell(c, r).empty()) cut.SetCell(c, r - first, db.GetCell(c, r));
    return cut.GetCsvText();
  }
  return db.GetCsvText();
}

// Every cell of the table is replaced by a new item from the text, and the table owns those items.
// A text with no rows or no columns still leaves a 1×1 table with no cells set.
void SetGridFromCsv(QTableWidget* g, const std::string& csv) {
  TCsvDb db;
  db.SetCsvText(csv);
  // The widest row is found once per assignment: MaxColCount walks every row.
  const int columns = db.MaxColCount();
  // The rows go first and come back after the columns are set: the table
  // keeps its cells row by row, and a column added or removed under many
  // rows moves every row after it, once per row.
  g->setRowCount(0);
  g->setColumnCount(std::max(columns, 1));
  g->setRowCount(std::max(db.RowCount(), 1));
  for (int r = 0; r < db.RowCount(); ++r)
    for (int c = 0; c < columns; ++c)
      g->setItem(r, c, new QTableWidgetItem(platform::ToQString(db.GetCell(c, r))));
}

// The event slot an event property binds, or -1.
int SlotOfProperty(int id) {
  // Maps event properties to the slot numbers used by FireEvent and the records' eventPositions.
  // Any other property, 並び替え and ポップアップ included, gives -1, so WriteKnownProperty treats it as an
  // ordinary setting.
  switch (id) {
    case pEvent: return 0;
    case pClick: return 1;
    case pDblClick: return 2;
    case pMouseDown: return 3;
    case pMouseUp: return 4;
    case pKeyDown: return 5;
    case pKeyUp: return 6;
    case pChange: return 7;
    case pMouseMove: return 8;
    case pFileDropped: return 9;
    case pClosed: return 10;
    case pOpened: return 11;
    default: return -1;
  }
}

// The action of a menu part, or null.
QAction* MenuActionOf(const TObjNode& record) {
  // Pop-up parts are excluded: only a kPartMenu record with a control can give an action. The cast
  // yields null when the held object is null or is not an action.
  if (record.kind != kPartMenu || !record.control) return nullptr;
  return qobject_cast<QAction*>(static_cast<TPartControl*>(record.control)->object.data());
}

// The slot that binding イベント fills as well.
int NaturalSlot(int kind) {
  // Part kinds are grouped by the slot that binding イベント also fills. The kinds in the first group
  // also get slot 1 (click), those in the second get slot 7 (change), kinds 2 and 7 get slot 3
  // (mouse down), and any other kind gets only slot 0.
  if (In(kind, {0, 4, 5, 9, 10, 12, 13, 14, 15, 17, 20})) return 1;
  if (In(kind, {1, 3, 11, 16, 19, 21, 22})) return 7;
  if (In(kind, {2, 7})) return 3;
  return -1;
}

}  // namespace

// Reads resolve the name through PartOfName and its error lines. Writes take the name as written
// unless it starts with a double quote or a backquote, in which case it is evaluated first; the
// word is then looked up with the second argument false and, failing that, true. wordOut is set
// only on success.
TObjNode* TPartLayer::FindPart(const std::string& partName, PHashNode* wordOut, bool forWrite) {
  TfrmPino& frm = Frm();
  if (!forWrite) return &PartOfName(partName, wordOut);
  const std::string name = !partName.empty() && (partName[0] == '"' || partName[0] == '`')
                               ? frm.EvalArgText(partName) : partName;
  PHashNode word = frm.base.words.Find(name, false);
  if (!word) word = frm.base.words.Find(name, true);
  // Called for its effect before any record is fetched, so the main window's record, id 0, is in
  // place when the word names the main window.
  MainRecord();
  TObjNode* record = word && word->kind == kWordPart ? frm.base.parts.GetItem(word->id) : nullptr;
  // A missing word, a word that is not a part, an empty slot and a retired part all give the same
  // "not created" error.
  if (!record || !Alive(record)) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", name));
  if (wordOut) *wordOut = word;
  return record;
}

// ---------------------------------------------------------------------------
// Reading

std::string TPartLayer::ReadProperty(const std::string& part, const std::string& property, std::string& tag) {
  // The reading path: shared properties are answered in the first switch, and properties that
  // depend on the kind are answered in the second. The property name is normalised only for error
  // and warning messages; PartPropertyId takes it as given.
  TfrmPino& frm = Frm();
  PHashNode word;
  TObjNode& record = *FindPart(part, &word, false);
  const int kind = record.kind;
  QWidget* w = WidgetOf(&record);
  const std::string normal = NormalizeWordName(std::string(TrimBlanks(property)));
  const int id = PartPropertyId(property);
  // Declared to return std::string only so it can sit in return expressions; it always throws the
  // "undefined property" error naming the part and its kind.
  auto refuse = [&]() -> std::string {
    throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"(\"%s\")の設定項目\"%s\"は未定義です。", record.name,
                               std::string(PartKindWord(kind)), normal));
  };
  if (id < 0) return refuse();
  const bool menu = kind == kPartMenu || kind == kPartPopup;
  // tag starts as "e", and each reading that returns text switches it to "s" before returning.
  tag = "e";
  // The drawing surface of a form part (and of the main window).
  QWidget* form = kind == kPartForm ? FormWidget(record) : nullptr;
  QWidget* geometry = form ? form : w;
  switch (id) {
    case pX: case pY: case pWidth: case pW: case pHeight: case pH: case pPosition: case pSize: case pRight:
    case pBelow: {
      // Menus and pop-ups, and parts without a widget, have no geometry to report.
      if (menu || !geometry) return refuse();
      // A form's size is its client area's; a part's place counts from its
      // parent's client area.
      QRect r = form && form->isWindow() ? QRect(form->geometry().topLeft(), form->contentsRect().size())
                                         : geometry->geometry();
      // Only parts are shifted by their parent's client origin. For example, a part at y 30 under
      // a 20-pixel menu bar on the main window reads 10.
      if (!form) r.translate(-ClientOrigin(geometry->parentWidget()));
      const int left = form ? form->x() : r.x(), top = form ? form->y() : r.y();
      const int width = r.width(), height = r.height();
      switch (id) {
        case pX: return Num(left);
        case pY: return Num(top);
        case pWidth: case pW: return Num(width);
        case pHeight: case pH: return Num(height);
        case pPosition: tag = "s"; return "(" + Num(left) + "," + Num(top) + ")";
        case pSize:
          tag = "s";
          // The size text gives right and bottom as left plus width and top plus height, added as
          // long long so large values cannot overflow int. For example, a part at (10,20) that is
          // 100×50 reads "(10,20,110,70)".
          return "(" + Num(left) + "," + Num(top) + "," + Num(0LL + left + width) + "," + Num(0LL + top + height) + ")";
        // 右 and 下 give the point where a following part would go, one part spacing beyond this
        // part's right edge or bottom edge.
        case pRight: tag = "s"; return "(" + Num(0LL + left + width + PartSpacing()) + "," + Num(top) + ")";
        default: tag = "s"; return "(" + Num(left) + "," + Num(0LL + top + height + PartSpacing()) + ")";
      }
    }
    case pVisible:
      // A menu item's visibility and enabled state come from its action rather than from a widget.
      if (QAction* a = MenuActionOf(record)) return a->isVisible() ? "1" : "0";
      // isHidden reports only the part's own hidden flag, so a part that is shown on a hidden form
      // still reads 1.
      return geometry && !geometry->isHidden() ? "1" : "0";
    case pEnabled:
      if (QAction* a = MenuActionOf(record)) return a->isEnabled() ? "1" : "0";
      return geometry && geometry->isEnabled() ? "1" : "0";
    case pName: tag = "s"; return record.name;
    case pKind: tag = "s"; return std::string(PartKindWord(kind));
    case pPocket: tag = "s"; return record.pocket;
    // Reading ファイルドロップ always gives empty text, whether or not drops are on.
    case pFileDrop: tag = "s"; return std::string();
    case pHandle: return Num(HandleOf(record));
    case pLayout:
      tag = "s";
      return w && !menu ? kLayoutWords[static_cast<int>(AlignmentOf(w))] : std::string();
    case pHint: tag = "s"; return w ? platform::FromQString(w->toolTip()) : std::string();
    // Pictures read back the file text last assigned, which is kept in the part's word.
    case pImage: case pAddImage: tag = "s"; return word->GetValue();
    case pEvent:
      tag = "s";
      // Reading イベント runs the code bound to slot 0 at once. Errors in that code stay inside
      // FireEvent, and the reading itself gives empty text.
      FireEvent(record.id, 0);
      return std::string();
    case pClick: case pDblClick: case pMouseDown: case pMouseUp: case pKeyDown: case pKeyUp: case pChange:
    case pMouseMove: case pFileDropped: case pClosed: case pOpened: case pSort: case pPopup:
      tag = "s";
      // Event properties and 並び替え and ポップアップ cannot be read: a warning is reported and the reading
      // goes on with empty text.
      ReportWarning(frm.base, "\"%s,%s\"は、未定義です。", record.name, normal);
      return std::string();
    default:
      break;
  }

  // Readings that depend on the kind.
  switch (id) {
    case pText: case pTitle: {
      tag = "s";
      // For a browser part, テキスト gives the current address and タイトル gives the page title.
      if (kind == kPartBrowser) {
        IBrowserView& view = static_cast<TBrowserPart*>(w)->View();
        return platform::FromQString(id == pTitle ? view.Title() : view.Url().toString());
      }
      // For parts other than forms, タイトル is the text last stored in the word, not anything taken
      // from the control.
      if (id == pTitle && kind != kPartForm) return word->GetValue();
      switch (kind) {
        case kPartButton: case kPartCheck: return platform::FromQString(static_cast<QAbstractButton*>(w)->text());
        case kPartEdit: return platform::FromQString(static_cast<QLineEdit*>(w)->text());
        case kPartCombo: return platform::FromQString(static_cast<QComboBox*>(w)->currentText());
        case kPartMemo: case kPartRich: return platform::FromQStringLines(TextOf(w));
        case kPartLabel: return platform::FromQString(static_cast<QLabel*>(w)->text());
        case kPartForm: return platform::FromQString(form->windowTitle());
        case kPartPanel: {
          auto* label = w->findChild<QLabel*>("caption");
          return label ? platform::FromQString(label->text()) : std::string();
        }
        case kPartList: {
          auto* l = static_cast<QListWidget*>(w);
          // In multi-select mode, each selected item's text is followed by CRLF, in list order;
          // otherwise the current row's text is returned, or empty text when there is none.
          if (l->selectionMode() == QAbstractItemView::MultiSelection) {
            std::string out;
            for (int i = 0; i < l->count(); ++i)
              if (l->item(i)->isSelected()) out += platform::FromQString(l->item(i)->text()) + "\r\n";
            return out;
          }
          QListWidgetItem* item = l->currentRow() >= 0 ? l->item(l->currentRow()) : nullptr;
          return item ? platform::FromQString(item->text()) : std::string();
        }
        case kPartRadio: {
          QAbstractButton* b = RadioGroupOf(w) ? RadioGroupOf(w)->checkedButton() : nullptr;
          return b ? platform::FromQString(b->text()) : std::string();
        }
        // テキスト of a grid drops the blank rows at both ends, whereas アイテム gives the untrimmed CSV.
        case kPartGrid: return GridAsCsv(static_cast<QTableWidget*>(w), true);
        case kPartEditor: return EditorOf(w).GetText();
        case kPartMenu: return MenuActionOf(record) ? MenuCaption(MenuActionOf(record)) : std::string();
        case kPartTabs: {
          auto* t = static_cast<QTabWidget*>(w);
          std::string out;
          // The captions of all tabs, one per line, each ended by CRLF.
          for (int i = 0; i < t->count(); ++i) out += platform::FromQString(t->tabText(i)) + "\r\n";
          return out;
        }
        // The remaining kinds give back the text last stored in their word.
        default: return word->GetValue();
      }
    }
    case pItems: {
      tag = "s";
      QStringList items;
      if (auto* c = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
      } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        for (int i = 0; i < l->count(); ++i) items << l->item(i)->text();
      } else if (kind == kPartRadio) {
        for (QAbstractButton* b : RadioGroupOf(w)->buttons()) items << b->text();
      } else if (kind == kPartGrid) {
        return GridAsCsv(static_cast<QTableWidget*>(w), false);
      } else if (In(kind, {kPartForm, kPartPanel, kPartScroll, kPartTabs})) {
        std::string out;
        if (QWidget* host = ChildHost(record)) {
          // Only direct children of the host are listed, and each must carry a part tag of 1 or
          // more. The record for that id must still hold this very widget, which skips a widget
          // whose id now belongs to a record with another control or none.
          for (QObject* child : host->children()) {
            const QVariant t = child->property(kPartTagProperty);
            if (!child->isWidgetType() || !t.isValid() || t.toInt() < 1) continue;
            TObjNode* r = Record(t.toInt());
            if (r && WidgetOf(r) == child) out += r->name + "\r\n";
          }
        }
        return out;
      } else if (kind == kPartTree) {
        std::string out;
        // The path of each tree node, in the order TreeNodes returns them, one per line.
        for (QTreeWidgetItem* n : TreeNodes(static_cast<QTreeWidget*>(w))) out += TreeNodePath(n) + "\r\n";
        return out;
      } else {
        return std::string();
      }
      return Lines(items);
    }
    // For combos, lists and grids, Qt reports -1 when there is no current item. A radio group
    // gives the index of its checked button in buttons() order, and indexOf of a null button also
    // gives -1. Kinds not listed read "0".
    case pValue:
      switch (kind) {
        case kPartBar: return Num(static_cast<QScrollBar*>(w)->value());
        case kPartCombo: return Num(static_cast<QComboBox*>(w)->currentIndex());
        case kPartList: return Num(static_cast<QListWidget*>(w)->currentRow());
        case kPartRadio: {
          QButtonGroup* g = RadioGroupOf(w);
          return Num(g ? g->buttons().indexOf(g->checkedButton()) : -1);
        }
        case kPartGrid: return Num(static_cast<QTableWidget*>(w)->currentRow());
        case kPartCheck: return static_cast<QCheckBox*>(w)->isChecked() ? "1" : "0";
        case kPartTabs: return Num(static_cast<QTabWidget*>(w)->currentIndex());
        case kPartAnime: return Num(static_cast<TAnimeBox*>(w)->Interval());
        case kPartMenu: return MenuActionOf(record) && MenuActionOf(record)->isChecked() ? "1" : "0";
        default: return "0";
      }
    // 最大値 and 最小値 come from the scroll bar; every other kind reads "0".
    case pMax: return kind == kPartBar ? Num(static_cast<QScrollBar*>(w)->maximum()) : "0";
    case pMin: return kind == kPartBar ? Num(static_cast<QScrollBar*>(w)->minimum()) : "0";
    case pOrientation:
      if (kind != kPartBar) return refuse();
      tag = "s";
      return static_cast<QScrollBar*>(w)->orientation() == Qt::Vertical ? "縦" : "横";
    case pEditable:
      switch (kind) {
        case kPartEdit: return static_cast<QLineEdit*>(w)->isReadOnly() ? "0" : "1";
        case kPartMemo: return static_cast<QPlainTextEdit*>(w)->isReadOnly() ? "0" : "1";
        case kPartRich: return static_cast<QTextEdit*>(w)->isReadOnly() ? "0" : "1";
        case kPartCombo: return static_cast<QComboBox*>(w)->isEditable() ? "1" : "0";
        case kPartGrid:
          // A grid or tree counts as editable unless its edit triggers are exactly none.
          return static_cast<QTableWidget*>(w)->editTriggers() == QAbstractItemView::NoEditTriggers ? "0" : "1";
        case kPartTree:
          return static_cast<QTreeWidget*>(w)->editTriggers() == QAbstractItemView::NoEditTriggers ? "0" : "1";
        case kPartEditor: return EditorOf(w).ReadOnly() ? "0" : "1";
        default: return refuse();
      }
    case pColor:
      // Track and animation boxes are recognised by their type before the kind list is checked,
      // and each answers with the colour it keeps itself.
      if (auto* track = dynamic_cast<TTrackBox*>(w)) return Num(ColourNumber(track->TrackColor()));
      if (auto* anime = dynamic_cast<TAnimeBox*>(w)) return Num(ColourNumber(anime->Color()));
      if (!In(kind, {1, 4, 5, 6, 7, 8, 9, 10, 15, 16, 18, 21}) || !geometry) return "0";
      // The part's own colour, also while it is disabled (the palette's
      // current group then holds the greyed one).
      return Num(ColourNumber(geometry->palette().color(QPalette::Active, kind == kPartEdit || kind == kPartMemo || kind == kPartRich ||
                                                                kind == kPartList || kind == kPartCombo || kind == kPartGrid
                                                            ? QPalette::Base
                                                            : QPalette::Window)));
    case pScrollBars: {
      if (!In(kind, {kPartMemo, kPartRich})) return refuse();
      tag = "s";
      auto* a = static_cast<QAbstractScrollArea*>(w);
      // Any policy other than always-off counts as shown, so an as-needed bar reads as present.
      // With both bars off the result is empty text.
      const bool v = a->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
      const bool h = a->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
      return v && h ? "両方" : v ? "縦" : h ? "横" : "";
    }
    case pFontFace: case pFontSize: case pFontColor: {
      const bool fonted = In(kind, {0, 1, 4, 5, 6, 8, 9, 10, 21});
      if (id == pFontFace) {
        tag = "s";
        // The face is the one remembered when フォント was last written, not the family of the
        // widget's current QFont.
        return fonted ? static_cast<TPartControl*>(record.control)->fontFace : std::string();
      }
      if (!fonted) return "0";
      if (id == pFontSize) return Num(w->font().pointSize());
      return Num(ColourNumber(w->palette().color(QPalette::Active, QPalette::WindowText)));
    }
    case pResize:
      if (kind != kPartForm) return "0";
      // A form reads as not resizable exactly when its minimum and maximum sizes are equal, which
      // is what setting サイズ変更 to 0 does through setFixedSize.
      return form->minimumSize() == form->maximumSize() ? "0" : "1";
    case pSound:
      tag = "s";
      return kind == kPartAnime ? static_cast<TAnimeBox*>(w)->waveFile : std::string();
    case pShortcut:
      tag = "s";
      return MenuActionOf(record) ? TextOfShortcut(MenuActionOf(record)->shortcut()) : std::string();
    case pUrl:
      tag = "s";
      return kind == kPartBrowser ? platform::FromQString(static_cast<TBrowserPart*>(w)->View().Url().toString())
                                  : std::string();
    case pIme: {
      // Only the value stored when the property was written is read back. Anything outside 1 to 4,
      // and every kind not listed, reads 0.
      const int mode = w && In(kind, {1, 4, 6, 16, 21}) ? w->property("pinoIme").toInt() : 0;
      return Num(mode >= 1 && mode <= 4 ? mode : 0);
    }
    case pRepeat: return kind == kPartAnime ? Num(static_cast<TAnimeBox*>(w)->RepeatTime()) : "0";
    case pSelText: case pSelStart: case pSelLength: {
      if (id == pSelText) tag = "s";
      if (kind == kPartEditor) {
        const TEditor& e = EditorOf(w);
        return id == pSelText ? e.GetSelText() : Num(id == pSelStart ? e.GetSelStart() : e.GetSelLength());
      }
      if (kind == kPartList && id == pSelText) {
        auto* l = static_cast<QListWidget*>(w);
        return l->currentItem() ? platform::FromQString(l->currentItem()->text()) : std::string();
      }
      // For a tree, 選択位置 is the current node's index in TreeNodes order, or -1 when there is none,
      // and 選択文字数 always reads 0.
      if (kind == kPartTree) {
        auto* t = static_cast<QTreeWidget*>(w);
        if (id == pSelText) return t->currentItem() ? platform::FromQString(t->currentItem()->text(0)) : std::string();
        if (id == pSelStart) {
          const auto nodes = TreeNodes(t);
          for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == t->currentItem()) return Num(static_cast<long long>(i));
          return "-1";
        }
        return "0";
      }
      // Selections are measured in UTF-16 units of the widget text and converted to Shift_JIS byte
      // offsets only at the end. Without a selection, the start is the caret and the length is 0.
      int start = 0, length = 0;
      QString text = TextOf(w);
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        length = static_cast<int>(e->selectedText().size());
      } else if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) {
        QLineEdit* e2 = c->lineEdit();
        start = e2->hasSelectedText() ? e2->selectionStart() : e2->cursorPosition();
        length = static_cast<int>(e2->selectedText().size());
      } else if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) {
        auto* m = qobject_cast<QPlainTextEdit*>(w);
        const QTextCursor cur = m ? m->textCursor() : qobject_cast<QTextEdit*>(w)->textCursor();
        start = cur.selectionStart();
        length = cur.selectionEnd() - cur.selectionStart();
      } else {
        return id == pSelText ? std::string() : "0";
      }
      // The selected text goes through the same line conversion as reading the whole text.
      if (id == pSelText) return platform::FromQStringLines(text.mid(start, length));
      // Both ends are converted and subtracted, so the length counts bytes. For example, in "あいう"
      // with "い" selected, the start reads 2 and the length reads 2.
      const int byteStart = BytesBefore(text, start);
      if (id == pSelStart) return Num(byteStart);
      return Num(BytesBefore(text, start + length) - byteStart);
    }
    case pStyle:
      switch (kind) {
        case kPartEdit: return static_cast<QLineEdit*>(w)->hasFrame() ? "1" : "0";
        case kPartMemo: return static_cast<QFrame*>(w)->frameShape() == QFrame::NoFrame ? "0" : "1";
        case kPartForm: {
          const QVariant style = form->property("pinoStyle");
          // A form whose style was never written reads 2.
          return Num(style.isValid() ? style.toInt() : 2);
        }
        case kPartPanel: {
          auto* f = static_cast<QFrame*>(w);
          // A panel without a frame reads 3 when it was given style 3 and 0 otherwise; a framed
          // panel reads 1 when sunken and 2 otherwise, matching what writing スタイル sets.
          if (f->frameShape() == QFrame::NoFrame) return f->property("pinoSpace").toBool() ? "3" : "0";
          return f->frameShadow() == QFrame::Sunken ? "1" : "2";
        }
        default: return refuse();
      }
    case pCol: case pRow: {
      if (kind == kPartGrid) {
        auto* g = static_cast<QTableWidget*>(w);
        return Num(id == pCol ? g->currentColumn() : g->currentRow());
      }
      if (kind == kPartMemo || kind == kPartRich) {
        auto* m = qobject_cast<QPlainTextEdit*>(w);
        const QTextCursor cur = m ? m->textCursor() : qobject_cast<QTextEdit*>(w)->textCursor();
        // In memos, 行 is the block number of the caret, and 列 is the caret's byte offset within
        // that line.
        if (id == pRow) return Num(cur.blockNumber());
        return Num(BytesBefore(cur.block().text(), cur.positionInBlock()));
      }
      if (kind == kPartEditor) return Num(id == pCol ? EditorOf(w).Col() : EditorOf(w).Row());
      return refuse();
    }
    case pMulti:
      // For kinds other than lists, 複数選択 reads as empty text with the "s" tag rather than as a
      // number.
      if (kind != kPartList) { tag = "s"; return std::string(); }
      return static_cast<QListWidget*>(w)->selectionMode() == QAbstractItemView::MultiSelection ? "1" : "0";
    case pWrap:
      switch (kind) {
        case kPartMemo: case kPartRich:
          // A memo counts as wrapping when its horizontal bar is always off, which is how writing
          // 折り返し sets it.
          return static_cast<QAbstractScrollArea*>(w)->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? "1" : "0";
        case kPartEditor: return EditorOf(w).ScrollBars() == ssVertical ? "1" : "0";
        // Tabs read 1 when they show no scroll buttons.
        case kPartTabs: return static_cast<QTabWidget*>(w)->usesScrollButtons() ? "0" : "1";
        default: return refuse();
      }
    case pStretch: case pTransparent:
      // Kinds without the setting read 伸縮 as empty text and 透明 as "0".
      if (!In(kind, {kPartImage, kPartForm, kPartAnime}) && !(id == pTransparent && kind == kPartLabel)) {
        if (id == pStretch) tag = "s";
        return id == pStretch ? std::string() : "0";
      }
      // Both flags are dynamic properties on the widget, set only by writing them.
      return w && w->property(id == pStretch ? "pinoStretch" : "pinoTransparent").toBool() ? "1" : "0";
    case pButtons: {
      if (kind != kPartAnime) return refuse();
      auto* anime = static_cast<TAnimeBox*>(w);
      // 1 means only the first button set is used and 2 only the second; both or neither read 0.
      if (anime->UseButton() && !anime->UseButton2()) return "1";
      return anime->UseButton2() && !anime->UseButton() ? "2" : "0";
    }
    default:
      return refuse();
  }
}

// The value depends only on the part id, so it is stable for the part's life and never zero for
// ids of zero or more. For example, part 5 gives 65541.
long long TPartLayer::HandleOf(const TObjNode& record) const {
  // A stable non-zero number per part: the window id when there is one,
  // else one made from the part id.
  return 0x10000 + record.id;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// Appends every picture file named on a line as a frame; the box takes each
// frame's size. A file that cannot be read fails the setting.
void AddAnimeFrames(TfrmPino& frm, TAnimeBox* anime, const std::string& files) {
  // Blank lines are skipped. The box is resized for each frame, so after the loop it has the size
  // of the last picture read.
  for (const QString& line : SplitLines(files)) {
    if (line.trimmed().isEmpty()) continue;
    const QImage frame = LoadPictureFile(frm, platform::FromQString(line));
    anime->AddFrame(frame);
    anime->resize(frame.size());
  }
}

// A kind that does not take the property; the frame words the message.
struct Refusal : std::runtime_error {
  explicit Refusal(const std::string& detail = std::string()) : std::runtime_error(detail) {}
};

// Three colour roles are set so that labels, buttons and text fields all draw their text in the
// new colour.
void SetTextColour(QWidget* w, int colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, ColourOf(colour));
  p.setColor(QPalette::ButtonText, ColourOf(colour));
  p.setColor(QPalette::Text, ColourOf(colour));
  w->setPalette(p);
}

}  // namespace

// The writing path: the part is looked up for writing, その is pointed at it, the property id is
// checked, and WriteKnownProperty does the work. Any failure from WriteKnownProperty is reworded
// as a failure to set that property of that object.
void TPartLayer::WriteProperty(const std::string& part, const std::string& property, const std::string& valueText) {
  TfrmPino& frm = Frm();
  TPinoBase& base = frm.base;
  PHashNode word;
  TObjNode& record = *FindPart(part, &word, true);
  // その takes the part word's contents but keeps its own name, so later uses of その reach this part.
  if (const PHashNode& so = base.Held(HeldWord::So)) {
    const std::string soName = so->name;
    so->Assign(*word);
    so->name = soName;
  }
  const int kind = record.kind;
  const std::string kindWord(PartKindWord(kind));
  const std::string normal = NormalizeWordName(std::string(TrimBlanks(property)));
  const int id = PartPropertyId(property);
  // An unknown property name fails before any change is made to the part.
  if (id < 0)
    throw EPino(FormatErrorMsg(base, "部品\"%s\"(\"%s\")の設定項目\"%s\"は未定義です。", part, kindWord, normal));
  try {
    WriteKnownProperty(record, word, id, valueText);
  } catch (const EPino&) {
    throw EPino(FormatErrorMsg(base, "オブジェクト\"%s\"(%s)の項目,\"%s\"の設定に失敗しました。", record.name, kindWord,
                               normal));
  } catch (const std::exception& e) {
    throw EPino(FormatErrorMsg(base, "オブジェクト\"%s\"(%s)の項目,\"%s\"の設定に失敗しました。%s", record.name,
                               kindWord, normal, std::string(e.what())));
  }
  // After any successful write, the parent's alignment is applied again, since a new size, place
  // or visibility can change how the parent's aligned parts are laid out. Top-level windows are
  // skipped.
  if (QWidget* w = WidgetOf(&record); w && !w->isWindow())
    if (QWidget* parent = w->parentWidget()) ApplyAlignment(parent);
}

// Applies one known property to a live record. WriteProperty calls it with the script's value
// text, and AssignValue calls it with a quoted literal. Refusal means the kind does not take the
// property; other errors come from evaluating or parsing the value.
void TPartLayer::WriteKnownProperty(TObjNode& record, const PHashNode& word, int id, const std::string& valueText) {
  TfrmPino& frm = Frm();
  TPinoBase& base = frm.base;
  const int kind = record.kind;
  QWidget* w = WidgetOf(&record);
  QWidget* form = kind == kPartForm ? FormWidget(record) : nullptr;
  QWidget* geometry = form ? form : w;
  const bool menu = kind == kPartMenu || kind == kPartPopup;
  QAction* item = MenuActionOf(record);
  // A part's place counts from its parent's client area; a form's size is
  // its client area's.
  const QPoint origin = w && !form && !w->isWindow() ? ClientOrigin(w->parentWidget()) : QPoint();
  // Sizes given for a form are client sizes, so the frame is added. For example, a form 320 wide
  // whose client area is 300 wide has a frame of 20, and setting 幅 to 400 makes it 420 wide.
  const QSize frame = form ? form->size() - form->contentsRect().size() : QSize(0, 0);
  // Evaluates the value text afresh on each call.
  auto text = [&] { return frm.EvalArgText(valueText); };
  // "(x,y)" as written is read as coordinates; anything else (a text, a
  // variable) is evaluated first.
  auto coordinates = [&] {
    const std::string_view v = TrimBlanks(valueText);
    return !v.empty() && v[0] == '(' ? std::string(v) : text();
  };
  // The value is truncated toward zero, so 3.9 becomes 3 and -3.9 becomes -3. A number outside the
  // int range fails with a range error, and NaN fails the same comparison.
  auto number = [&](const std::string& t) {
    const double d = std::trunc(TfrmPino::TextToNumber(t));
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) throw Refusal("範囲チェックエラー");
    return static_cast<int>(d);
  };
  // A value starting with '#' is read by ParseColorValue; any other value is read as an integer,
  // and the fallback is used when that fails.
  auto colour = [&](const std::string& t, int fallback) {
    const std::string v(TrimBlanks(t));
    return !v.empty() && v[0] == '#' ? ParseColorValue(v) : IntOr(v, fallback);
  };
  // Refuses when the kind is not listed or the part has no widget.
  auto need = [&](std::initializer_list<int> kinds) {
    if (!In(kind, kinds) || !w) throw Refusal();
  };
  const int slot = SlotOfProperty(id);
  // Event properties are handled before the menu checks, so menus and pop-ups can bind events too.
  // イベント binds slot 0 as the generic binding.
  if (slot >= 0) {
    BindEvent(record, id == pEvent ? 0 : slot, valueText, id == pEvent);
    return;
  }
  // A menu has no window to take dropped files.
  if (menu && id == pFileDrop && text() != "0") throw Refusal("Invalidate Window Handle in FileDrop");
  // Window settings make no sense on menus.
  if (menu && !In(id, {pPocket, pPopup, pMulti, pText, pTitle, pValue, pImage, pShortcut}) &&
      !(item && In(id, {pVisible, pEnabled})))
    throw Refusal();
  // The script places the main window itself: a restored placement still
  // waiting for the window's frame gives way.
  if (form && form == main_ && In(id, {pX, pY, pWidth, pW, pHeight, pH, pSize, pPosition}))
    if (auto* window = dynamic_cast<TMainWindow*>(main_)) window->DropPendingPlacement();
  switch (id) {
    // Places and sizes are brought into the window system's bounds before
    // anything adds to them.
    case pX: case pY: {
      // The script's number is clamped first, then clamped again after the origin is added. The
      // other coordinate keeps the widget's current value.
      const int n = ClampCoordinate(int64_t{number(text())});
      if (!geometry) throw Refusal();
      MoveGeometry(geometry, id == pX ? ClampCoordinate(int64_t{n} + origin.x()) : geometry->x(),
                   id == pY ? ClampCoordinate(int64_t{n} + origin.y()) : geometry->y());
      return;
    }
    case pWidth: case pW: case pHeight: case pH: {
      // A height change on a part also moves the drawing cursor below it. With spacing s, a part
      // at y 10 given height 30 puts the cursor at 40 + s, at the part's own x.
      const int n = ClampExtent(int64_t{number(text())});
      const bool horizontal = id == pWidth || id == pW;
      if (!geometry) throw Refusal();
      if (horizontal) ResizeGeometry(geometry, int64_t{n} + frame.width(), geometry->height());
      else ResizeGeometry(geometry, geometry->width(), int64_t{n} + frame.height());
      // With centring on, a new width re-centres the part horizontally in its parent.
      if (horizontal && base.centering) AdjustInParent(geometry);
      if (!horizontal && !form) {
        base.cursorX = w->x() - origin.x();
        base.cursorY = ClampCoordinate(int64_t{w->y()} - origin.y() + w->height() + PartSpacing());
      }
      return;
    }
    case pSize: {
      // Read as "(left,top,right,bottom)". Width and height are computed in long long and must fit
      // in 32 bits before ClampedRect brings them into the window system's bounds. For example,
      // "(10,20,110,70)" gives 100×50 at (10,20), and the cursor goes to (10, 70 + spacing).
      const TPinoRect r = frm.ParseRect(coordinates());
      if (!geometry) throw Refusal();
      const long long width = static_cast<long long>(r.right) - r.left, height = static_cast<long long>(r.bottom) - r.top;
      if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || width < -0x7FFFFFFF || height < -0x7FFFFFFF)
        throw Refusal("範囲チェックエラー");
      const QRect bounds = ClampedRect(r.left, r.top, width, height);
      MoveGeometry(geometry, ClampCoordinate(int64_t{bounds.x()} + origin.x()), ClampCoordinate(int64_t{bounds.y()} + origin.y()));
      ResizeGeometry(geometry, int64_t{bounds.width()} + frame.width(), int64_t{bounds.height()} + frame.height());
      if (!form) {
        if (base.centering) AdjustInParent(w);
        base.cursorX = bounds.x();
        // The cursor is taken from the unclamped bottom as written, not from the widget's final
        // size.
        base.cursorY = ClampCoordinate(int64_t{r.bottom} + PartSpacing());
      }
      return;
    }
    case pPosition: {
      const TPinoPoint p = frm.ParsePoint(coordinates());
      if (!geometry) throw Refusal();
      MoveGeometry(geometry, ClampCoordinate(int64_t{p.x} + origin.x()), ClampCoordinate(int64_t{p.y} + origin.y()));
      return;
    }
    case pVisible:
      // Showing or hiding a menu item changes the bar's contents, so the bar is laid out again.
      // Animation boxes are shown and hidden through SetShown.
      if (item) {
        item->setVisible(IntOr(text(), 0) != 0);
        if (menuBar_) LayoutMenuBar();
      } else if (auto* anime = dynamic_cast<TAnimeBox*>(w)) anime->SetShown(IntOr(text(), 0) != 0);
      else if (geometry) geometry->setVisible(IntOr(text(), 0) != 0);
      return;
    case pEnabled:
      if (item) item->setEnabled(IntOr(text(), 0) != 0);
      else if (geometry) geometry->setEnabled(IntOr(text(), 0) != 0);
      return;
    // Read-only properties are refused.
    case pName: case pHandle: case pRight: case pBelow: case pKind: throw Refusal();
    // ポケット is free text kept on the record and read back as it was written.
    case pPocket: record.pocket = text(); return;
    case pHint: {
      // Any error, including one from evaluating the value, is swallowed, so setting ヒント never
      // fails.
      try {
        if (w) w->setToolTip(platform::ToQStringLines(text()));
      } catch (...) {
      }
      return;
    }
    case pLayout: {
      // The trimmed value must match one of the six layout words exactly, and the part needs a
      // widget; otherwise the setting is refused.
      const std::string v(TrimBlanks(text()));
      for (int i = 0; i < 6; ++i) {
        if (v == kLayoutWords[i] && w) {
          SetAlignment(w, static_cast<PartAlign>(i));
          return;
        }
      }
      throw Refusal("レイアウトの設定に失敗");
    }
    case pFileDrop: {
      // The value "0" removes drops. Any other value installs a drop handler once, or re-enables
      // an existing one through SetAccept.
      const std::string v = text();
      TFileDrop* drop = TFileDrop::Of(w);
      if (v == "0") {
        if (drop) {
          // It may be the one reporting a drop right now.
          drop->Detach();
          // Taken off the widget at once; freeing waits for the event loop, after any report under
          // way has returned.
          drop->setParent(nullptr);
          drop->deleteLater();
        }
        return;
      }
      if (!w) throw Refusal();
      if (!drop) {
        drop = new TFileDrop(w);
        const int partId = record.id;
        // The callback holds the part id rather than the record pointer, so it reaches the part
        // the same way the bridges do.
        drop->onFileDrop = [this, partId](int, QPoint, const std::vector<std::string>& names) {
          FilesDropped(partId, names);
        };
      }
      drop->SetAccept(true);
      return;
    }
    case pPopup: {
      // The name as written first, then its value.
      std::string popupName = valueText;
      // The value is tried first as written, then evaluated. An empty evaluated name is not looked
      // up.
      TObjNode* popup = base.parts.FindByName(popupName);
      if (!popup) {
        popupName = text();
        popup = popupName.empty() ? nullptr : base.parts.FindByName(popupName);
      }
      // Anything other than a live pop-up part is refused, and the message names the text that was
      // tried.
      if (!Alive(popup) || popup->kind != kPartPopup)
        throw Refusal("\"" + popupName + "は、ポップアップメニューではありません。");
      // Only the listed kinds get the pop-up attached; any other kind accepts the setting without
      // effect.
      if (In(kind, {0, 1, 2, 4, 5, 6, 7, 8, 9, 15, 16, 19, 20})) SetPopupMenu(geometry, popup->id);
      return;
    }
    case pMulti:
      // Only the exact trimmed value "1" turns multi-select on. Kinds other than lists ignore the
      // setting.
      if (kind == kPartList)
        static_cast<QListWidget*>(w)->setSelectionMode(std::string(TrimBlanks(text())) == "1"
                                                           ? QAbstractItemView::MultiSelection
                                                           : QAbstractItemView::SingleSelection);
      return;
    case pText: case pTitle: {
      // The text is stored in the word first, so タイトル readings and kinds that read back from the
      // word see it.
      const std::string v = text();
      word->SetValue(v);
      const QString q = platform::ToQStringLines(v);
      switch (kind) {
        case kPartButton: {
          auto* b = static_cast<QAbstractButton*>(w);
          b->setText(q);
          // A button grows to fit its caption plus 10 pixels, but never shrinks.
          const int needed = QFontMetrics(b->font()).horizontalAdvance(q);
          if (needed > b->width()) b->resize(needed + 10, b->height());
          return;
        }
        case kPartEdit: static_cast<QLineEdit*>(w)->setText(q); return;
        case kPartCombo: static_cast<QComboBox*>(w)->setEditText(q); return;
        case kPartMemo: static_cast<QPlainTextEdit*>(w)->setPlainText(q); return;
        case kPartRich: static_cast<QTextEdit*>(w)->setPlainText(q); return;
        case kPartLabel: {
          auto* l = static_cast<QLabel*>(w);
          l->setText(q);
          // Labels resize to their new text.
          l->adjustSize();
          return;
        }
        case kPartCheck: static_cast<QCheckBox*>(w)->setText(q); return;
        case kPartPanel: {
          // The caption label is made once, below the panel's other children and transparent to
          // the mouse. Each write sets its text and stretches it over the panel's size at that
          // moment.
          auto* label = w->findChild<QLabel*>("caption", Qt::FindDirectChildrenOnly);
          if (!label) {
            label = new QLabel(w);
            label->setObjectName("caption");
            label->setAlignment(Qt::AlignCenter);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
          }
          label->setText(q);
          label->setGeometry(QRect(QPoint(0, 0), w->size()));
          label->lower();
          label->show();
          return;
        }
        case kPartList: {
          auto* l = static_cast<QListWidget*>(w);
          // Only the current item's text changes; with no current item nothing happens.
          if (l->currentRow() >= 0) l->item(l->currentRow())->setText(q);
          return;
        }
        case kPartRadio: {
          QButtonGroup* g = RadioGroupOf(w);
          // Only the checked button's caption changes.
          if (g && g->checkedButton()) g->checkedButton()->setText(q);
          return;
        }
        case kPartForm:
          form->setWindowTitle(q);
          if (record.id == 0) {
            // The main window's title is the application title: the caption
            // of every dialog and question from now on.
            QApplication::setApplicationDisplayName(QString());
            frm.appTitle = v;
            if (base.services) base.services->SetAppTitle(v);
          }
          return;
        case kPartGrid: SetGridFromCsv(static_cast<QTableWidget*>(w), v); return;
        case kPartTabs: {
          auto* t = static_cast<QTabWidget*>(w);
          // Line i sets tab i's caption, extra lines add pages, and surplus tabs are removed from
          // the end together with the parts on them. For example, with three tabs, "A\r\nB"
          // renames the first two and removes the third.
          const QStringList lines = SplitLines(v);
          for (int i = 0; i < lines.size(); ++i) {
            if (i < t->count()) t->setTabText(i, lines[i]);
            else AddTabPage(t, lines[i]);
          }
          while (t->count() > lines.size()) RemoveTabPage(t, static_cast<int>(lines.size()));
          return;
        }
        case kPartMenu:
          if (item) {
            // The caption can change the item's width on the bar, so the bar is laid out again.
            SetMenuCaption(item, v);
            if (menuBar_) LayoutMenuBar();
          }
          return;
        case kPartBrowser: static_cast<TBrowserPart*>(w)->View().SetTitle(platform::ToQString(v)); return;
        case kPartEditor: SetEditorText(w, v); return;
        default: throw Refusal();
      }
    }
    case pItems: {
      const std::string v = frm.ReadStringLiteral(valueText);
      switch (kind) {
        case kPartCombo: {
          auto* c = static_cast<QComboBox*>(w);
          // Combo items skip empty lines, unlike list items. Sorting applies when the combo was
          // set to stay sorted, and the edit text is put back afterwards.
          const QString keep = c->currentText();
          c->clear();
          for (const QString& line : SplitLines(v))
            if (!line.isEmpty()) c->addItem(line);
          if (c->property("pinoSorted").toBool()) SortComboItems(c);
          c->setEditText(keep);
          return;
        }
        case kPartList: {
          auto* l = static_cast<QListWidget*>(w);
          l->clear();
          l->addItems(SplitLines(v));
          if (l->property("pinoSorted").toBool()) SortListItems(l);
          return;
        }
        case kPartRadio: {
          QButtonGroup* g = RadioGroupOf(w);
          // Old buttons leave the group at once and are freed later. New buttons get ids 0, 1, …
          // in line order, which is the order 値 counts.
          for (QAbstractButton* b : g->buttons()) {
            g->removeButton(b);
            b->deleteLater();
          }
          int index = 0;
          for (const QString& line : SplitLines(v)) {
            auto* b = new QRadioButton(line, w);
            g->addButton(b, index++);
            b->show();
          }
          if (auto* radio = dynamic_cast<TRadioGroup*>(w)) radio->ArrangeButtons();
          return;
        }
        case kPartGrid: SetGridFromCsv(static_cast<QTableWidget*>(w), v); return;
        case kPartForm: case kPartPanel: case kPartScroll: case kPartTabs:
          // Each line must name a part word whose part Reparent accepts onto this container. The
          // first line that fails refuses the setting, and parts moved by earlier lines stay where
          // they were moved.
          for (const QString& line : SplitLines(v)) {
            const std::string name = platform::FromQString(line);
            PHashNode child = base.words.Find(name, false);
            TObjNode* r = child && child->kind == kWordPart ? Record(child->id) : nullptr;
            if (!r || !Reparent(*r, record)) throw Refusal();
          }
          return;
        case kPartTree: {
          auto* t = static_cast<QTreeWidget*>(w);
          // The tree is emptied and then filled while the application's events are processed; a
          // quit request stops the filling partway.
          t->clear();
          FillTree(t, v);
          return;
        }
        default: throw Refusal();
      }
    }
    case pValue: {
      // The value is stored in the word before the control is set, even when the kind then
      // refuses.
      const std::string v = text();
      word->SetValue(v);
      switch (kind) {
        case kPartBar: {
          auto* b = static_cast<QScrollBar*>(w);
          // A negative or unreadable value is ignored; anything else is clamped into the bar's
          // range. For example, 150 on a 0–100 bar gives 100.
          const int p = IntOr(v, -1);
          if (p >= 0) b->setValue(std::clamp(p, b->minimum(), b->maximum()));
          return;
        }
        case kPartCombo: {
          auto* c = static_cast<QComboBox*>(w);
          const int i = IntOr(v, -1);
          // An index outside the items is ignored.
          if (i >= 0 && i < c->count()) c->setCurrentIndex(i);
          return;
        }
        case kPartList: {
          auto* l = static_cast<QListWidget*>(w);
          const int i = IntOr(v, -1);
          if (i >= 0 && i < l->count()) l->setCurrentRow(i);
          return;
        }
        case kPartRadio: {
          QButtonGroup* g = RadioGroupOf(w);
          const int i = IntOr(v, -1);
          if (g && i >= 0 && i < g->buttons().size()) g->buttons()[i]->setChecked(true);
          return;
        }
        case kPartGrid: {
          auto* g = static_cast<QTableWidget*>(w);
          const int r = IntOr(v, -1);
          // Row 0 selects row 1 whenever the grid has more than one row. The column stays the
          // current one, or 0 when there is none. For example, "0" on a five-row grid makes row 1
          // current.
          if (r >= 0 && r < g->rowCount()) g->setCurrentCell(r == 0 && g->rowCount() > 1 ? 1 : r, std::max(0, g->currentColumn()));
          return;
        }
        case kPartCheck: static_cast<QCheckBox*>(w)->setChecked(IntOr(v, 0) != 0); return;
        case kPartTabs: static_cast<QTabWidget*>(w)->setCurrentIndex(IntOr(v, 0)); return;
        // The interval goes through number(), so a value beyond the int range is refused.
        case kPartAnime: static_cast<TAnimeBox*>(w)->SetInterval(number(v)); return;
        case kPartMenu: {
          const bool on = IntOr(v, 0) != 0;
          if (!item) throw Refusal();
          // Unchecking also makes the action not checkable, so the item loses its check mark.
          item->setProperty("pinoChecked", on);
          item->setCheckable(on);
          item->setChecked(on);
          return;
        }
        default: throw Refusal();
      }
    }
    case pImage: {
      // A menu item takes the picture as its icon, and empty text clears the icon.
      if (item) {
        const std::string v = frm.ReadStringLiteral(valueText);
        word->SetValue(v);
        item->setIcon(v.empty() ? QIcon() : QIcon(QPixmap::fromImage(LoadPictureFile(frm, v))));
        return;
      }
      need({kPartButton, kPartImage, kPartForm, kPartAnime});
      const std::string v = frm.ReadStringLiteral(valueText);
      word->SetValue(v);
      if (kind == kPartAnime) {
        auto* anime = static_cast<TAnimeBox*>(w);
        // Writing 画像 replaces all frames and starts the animation again.
        anime->ClearFrames();
        AddAnimeFrames(frm, anime, v);
        anime->Start();
        return;
      }
      // Empty text gives a null picture, which clears a button's icon or an image.
      const QImage picture = v.empty() ? QImage() : LoadPictureFile(frm, v);
      if (kind == kPartButton) {
        static_cast<QAbstractButton*>(w)->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
      } else if (kind == kPartImage || kind == kPartForm) {
        // A form draws through its own image view.
        TImageView* view = kind == kPartForm ? FormImageOf(form) : static_cast<TImageView*>(w);
        // A stretching image keeps its size: the picture is drawn to fit it.
        const bool keepSize = view && view->property("pinoStretch").toBool();
        if (view) {
          view->SetPicture(picture);
          if (!picture.isNull() && !keepSize) view->resize(picture.size());
        }
        // An image part resizes its own widget to the picture as well, unless it stretches.
        if (kind == kPartImage && !picture.isNull() && !keepSize) w->resize(picture.size());
      }
      return;
    }
    case pStretch: case pTransparent: {
      const std::string v = text();
      // Only 透明 is stored in the word.
      if (id == pTransparent) word->SetValue(v);
      if (id == pStretch) need({kPartImage, kPartForm, kPartAnime});
      else need({kPartImage, kPartLabel, kPartForm, kPartAnime});
      // 伸縮 must read as an integer above 0, while 透明 takes any number above 0. For example, "0.5"
      // turns 透明 on but leaves 伸縮 off.
      const bool on = id == pStretch ? IntOr(v, 0) > 0 : TfrmPino::TextToNumber(v) > 0;
      w->setProperty(id == pStretch ? "pinoStretch" : "pinoTransparent", on);
      // A form draws through its own image.
      if (kind == kPartForm)
        if (TImageView* img = FormImageOf(form)) {
          img->setProperty(id == pStretch ? "pinoStretch" : "pinoTransparent", on);
          img->update();
        }
      if (auto* anime = dynamic_cast<TAnimeBox*>(w)) {
        if (id == pStretch) anime->stretch = on;
        else anime->SetTransparent(on);
      }
      // A transparent label stops filling its background.
      if (kind == kPartLabel) w->setAutoFillBackground(!on);
      w->update();
      return;
    }
    case pMax: case pMin: {
      need({kPartBar});
      const std::string v = text();
      word->SetValue(v);
      auto* b = static_cast<QScrollBar*>(w);
      if (id == pMax) b->setMaximum(IntOr(v, 0));
      else b->setMinimum(IntOr(v, 0));
      return;
    }
    case pOrientation: {
      need({kPartBar});
      auto* b = static_cast<QScrollBar*>(w);
      // Only "縦" gives a vertical bar; any other text gives a horizontal one. On a change, width
      // and height swap, so a 200×16 bar becomes 16×200.
      const Qt::Orientation o = std::string(text()) == "縦" ? Qt::Vertical : Qt::Horizontal;
      if (o != b->orientation()) {
        b->setOrientation(o);
        b->resize(b->height(), b->width());
      }
      return;
    }
    case pEditable: {
      need({kPartEdit, kPartCombo, kPartMemo, kPartGrid, kPartEditor, kPartTree, kPartRich});
      const std::string v = text();
      word->SetValue(v);
      // Any non-zero number makes the part editable, and 0 makes it read-only; a value that is not
      // a number in range is refused.
      const int n = number(v);
      switch (kind) {
        case kPartEdit: static_cast<QLineEdit*>(w)->setReadOnly(n == 0); break;
        case kPartMemo: static_cast<QPlainTextEdit*>(w)->setReadOnly(n == 0); break;
        case kPartRich: static_cast<QTextEdit*>(w)->setReadOnly(n == 0); break;
        case kPartEditor: EditorOf(w).SetReadOnly(n == 0); break;
        case kPartCombo: {
          auto* c = static_cast<QComboBox*>(w);
          c->setEditable(n != 0);
          // An editable combo gets no completer.
          if (n != 0) c->setCompleter(nullptr);
          break;
        }
        case kPartGrid: {
          auto* g = static_cast<QTableWidget*>(w);
          g->setEditTriggers(n > 0 ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
          // An editable grid selects single cells, and a read-only grid selects whole rows.
          g->setSelectionBehavior(n > 0 ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
          break;
        }
        case kPartTree:
          static_cast<QTreeWidget*>(w)->setEditTriggers(n > 0 ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                              : QAbstractItemView::NoEditTriggers);
          break;
        default: break;
      }
      return;
    }
    case pColor: {
      // The value is parsed before the kind is checked, with -1 when it is unreadable.
      const int c = colour(text(), -1);
      need({1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 21});
      QWidget* target = form ? form : w;
      if (auto* track = dynamic_cast<TTrackBox*>(w)) {
        // A track box treats a negative colour as 0.
        track->SetTrackColor(ColourOf(c < 0 ? 0 : c));
        return;
      }
      if (auto* anime = dynamic_cast<TAnimeBox*>(w)) {
        // A negative colour gives the animation box the application palette's window colour.
        anime->SetColor(c < 0 ? QApplication::palette(w).color(QPalette::Window) : ColourOf(c));
        return;
      }
      QPalette p = target->palette();
      // A negative number names a system colour: the control's own default.
      const QColor qc = c < 0 ? QApplication::palette(target).color(QPalette::Base) : ColourOf(c);
      const bool field = In(kind, {kPartEdit, kPartMemo, kPartRich, kPartList, kPartCombo, kPartGrid});
      // Text fields change their base colour; other parts change both their window and base
      // colours.
      p.setColor(field ? QPalette::Base : QPalette::Window, qc);
      if (!field) p.setColor(QPalette::Base, qc);
      target->setPalette(p);
      target->setAutoFillBackground(true);
      if (form) {
        // A form's drawing surface is replaced by a picture filled with the colour, so anything
        // already drawn on the form is lost.
        if (TImageView* img = FormImageOf(form)) {
          const QSize size = CanvasSizeFor(form->size());
          QImage filled = NewPicture(size.width(), size.height(), QImage::Format_RGB32);
          filled.fill(qc);
          img->SetPicture(filled);
          img->resize(form->size());
        }
      }
      return;
    }
    case pScrollBars: {
      need({kPartMemo, kPartRich});
      const std::string v = text();
      auto* a = static_cast<QAbstractScrollArea*>(w);
      // "縦", "横" and "両方" turn the named bars always on; any other text turns both always off.
      const bool vertical = v == "縦" || v == "両方", horizontal = v == "横" || v == "両方";
      a->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      a->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
      return;
    }
    case pFontFace: {
      // The font text is parsed before the kind is checked.
      const FontSpec spec = ParseFontSpec(text());
      need({0, 1, 4, 5, 6, 8, 9, 10, 21});
      // The widget gets the substituted family, while the record keeps the installed name, which
      // is what reading フォント gives back.
      const std::string face = InstalledFontName(spec.face);
      QFont f = w->font();
      f.setFamily(platform::ToQString(SubstituteFontFace(face)));
      f.setBold(spec.bold);
      f.setItalic(spec.italic);
      f.setUnderline(spec.underline);
      int size = spec.size;
      // A size below 1 in the font text takes the held text-size word, when there is one.
      if (size < 1)
        if (const PHashNode& textSize = base.Held(HeldWord::TextSize))
          size = static_cast<int>(std::trunc(TfrmPino::TextToNumber(textSize->GetValue())));
      // When no size above 0 is found, the font keeps its current size.
      if (size > 0) f.setPointSize(size);
      w->setFont(f);
      static_cast<TPartControl*>(record.control)->fontFace = face;
      if (kind == kPartLabel) w->adjustSize();
      return;
    }
    case pFontSize: {
      // An unreadable size gives 9, and a size of 0 or less leaves the font's size unchanged.
      const int n = IntOr(text(), 9);
      need({0, 1, 4, 5, 6, 8, 9, 10, 21});
      QFont f = w->font();
      if (n > 0) f.setPointSize(n);
      w->setFont(f);
      if (kind == kPartLabel) w->adjustSize();
      return;
    }
    case pFontColor: {
      // An unreadable colour gives 0.
      const int c = colour(text(), 0);
      need({0, 1, 4, 5, 6, 8, 9, 10, 21});
      SetTextColour(w, c);
      return;
    }
    case pResize: {
      // The value is evaluated before the kind is checked. 1 or more lets the form be resized
      // freely, and anything less fixes it at its current size.
      const double n = TfrmPino::TextToNumber(text());
      if (kind != kPartForm || !form) throw Refusal();
      if (n >= 1) {
        form->setMinimumSize(0, 0);
        form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      } else {
        form->setFixedSize(form->size());
      }
      return;
    }
    case pShortcut: {
      const std::string v = text();
      word->SetValue(v);
      // The text is stored in the word even when the part has no action and the setting is
      // refused.
      if (!item) throw Refusal();
      item->setShortcut(ShortcutOfText(v));
      return;
    }
    case pIme: {
      const std::string v = text();
      word->SetValue(v);
      need({kPartEdit, kPartCombo, kPartMemo, kPartEditor, kPartRich});
      // Stored and read back: Linux input methods have no per-control mode.
      w->setProperty("pinoIme", static_cast<int>(std::trunc(TfrmPino::TextToNumber(v))));
      return;
    }
    case pAddImage: {
      need({kPartAnime});
      auto* anime = static_cast<TAnimeBox*>(w);
      const std::string v = frm.ReadStringLiteral(valueText);
      // The animation stops while frames are appended and then starts again.
      anime->Stop();
      AddAnimeFrames(frm, anime, v);
      anime->Start();
      return;
    }
    case pRepeat: {
      const int n = IntOr(text(), 0);
      need({kPartAnime});
      static_cast<TAnimeBox*>(w)->SetRepeatTime(n);
      return;
    }
    case pSound: {
      const std::string v = text();
      need({kPartAnime});
      static_cast<TAnimeBox*>(w)->waveFile = v;
      return;
    }
    case pButtons: {
      const int n = IntOr(text(), 0);
      need({kPartAnime});
      auto* anime = static_cast<TAnimeBox*>(w);
      // 0 uses no button set, 1 the first and 2 the second; other values leave the buttons as they
      // are.
      if (n == 0 || n == 1) {
        anime->SetUseButton2(false);
        anime->SetUseButton(n == 1);
      } else if (n == 2) {
        anime->SetUseButton(false);
        anime->SetUseButton2(true);
      }
      return;
    }
    case pUrl: {
      const std::string v = text();
      need({kPartBrowser});
      word->SetValue(v);
      // The word keeps the text as written, and the view navigates to the address made from it.
      static_cast<TBrowserPart*>(w)->View().Navigate(BrowserUrlOfText(v));
      return;
    }
    case pSelText: case pSelStart: case pSelLength: {
      const std::string v = text();
      need({kPartEdit, kPartCombo, kPartList, kPartMemo, kPartEditor, kPartTree, kPartRich});
      // Lists take only 選択文字列, and trees take 選択文字列 and 選択位置.
      if (id == pSelLength && kind == kPartTree) throw Refusal();
      if (id == pSelStart && kind == kPartList) throw Refusal();
      if (id == pSelLength && kind == kPartList) throw Refusal();
      const QString q = platform::ToQStringLines(v);
      if (kind == kPartList) {
        auto* l = static_cast<QListWidget*>(w);
        // For a list, the current item's text is replaced; with no current item nothing happens.
        if (l->currentItem()) l->currentItem()->setText(q);
        return;
      }
      if (kind == kPartTree) {
        auto* t = static_cast<QTreeWidget*>(w);
        if (id == pSelText) {
          if (t->currentItem()) t->currentItem()->setText(0, q);
          return;
        }
        // 選択位置 of a tree picks the node at that index in TreeNodes order; an index outside them is
        // ignored.
        const long long n = number(v);
        const auto nodes = TreeNodes(t);
        if (n >= 0 && n < static_cast<long long>(nodes.size())) t->setCurrentItem(nodes[static_cast<size_t>(n)]);
        return;
      }
      if (kind == kPartEditor) {
        TEditor& editor = EditorOf(w);
        if (id == pSelText) editor.InsertText(v);
        else if (id == pSelStart) editor.SetSelStart(number(v));
        else editor.SetSelLength(number(v));
        return;
      }
      QLineEdit* e = qobject_cast<QLineEdit*>(w);
      // An editable combo is handled through its line edit.
      if (auto* c = qobject_cast<QComboBox*>(w)) e = c->lineEdit();
      if (e) {
        if (id == pSelText) {
          // Replaced as a whole new text, which leaves nothing to undo.
          const QString all = e->text();
          const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
          const int end = start + static_cast<int>(e->selectedText().size());
          e->setText(all.left(start) + q + all.mid(end));
          e->setCursorPosition(start + static_cast<int>(q.size()));
        } else {
          const QString all = e->text();
          const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
          if (id == pSelStart) {
            // The byte offset becomes the caret position, which also clears any selection.
            e->setCursorPosition(QtPosOfBytes(all, number(v)));
          } else {
            // The length counts bytes from the current start, so the end is found by adding to the
            // start's byte offset before converting back.
            const int end = QtPosOfBytes(all, BytesBefore(all, start) + static_cast<long long>(number(v)));
            e->setSelection(start, end - start);
          }
        }
        return;
      }
      auto* m = qobject_cast<QPlainTextEdit*>(w);
      auto* r = qobject_cast<QTextEdit*>(w);
      QTextCursor cur = m ? m->textCursor() : r->textCursor();
      const QString all = m ? m->toPlainText() : r->toPlainText();
      if (id == pSelText) {
        // insertText replaces the selection, or inserts at the caret when nothing is selected.
        cur.insertText(q);
        // A replacement from the script leaves nothing to undo.
        (m ? m->document() : r->document())->clearUndoRedoStacks();
      } else if (id == pSelStart) {
        // Moving without an anchor leaves no selection.
        cur.setPosition(QtPosOfBytes(all, number(v)));
      } else {
        const int start = cur.selectionStart();
        // The anchor is set at the selection start, and the cursor is extended to the end that the
        // byte length gives.
        cur.setPosition(start);
        cur.setPosition(QtPosOfBytes(all, BytesBefore(all, start) + static_cast<long long>(number(v))),
                        QTextCursor::KeepAnchor);
      }
      m ? m->setTextCursor(cur) : r->setTextCursor(cur);
      if (id == pSelLength) m ? m->ensureCursorVisible() : r->ensureCursorVisible();
      return;
    }
    case pStyle: {
      const int n = number(text());
      need({kPartEdit, kPartMemo, kPartForm, kPartPanel});
      switch (kind) {
        case kPartEdit: static_cast<QLineEdit*>(w)->setFrame(n != 0); break;
        case kPartMemo: static_cast<QFrame*>(w)->setFrameShape(n != 0 ? QFrame::StyledPanel : QFrame::NoFrame); break;
        case kPartForm:
          form->setProperty("pinoStyle", n);
          // The main window's style also sets its border.
          if (record.id == 0) SetMainBorderStyle(n);
          break;
        case kPartPanel: {
          auto* f = static_cast<QFrame*>(w);
          // Style 3 means no frame and is remembered so that reading gives 3 back; 1 is sunken, 2
          // is raised, and any other value means no frame.
          f->setProperty("pinoSpace", n == 3);
          if (n == 1) f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
          else if (n == 2) f->setFrameStyle(QFrame::Panel | QFrame::Raised);
          else f->setFrameStyle(QFrame::NoFrame);
          break;
        }
        default: break;
      }
      return;
    }
    case pCol: case pRow: {
      const int n = IntOr(text(), 0);
      need({kPartMemo, kPartGrid, kPartEditor, kPartRich});
      if (kind == kPartGrid) {
        auto* g = static_cast<QTableWidget*>(w);
        // The other coordinate stays the current one, or 0 when there is none.
        if (id == pCol) g->setCurrentCell(std::max(0, g->currentRow()), n);
        else g->setCurrentCell(n, std::max(0, g->currentColumn()));
        return;
      }
      if (kind == kPartEditor) {
        if (id == pCol) EditorOf(w).SetCol(n);
        else EditorOf(w).SetRow(n);
        return;
      }
      auto* m = qobject_cast<QPlainTextEdit*>(w);
      auto* r = qobject_cast<QTextEdit*>(w);
      QTextDocument* doc = m ? m->document() : r->document();
      QTextCursor cur = m ? m->textCursor() : r->textCursor();
      // The row is clamped into the document. A new column is converted from bytes within the
      // target line. A row change keeps the caret's column but clips it to the line's end, since a
      // block's length includes its separator. For example, column 5 moved to a three-character
      // line lands at 3.
      const int row = id == pRow ? n : cur.blockNumber();
      const QTextBlock block = doc->findBlockByNumber(std::clamp(row, 0, doc->blockCount() - 1));
      const int column = id == pCol ? QtPosOfBytes(block.text(), n) : std::min(cur.positionInBlock(), block.length() - 1);
      cur.setPosition(block.position() + std::min(column, block.length() - 1));
      m ? m->setTextCursor(cur) : r->setTextCursor(cur);
      return;
    }
    case pSort: {
      const int n = IntOr(text(), 0);
      need({kPartCombo, kPartList, kPartGrid});
      if (auto* l = qobject_cast<QListWidget*>(w)) {
        // Kept sorted: items set later are sorted as well.
        l->setProperty("pinoSorted", n != 0);
        if (n != 0) SortListItems(l);
      } else if (auto* g = dynamic_cast<TStrSortGrid*>(w)) {
        g->sortOps = n == 0 ? 3 : 0;
      } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // Kept sorted: items set later are sorted as well.
        c->setProperty("pinoSorted", n != 0);
        if (n != 0) SortComboItems(c);
      }
      return;
    }
    case pWrap: {
      const int n = IntOr(text(), 0);
      need({kPartMemo, kPartEditor, kPartTabs, kPartRich});
      // Only the value 1 turns the tabs' scroll buttons off, whereas the edit kinds treat any
      // value of 1 or more as wrapping.
      if (kind == kPartTabs) {
        static_cast<QTabWidget*>(w)->setUsesScrollButtons(n != 1);
      } else if (kind == kPartEditor) {
        EditorOf(w).SetScrollBars(n >= 1 ? ssVertical : ssBoth);
      } else {
        auto* a = static_cast<QAbstractScrollArea*>(w);
        // The vertical bar is always on after 折り返し is set, whatever the value.
        a->setHorizontalScrollBarPolicy(n >= 1 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
        a->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w))
          m->setLineWrapMode(n >= 1 ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        else if (auto* r = qobject_cast<QTextEdit*>(w))
          r->setLineWrapMode(n >= 1 ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
      }
      return;
    }
    default:
      throw Refusal();
  }
}

// Centres a part horizontally in its parent and keeps its y. Frames and pages of tabs use the
// parent's full width; other parents use their contents rect. For example, room 300 and width 100
// give x 100, while width 400 gives x -50. Windows and parentless widgets are left as they are.
void TPartLayer::AdjustInParent(QWidget* w) {
  QWidget* parent = w ? w->parentWidget() : nullptr;
  if (!parent || w->isWindow()) return;
  const bool plain = qobject_cast<QFrame*>(parent) || qobject_cast<QTabWidget*>(parent->parentWidget());
  const int room = plain ? parent->width() : parent->contentsRect().width();
  w->move(static_cast<int>((room - w->width()) / 2.0), w->y());
}

// ---------------------------------------------------------------------------
// A part's own word

void TPartLayer::AssignValue(const std::string& part, const std::string& value) {
  // A name that is not a part word returns silently so the caller can treat the assignment some
  // other way; a part word whose part is gone is an error.
  TfrmPino& frm = Frm();
  PHashNode word = frm.base.words.Find(part, false);
  if (!word || word->kind != kWordPart) return;
  TObjNode* record = Record(word->id);
  if (!record || !Alive(record)) throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"は、作成されていません。", part));
  QWidget* w = WidgetOf(record);
  const QString q = platform::ToQStringLines(value);
  // Number values are truncated toward zero.
  auto n = [&] { return static_cast<int>(std::trunc(TfrmPino::TextToNumber(value))); };
  switch (record->kind) {
    case kPartButton: case kPartCheck:
      // A check box is checked by any value above 0; a button takes the value as its caption.
      if (record->kind == kPartCheck) static_cast<QCheckBox*>(w)->setChecked(n() > 0);
      else static_cast<QAbstractButton*>(w)->setText(q);
      return;
    case kPartEdit: static_cast<QLineEdit*>(w)->setText(q); return;
    case kPartCombo: static_cast<QComboBox*>(w)->setEditText(q); return;
    case kPartMemo: static_cast<QPlainTextEdit*>(w)->setPlainText(q); return;
    case kPartRich: static_cast<QTextEdit*>(w)->setPlainText(q); return;
    case kPartLabel: static_cast<QLabel*>(w)->setText(q); static_cast<QLabel*>(w)->adjustSize(); return;
    case kPartPanel: case kPartForm: case kPartGrid: case kPartImage:
      // These kinds reuse the property writer; the value is quoted as a raw literal so it is not
      // evaluated a second time.
      WriteKnownProperty(*record, word, record->kind == kPartImage ? pImage : pText, TfrmPino::QuoteRawLiteral(value));
      return;
    case kPartBar: static_cast<QScrollBar*>(w)->setValue(n()); return;
    case kPartList: static_cast<QListWidget*>(w)->setCurrentRow(n()); return;
    case kPartRadio: {
      QButtonGroup* g = RadioGroupOf(w);
      const int i = n();
      if (g && i >= 0 && i < g->buttons().size()) g->buttons()[i]->setChecked(true);
      return;
    }
    case kPartEditor: SetEditorText(w, value); return;
    case kPartMenu:
      if (QAction* item = MenuActionOf(*record)) {
        SetMenuCaption(item, value);
        if (menuBar_) LayoutMenuBar();
      }
      return;
    // Assigning to any other kind has no effect.
    default: return;
  }
}

// Text kinds read as テキスト, and value kinds read as 値 with the "e" tag. A picture gives the trimmed
// file text from its word, a tree gives its current node's text, and a splitter gives its layout
// word. Any other kind is an error.
std::string TPartLayer::PartValue(const std::string& part, std::string& tag) {
  TfrmPino& frm = Frm();
  PHashNode word;
  TObjNode& record = *FindPart(part, &word, false);
  QWidget* w = WidgetOf(&record);
  tag = "s";
  std::string unused;
  switch (record.kind) {
    case kPartButton: case kPartEdit: case kPartCombo: case kPartMemo: case kPartForm: case kPartLabel:
    case kPartPanel: case kPartRich: case kPartGrid: case kPartEditor:
      // The part is looked up again by ReadProperty; its own tag is discarded in favour of the one
      // set here.
      return ReadProperty(part, "テキスト", unused);
    case kPartImage: return std::string(TrimBlanks(word->GetValue()));
    case kPartBar: case kPartList: case kPartRadio: case kPartCheck:
      tag = "e";
      return ReadProperty(part, "値", unused);
    case kPartTree: {
      auto* t = static_cast<QTreeWidget*>(w);
      return t->currentItem() ? platform::FromQString(t->currentItem()->text(0)) : std::string();
    }
    case kPartSplitter: {
      const int a = static_cast<int>(AlignmentOf(w));
      return a == 0 ? std::string() : kLayoutWords[a];
    }
    default:
      throw EPino(FormatErrorMsg(frm.base, "部品\"%s\"から、直接値を得ることは出来ません。", record.name));
  }
}

// ---------------------------------------------------------------------------
// Event binding

void TPartLayer::BindEvent(TObjNode& record, int slot, const std::string& valueText, bool generic) {
  TfrmPino& frm = Frm();
  std::string value = valueText;
  // A generic binding with a blank value or \NULL-VALUE clears only slot 0 and returns, so the
  // natural slot keeps whatever it had.
  if (generic && (TrimBlanks(value).empty() || value == "\\NULL-VALUE")) {
    record.eventPositions[0] = ProgPos();
    return;
  }
  // An empty quoted string clears the slot.
  if (value == "\"\"" || value == "``") {
    record.eventPositions[slot] = ProgPos();
    return;
  }
  // Backquotes around the value are removed before the name lookup.
  if (value.size() >= 2 && value.front() == '`' && value.back() == '`') value = value.substr(1, value.size() - 2);
  PHashNode target = frm.base.words.Find(value, false);
  if (!target) target = frm.base.words.Find(value, true);
  // A label binds the slot to the label's position in the program.
  if (target && target->kind == kWordLabel) {
    record.eventPositions[slot] = target->pos;
  } else if (target && target->kind == kWordVariable) {
    // A variable is refused, so binding a variable's name fails the setting.
    throw Refusal();
  } else {
    if (!target) {
      // An empty value after the backquotes are removed clears the slot.
      if (value.empty()) {
        record.eventPositions[slot] = ProgPos();
        return;
      }
      // Code in parentheses is read up to its closing parenthesis, and that code is what gets
      // bound.
      if (value[0] == '(') {
        size_t pos = 0;
        value = GuardedReadParenthesized(frm.base, value, pos);
      }
    }
    // The code lives in its own text, shared with any run of it that is
    // still pending, so binding again cannot pull it away.
    record.eventLabels[slot] = value;
    record.eventPositions[slot] = ProgPos(MakeProgText(value), 0);
  }
  // A generic binding with code also binds the kind's natural slot to the same position. For
  // example, a kind in NaturalSlot's first group also gets slot 1.
  if (generic) {
    const int natural = NaturalSlot(record.kind);
    if (natural >= 0) record.eventPositions[natural] = record.eventPositions[0];
  }
}

}  // namespace pino
