// The editor's text store: the wrapped screen rows of one text, shared by
// every editor that shows it, with undo and redo.
//
// Every change of the text goes through UpdateList (replace a range of rows
// by a text). It records one undo step, re-wraps the logical lines it
// touched and re-parses the following rows until the lexer state carried
// into a row equals the one stored with it; rows further than two screen
// heights below the change are only marked unparsed and parsed when shown.
//
// The store reaches its editors through IEditorStoreClient. The first
// client is the reference editor: its tab width, delimiters and syntax
// scheme decide how rows are measured and parsed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/fountain.h"
#include "editor/options.h"
#include "editor/row_strings.h"

namespace pino {

class TEditorScreenStrings;

// Brackets one edit of a store (BeginEdit … EndEdit).
class TStoreEdit {
 public:
  explicit TStoreEdit(TEditorScreenStrings& store);
  ~TStoreEdit();
  TStoreEdit(const TStoreEdit&) = delete;
  TStoreEdit& operator=(const TStoreEdit&) = delete;

 private:
  TEditorScreenStrings& store_;
};

// The editor's word delimiters: the codes 0-32, 127, 128, 160-165 and
// 253-255, and every ASCII punctuation character but the underscore.
const TCharSet& DefaultEditorDelimiters();

// What the store needs of an editor that shows it.
class IEditorStoreClient {
 public:
  virtual ~IEditorStoreClient() = default;

  // The store changed; its ChangeRecord tells what.
  virtual void DoChange() = 0;
  virtual void InvalidateRow(int row) = 0;
  virtual void ClearSelection() = 0;
  // The caret row and the top row, when past maxRow, go to maxRow.
  virtual void ClampRows(int maxRow) = 0;
  // The wrap changed: bars, scroll ranges and caret columns are renewed.
  virtual void WrapChanged() = 0;
  // After a whole new text: bars, scroll ranges, repaint.
  virtual void Refresh() = 0;

  virtual int CaretRow() const = 0;
  virtual int CaretCol() const = 0;
  virtual void SetCaret(int row, int col) = 0;
  virtual void HideCaret() = 0;
  virtual void ShowCaret() = 0;
  virtual int TopRow() const = 0;
  virtual bool Focused() const = 0;
  // Loading its settings or being destroyed: no re-wrap or re-parse then.
  virtual bool Loading() const = 0;
  // The outermost BeginUpdate (true) and EndUpdate (false) of Lines.
  virtual void LinesUpdateState(bool updating) = 0;
  // The outermost edit of the store has ended (see BeginEdit): a change
  // made inside it may now be reported.
  virtual void EditFinished() {}

  // Rows of two screen heights.
  virtual int ReparseRows() const = 0;
  virtual bool InitBracketsFull() const = 0;
  virtual int TabSpaceCount() const = 0;
  virtual const TCharSet& Delimiters() const = 0;
  virtual TFountain& Fountain() = 0;
};

// A plain row list for temporary rows.
class TEditorStringList : public TRowAttributeStringList {};

// One undo step: the rows an edit replaced.
struct TUndoRecord {
  int CaretRow = 0;
  int CaretCol = 0;
  int UndoRow = -1;        // first row of the replaced range
  int InsertedRows = 0;    // rows the change put in their place
  int LastKind = 3;        // kind of the last replaced row; 3: none replaced
  std::string DeletedText; // the replaced rows as text (kind 0 rows end with CR LF)
};

class TEditorUndoObj {
 public:
  explicit TEditorUndoObj(TEditorScreenStrings& owner) : owner_(owner) {}
  virtual ~TEditorUndoObj() = default;

  // A new record (caret of the active editor), appended; the oldest goes
  // beyond UndoListMax; redo is emptied unless a redo is being replayed.
  virtual TUndoRecord& NewUndoRecord();
  virtual bool CanRedo() const { return !redoList_.empty(); }
  virtual bool CanUndo() const { return !undoList_.empty(); }
  virtual void Redo();
  virtual void Undo();
  virtual void PushRedoRecord(const TUndoRecord& record);
  virtual void ClearUndo();

  int UndoListMax() const { return undoListMax_; }
  // Never below 64.
  void SetUndoListMax(int v) { undoListMax_ = std::max(64, v); }
  int UndoCount() const { return static_cast<int>(undoList_.size()); }
  int RedoCount() const { return static_cast<int>(redoList_.size()); }

 private:
  // Puts the rows of r back; returns the captured current state in r's
  // place (r becomes its own inverse).
  void Replay(TUndoRecord& r, bool redo);
  TEditorScreenStrings& owner_;
  int undoListMax_ = 64;
  bool replaying_ = false;
  std::vector<TUndoRecord> redoList_;
  std::vector<TUndoRecord> undoList_;
};

// The last change, for the smallest repaint: first row, rows before and
// after, rows re-parsed. Several changes inside one update are Merged: the
// whole text area is to be repainted.
struct TStoreChange {
  int ChangeRow = 0;
  int DeletedRows = 0;
  int ParsedRows = 0;
  int InsertedRows = 0;
  bool Pending = false;
  bool Merged = false;
};

class TEditorScreenStrings : public TEditorStringList {
 public:
  TEditorScreenStrings();
  ~TEditorScreenStrings() override;

  // --- Editors ---
  void AddEditor(IEditorStoreClient* editor);
  void RemoveEditor(IEditorStoreClient* editor);
  int EditorCount() const { return static_cast<int>(editors_.size()); }
  IEditorStoreClient* ReferenceEditor() const { return editors_.empty() ? nullptr : editors_.front(); }
  // The first editor with the focus, else the first.
  IEditorStoreClient* ActiveEditor() const;

  // --- Wrapping ---
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  TEditorWrapOption& WrapOption() const { return *wrapOption_; }
  // Wraps a text (one or more lines) into rows with their kinds; the last
  // row is of kind 0. An empty text gives one empty row.
  void StrToWrapList(std::string_view s, TRowAttributeStringList& dest);
  // Rows one logical line takes.
  int WrapCount(std::string_view line);
  void WrapAll();
  void UnWrapAll();

  // --- Changes ---
  // Replaces count rows from index by the text s (CR LF inside make new
  // lines; an empty s deletes). One undo step.
  void UpdateList(int index, int count, std::string_view s);
  // Replaces count rows by the rows of source; row marks travel with the
  // rows and are never lost.
  void ReplaceRows(int index, int count, const TRowAttributeStringList& source);
  // Deletes rows; returns the OR of their marks.
  uint16_t DeleteRows(int index, int count);
  // Removes every row, the undo steps, the marks; carets to 0, 0.
  void Clear();
  // The rows one per line of a text (split at CR, LF or CR LF), unwrapped
  // and unparsed.
  void SetTextStr(std::string_view text);
  // Joins rows into text (kind 0 rows end with CR LF). count -1: to the end
  // of row's logical line. Outside the rows: empty, 0 rows, kind 3.
  void GetRangeText(int row, int count, int& lastKind, int& rowCount, std::string& text) const;
  std::string GetRangeText(int row, int count) const;
  // The whole text.
  std::string Text() const;
  void AppendRowBreak(int row, std::string& s) const;
  int LineHead(int row) const;
  int LineTail(int row) const;
  // The row kind; 2 for any row outside the rows.
  int GetRowKind(int row) const { return row < 0 || row >= Count() ? rkEof : RowKind(row); }
  // Display cells of a row text (tabs expanded as the reference editor
  // does).
  int TextCells(std::string_view text) const;

  // --- Lexer states ---
  // Re-parses from row until the carried state is stable; returns the rows
  // whose stored state changed (each invalidated when asked).
  int UpdateBrackets(int row, bool invalidate);
  // Re-parses from the top.
  void InitBrackets();
  // Parses the unparsed rows up to row (as painting does before showing it).
  void EnsureParsed(int row);

  // --- Marks ---
  uint16_t GetUsedMarks() const { return usedMarks_; }
  void IncludeUsedMarks(uint16_t marks) { usedMarks_ |= marks; }
  void ExcludeUsedMarks(uint16_t marks) { usedMarks_ &= static_cast<uint16_t>(~marks); }

  // --- Undo ---
  TEditorUndoObj& UndoObj() const { return *undoObj_; }
  void Undo() { undoObj_->Undo(); }
  void Redo() { undoObj_->Redo(); }

  // --- Edits ---
  // An edit is one whole operation on the text (an editor command, a Lines
  // call, an undo step), however many row changes it makes. Edits nest;
  // when the outermost one ends every editor hears EditFinished, so change
  // events run on a finished state and never inside a change.
  void BeginEdit() { ++editDepth_; }
  void EndEdit();
  int EditDepth() const { return editDepth_; }
  // With word wrap on: every row wrapped and parsed afresh (the wrap width
  // or the tab width changed); the undo steps are dropped.
  void Rewrap();

  const TStoreChange& ChangeRecord() const { return change_; }
  // Records a change (merged with one already pending).
  void RecordChange(int row, int deleted, int parsed, int inserted);

 protected:
  virtual std::unique_ptr<TEditorUndoObj> CreateUndoObj() { return std::make_unique<TEditorUndoObj>(*this); }
  virtual std::unique_ptr<TEditorWrapOption> CreateWrapOption() { return std::make_unique<TEditorWrapOption>(); }
  void SetUpdateState(bool updating) override;

 private:
  friend class TEditorUndoObj;
  // Fills state with the state row starts in, from the nearest parsed row
  // above; returns the first row that state belongs to.
  int StateBefore(int row, TFountainParser& parser, TRowParseState& state);
  void NotifyEditors();
  void WrapOptionChanged();
  void AdjustEditorRows();
  TAttributeOptions WrapAttributeOptions() const;
  // Wraps one line; emit(text, kind) for each row.
  template <class Emit>
  void WrapLine(std::string_view line, const TAttributeOptions& options, Emit&& emit) const;
  TFountain& ParseFountain();
  int ReparseWindow() const;
  void ResetUnparsed(int row);
  void StoreState(int row, const TRowParseState& state);
  // Rows at or after this one are all unparsed.
  int parsedEnd_ = 0;

  std::vector<IEditorStoreClient*> editors_;
  std::unique_ptr<TEditorUndoObj> undoObj_;
  std::unique_ptr<TEditorWrapOption> wrapOption_;
  std::unique_ptr<TEditorFountain> ownFountain_;  // for a store without editors
  bool wordWrap_ = false;
  int editDepth_ = 0;
  uint16_t usedMarks_ = 0;
  TStoreChange change_;
};

}  // namespace pino
