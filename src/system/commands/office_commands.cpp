// The spreadsheet and word-processor commands: member sequences on the
// automation objects kept per interpreter state (see system/office.h).
#include <memory>
#include <unordered_map>

#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "system/commands/commands.h"
#include "system/office.h"
#include "textdata/csv_db.h"

namespace pino {

namespace {

using OleObject = std::shared_ptr<IOleObject>;

// The slots the start commands fill; they stay until the program ends.
struct TOfficeState {
  // excel holds the object GetOrCreateOleObject returned and excelApp its Application; book and
  // sheet follow the current workbook and sheet; word, wordApp and doc do the same for the other
  // server, and an empty slot fails in Need.
  OleObject excel, excelApp, book, sheet;
  OleObject word, wordApp, doc;
};

// The state lives with the interpreter state; this map only finds it again.
TOfficeState& OfficeState(TPinoBase& base) {
  // Keyed by the address of the base with weak pointers, so the base's ownedObjects holds the
  // state; entries are never erased, and a base at an address whose state has expired gets a fresh
  // one when lock fails.
  static std::unordered_map<TPinoBase*, std::weak_ptr<TOfficeState>> states;
  std::shared_ptr<TOfficeState> state = states[&base].lock();
  if (!state) {
    state = std::make_shared<TOfficeState>();
    base.ownedObjects.push_back(state);
    states[&base] = state;
  }
  return *state;
}

// Turns only EOleError into EPino with the spreadsheet prefix; other exceptions pass through, and
// slots changed before the throw stay changed.
template <class Body>
void Excel(TfrmPino& frm, Body&& body) {
  try {
    body(OfficeState(frm.base));
  } catch (const EOleError& e) {
    throw EPino(FormatErrorMsg(frm.base, "Excelのエラー。%s", std::string(e.what())));
  }
}

// The same as Excel, with the word-processor prefix.
template <class Body>
void Word(TfrmPino& frm, Body&& body) {
  try {
    body(OfficeState(frm.base));
  } catch (const EOleError& e) {
    throw EPino(FormatErrorMsg(frm.base, "Wordのエラー。%s", std::string(e.what())));
  }
}

// Any command used before its start command fails here, because the slot is still empty.
const OleObject& Need(const OleObject& slot) {
  if (!slot) throw EOleError("自動操作サーバーが起動されていません。");
  return slot;
}

// Fails when a member returns no object or a null one, e.g. a number.
OleObject Obj(const OleValue& value) {
  if (value.kind != OleValue::Kind::kObject || !value.object) throw EOleError("自動操作サーバーが物を返しませんでした。");
  return value.object;
}

// Both checks run at every link, so a chain like Get(Get(...)) stops at the first empty or
// non-object step.
OleObject Get(const OleObject& object, std::string_view member, const OleArgs& args = {}) {
  return Obj(Need(object)->Get(member, args));
}

OleValue Text(const std::string& text) { return OleValue::Text(text); }

// Cell (x, y), 0-based column and row: Cells(y + 1, x + 1).
OleObject Cell(const OleObject& sheet, int x, int y) {
  // Row comes first: x=2, y=4 gives Cells(5, 3), and (0, 0) gives Cells(1, 1).
  return Get(sheet, "Cells", {OleValue::Number(y + 1.0), OleValue::Number(x + 1.0)});
}

// ---- spreadsheet ----------------------------------------------------------------

void CmdExcelStart(TfrmPino& frm) {
  Excel(frm, [](TOfficeState& s) {
    // Each slot is read from the one before it, so the order matters; Workbooks.Add must run
    // before the active workbook and sheet are read.
    s.excel = OfficeAutomation().GetOrCreateOleObject("Excel.Application");
    s.excelApp = Get(s.excel, "Application");
    s.excelApp->Put("Visible", {}, OleValue::Bool(true));
    Get(s.excelApp, "Workbooks")->Call("Add", {});
    s.book = Get(s.excelApp, "ActiveWorkbook");
    s.sheet = Get(s.excelApp, "ActiveSheet");
  });
}

void CmdExcelOpen(TfrmPino& frm) {
  const std::string file = frm.GetArgStr();
  Excel(frm, [&](TOfficeState& s) {
    // Needs excelApp from the start command; afterwards the book and sheet slots point at whatever
    // the server made active, normally the opened file.
    Get(s.excelApp, "WorkBooks")->Call("Open", {Text(file)});
    s.book = Get(s.excelApp, "ActiveWorkbook");
    s.sheet = Get(s.excelApp, "ActiveSheet");
  });
}

void CmdExcelSave(TfrmPino& frm) {
  const std::string file = frm.GetArgStr();
  // The workbook is read from the server each time; the book slot is not used.
  Excel(frm, [&](TOfficeState& s) { Get(s.excelApp, "ActiveWorkbook")->Call("SaveAs", {Text(file)}); });
}

// エクセルCSV形式保存: file format 6 is CSV.
void CmdExcelSaveCsv(TfrmPino& frm) {
  const std::string file = frm.GetArgStr();
  Excel(frm, [&](TOfficeState& s) {
    Get(s.excelApp, "ActiveWorkbook")->Call("SaveAs", {Text(file), OleValue::Number(6)});
  });
}

// エクセル終了: the workbook is marked saved first, so the server asks nothing.
void CmdExcelQuit(TfrmPino& frm) {
  Excel(frm, [](TOfficeState& s) {
    // In order: the book is marked saved, all workbooks close, then Application and the server
    // object are told to quit; the slots are left as they are.
    Need(s.book)->Put("Saved", {}, OleValue::Bool(true));
    Get(s.excelApp, "WorkBooks")->Call("Close", {});
    s.excelApp->Call("Quit", {});
    Need(s.excel)->Call("Quit", {});
  });
}

void CmdExcelActivate(TfrmPino& frm) {
  const std::string sheet = frm.GetArgStr();
  const std::string book = frm.GetArgStr();
  Excel(frm, [&](TOfficeState& s) {
    // The workbook is chosen by name, then the sheet by name inside it; both slots are then read
    // back from the server.
    Get(Get(s.excelApp, "WorkBooks", {Text(book)}), "WorkSheets", {Text(sheet)})->Call("Activate", {});
    s.book = Get(s.excelApp, "ActiveWorkbook");
    s.sheet = Get(s.book, "ActiveSheet");
  });
}

// エクセルシートアクティブ: the workbook slot stays as it is.
void CmdExcelSheetActivate(TfrmPino& frm) {
  const std::string sheet = frm.GetArgStr();
  Excel(frm, [&](TOfficeState& s) {
    // The sheet is looked up in the server's active workbook, but the new sheet slot is read from
    // the book slot.
    Get(Get(s.excelApp, "ActiveWorkBook"), "WorkSheets", {Text(sheet)})->Call("Activate", {});
    s.sheet = Get(s.book, "ActiveSheet");
  });
}

void CmdExcelSelectCells(TfrmPino& frm) {
  // The end point is taken before the start, so the two PopArgText calls must stay in this order.
  const TPinoPoint to = frm.ParsePoint(frm.PopArgText());
  const TPinoPoint from = frm.ParsePoint(frm.PopArgText());
  Excel(frm, [&](TOfficeState& s) {
    const OleObject first = Cell(s.sheet, from.x, from.y);
    const OleObject last = Cell(s.sheet, to.x, to.y);
    // Range(first, last).Select selects the block between the two cell objects.
    Get(s.sheet, "Range", {OleValue::Object(first), OleValue::Object(last)})->Call("Select", {});
  });
}

void CmdExcelSetCell(TfrmPino& frm) {
  const std::string value = frm.GetArgStr();
  const TPinoPoint at = frm.ParsePoint(frm.PopArgText());
  Excel(frm, [&](TOfficeState& s) { Cell(s.sheet, at.x, at.y)->Put("value", {}, Text(value)); });
}

// エクセル得る: into the variable; それ stays.
void CmdExcelGetCell(TfrmPino& frm) {
  // The target may be null; the cell is still read, so a server error is reported even then.
  const PHashNode target = frm.GetArgVar(true);
  const TPinoPoint at = frm.ParsePoint(frm.PopArgText());
  Excel(frm, [&](TOfficeState& s) {
    std::string text = OleText(Cell(s.sheet, at.x, at.y)->Get("value", {}));
    if (!target) return;
    target->SetValue(std::move(text));
    target->typeTag.assign(1, 's');
    if (target->kind == kWordPart) frm.AssignPartValue(target, target->Text());
  });
}

// エクセル一括取得: the block from the start to the end cell as CSV.
void CmdExcelGetRange(TfrmPino& frm) {
  const TPinoPoint to = frm.ParsePoint(frm.PopArgText());
  const TPinoPoint from = frm.ParsePoint(frm.PopArgText());
  Excel(frm, [&](TOfficeState& s) {
    TCsvDb table;
    // Table cells are relative to the start: from (2,3) to (3,4) gives a 2×2 table whose (0,0) is
    // sheet cell (2,3); a reversed range runs no loop, and the result is the empty text.
    for (int y = from.y; y <= to.y; ++y) {
      for (int x = from.x; x <= to.x; ++x) table.SetCell(x - from.x, y - from.y, OleText(OleValue::Object(Cell(s.sheet, x, y))));
    }
    frm.SetResult(to.y < from.y || to.x < from.x ? std::string() : table.GetCsvText(), "s");
  });
}

// エクセル一括設定: short rows clear their cells up to the widest row.
void CmdExcelSetRange(TfrmPino& frm) {
  // The position is taken before the text, the reverse of how the arguments are named.
  const TPinoPoint at = frm.ParsePoint(frm.PopArgText());
  const std::string text = frm.GetArgStr();
  Excel(frm, [&](TOfficeState& s) {
    TCsvDb table;
    table.SetCsvText(text);
    // Every row writes width cells: rows "a,b,c" and "d" give width 3, so the second row writes
    // "d", "" and "".
    const int width = table.MaxColCount();
    for (int r = 0; r < table.RowCount(); ++r) {
      for (int c = 0; c < width; ++c) Cell(s.sheet, at.x + c, at.y + r)->Put("value", {}, Text(table.GetCell(c, r)));
    }
  });
}

void CmdExcelPaste(TfrmPino& frm) {
  // Paste, print preview and print all act on the sheet slot and need it set.
  Excel(frm, [](TOfficeState& s) { Need(s.sheet)->Call("Paste", {}); });
}
void CmdExcelPrintPreview(TfrmPino& frm) {
  Excel(frm, [](TOfficeState& s) { Need(s.sheet)->Call("PrintPreview", {}); });
}
void CmdExcelPrint(TfrmPino& frm) {
  Excel(frm, [](TOfficeState& s) { Need(s.sheet)->Call("PrintOut", {}); });
}

void CmdExcelRunMacro(TfrmPino& frm) {
  // The macro name goes to Application.Run unchanged.
  const std::string name = frm.GetArgStr();
  Excel(frm, [&](TOfficeState& s) { Need(s.excelApp)->Call("Run", {Text(name)}); });
}

// ---- word processor -------------------------------------------------------------

void CmdWordStart(TfrmPino& frm) {
  Word(frm, [](TOfficeState& s) {
    // As with the spreadsheet, each slot comes from the one before; the document that
    // Documents.Add returns becomes doc.
    s.word = OfficeAutomation().GetOrCreateOleObject("Word.Application");
    s.wordApp = Get(s.word, "Application");
    s.wordApp->Put("Visible", {}, OleValue::Bool(true));
    s.doc = Obj(Get(s.word, "Documents")->Call("Add", {}));
  });
}

void CmdWordOpen(TfrmPino& frm) {
  const std::string file = frm.GetArgStr();
  // The opened document becomes the doc slot, so later bookmark, insert and save calls act on it.
  Word(frm, [&](TOfficeState& s) { s.doc = Obj(Get(s.wordApp, "Documents")->Call("Open", {Text(file)})); });
}

// ワード保存: format 0 is the native document.
void CmdWordSave(TfrmPino& frm) {
  const std::string file = frm.GetArgStr();
  Word(frm, [&](TOfficeState& s) { Need(s.doc)->Call("SaveAs", {Text(file), OleValue::Number(0)}); });
}

// ワード終了: every document closes without saving.
void CmdWordQuit(TfrmPino& frm) {
  Word(frm, [](TOfficeState& s) {
    // All documents close first, then the server quits; the doc slot keeps its old object.
    Get(s.wordApp, "Documents")->Call("Close", {OleValue::Bool(false)});
    Need(s.word)->Call("Quit", {});
  });
}

void CmdWordPrint(TfrmPino& frm) {
  Word(frm, [](TOfficeState& s) { Need(s.doc)->Call("PrintOut", {}); });
}

void CmdWordSetBookmark(TfrmPino& frm) {
  const std::string value = frm.GetArgStr();
  const std::string name = frm.GetArgStr();
  Word(frm, [&](TOfficeState& s) {
    // Setting the bookmark's Range.Text replaces the text the bookmark covers with the value.
    const OleObject bookmark = Obj(Get(s.doc, "Bookmarks")->Call("Item", {Text(name)}));
    Get(bookmark, "Range")->Put("Text", {}, Text(value));
  });
}

void CmdWordInsertText(TfrmPino& frm) {
  const std::string text = frm.GetArgStr();
  // InsertAfter on the document's whole Range adds the text at its end.
  Word(frm, [&](TOfficeState& s) { Get(s.doc, "Range")->Call("InsertAfter", {Text(text)}); });
}

void CmdWordGetBody(TfrmPino& frm) {
  // The whole document text becomes それ.
  Word(frm, [&](TOfficeState& s) { frm.SetResult(OleText(Get(s.doc, "Range")->Get("Text", {})), "s"); });
}

void CmdWordRunMacro(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  Word(frm, [&](TOfficeState& s) { Need(s.wordApp)->Call("Run", {Text(name)}); });
}

}  // namespace

// Puts every spreadsheet and word-processor handler into the table under its command number; 454
// and 533 to 539 fall outside the runs of the others.
void RegisterOfficeCommands(HandlerTable& table) {
  table.Set(109, CmdExcelStart);
  table.Set(110, CmdExcelOpen);
  table.Set(111, CmdExcelSave);
  table.Set(454, CmdExcelSaveCsv);
  table.Set(112, CmdExcelQuit);
  table.Set(533, CmdExcelActivate);
  table.Set(534, CmdExcelSheetActivate);
  table.Set(535, CmdExcelSelectCells);
  table.Set(113, CmdExcelSetCell);
  table.Set(114, CmdExcelGetCell);
  table.Set(539, CmdExcelGetRange);
  table.Set(538, CmdExcelSetRange);
  table.Set(536, CmdExcelPaste);
  table.Set(537, CmdExcelPrintPreview);
  table.Set(133, CmdExcelPrint);
  table.Set(115, CmdExcelRunMacro);
  table.Set(124, CmdWordStart);
  table.Set(125, CmdWordOpen);
  table.Set(126, CmdWordSave);
  table.Set(127, CmdWordQuit);
  table.Set(134, CmdWordPrint);
  table.Set(128, CmdWordSetBookmark);
  table.Set(129, CmdWordInsertText);
  table.Set(130, CmdWordGetBody);
  table.Set(131, CmdWordRunMacro);
}

}  // namespace pino
