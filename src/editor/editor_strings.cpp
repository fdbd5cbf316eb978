#include "editor/editor_strings.h"

#include <cstdio>
#include <memory>

namespace pino {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Reads a text in chunks of 8192 bytes and hands out its lines; a CR at a
// chunk's end and an LF at the next one's start are one break. A Ctrl-Z
// byte ends the text. Returns whether the text ended with a break. Without
// collect the lines are only counted (handed out empty).
template <class OnLine>
bool ScanLines(FILE* f, bool collect, OnLine&& onLine) {
  constexpr size_t kChunk = 8192;
  char buffer[kChunk];
  std::string piece;
  bool pieceEmpty = true;
  bool prevCR = false;
  for (;;) {
    const size_t n = std::fread(buffer, 1, kChunk, f);
    if (n == 0) break;
    size_t i = 0;
    if (prevCR && buffer[0] == '\n') i = 1;
    prevCR = false;
    bool stop = false;
    while (i < n) {
      size_t e = i;
      while (e < n && buffer[e] != '\r' && buffer[e] != '\n' && buffer[e] != 26) ++e;
      if (e > i) {
        if (collect) piece.append(buffer + i, e - i);
        pieceEmpty = false;
      }
      if (e == n) break;
      if (buffer[e] == 26) {
        stop = true;
        break;
      }
      onLine(piece);
      piece.clear();
      pieceEmpty = true;
      if (buffer[e] == '\r') {
        if (e + 1 < n) {
          if (buffer[e + 1] == '\n') ++e;
        } else {
          prevCR = true;
        }
      }
      i = e + 1;
    }
    if (stop) break;
  }
  if (!pieceEmpty) onLine(piece);
  return pieceEmpty;
}

}  // namespace

void TEditorStrings::CheckLine(int i) const {
  if (i < 0 || i >= Count()) throw EListError(i);
}

int TEditorStrings::Count() const {
  const TEditorScreenStrings& s = *store_;
  if (!s.WordWrap()) return s.Count();
  int n = 0;
  for (int r = 0; r < s.Count(); ++r)
    if (s.RowKind(r) != rkWrapped || r == s.Count() - 1) ++n;
  return n;
}

int TEditorStrings::LineToRow(int i) const {
  const TEditorScreenStrings& s = *store_;
  if (!s.WordWrap()) return i;
  int row = 0;
  for (int line = 0; line < i && row < s.Count(); ++line) row = s.LineTail(row) + 1;
  return row;
}

void TEditorStrings::CaretAfter(int row, std::string_view text) {
  if (!editor_) return;
  // Wrapping starts afresh at a line head, so the text takes the rows it
  // takes alone.
  TEditorStringList rows;
  store_->StrToWrapList(text, rows);
  if (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    editor_->SetCaret(row + rows.Count(), 0);
  else
    editor_->SetCaret(row + rows.Count() - 1, store_->TextCells(rows[rows.Count() - 1]));
}

std::string TEditorStrings::Get(int i) const {
  CheckLine(i);
  if (!store_->WordWrap()) return store_->Get(i);
  std::string text = store_->GetRangeText(LineToRow(i), -1);
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  return text;
}

void TEditorStrings::Put(int i, std::string_view s) {
  CheckLine(i);
  TStoreEdit edit(*store_);
  const int row = LineToRow(i);
  const int rows = LineRows(row);
  std::string text(s);
  store_->AppendRowBreak(row + rows - 1, text);
  if (editor_) editor_->HideCaret();
  store_->UpdateList(row, rows, text);
  if (editor_) {
    CaretAfter(row, text);
    editor_->ShowCaret();
  }
}

int TEditorStrings::Add(std::string_view s) {
  TStoreEdit edit(*store_);
  const int result = Count();
  TEditorScreenStrings& st = *store_;
  if (editor_) {
    editor_->ClearSelection();
    editor_->HideCaret();
  }
  int startRow;
  std::string text;
  if (st.Count() == 0) {
    startRow = 0;
    text.assign(s);
    text += "\r\n";
    st.UpdateList(0, 0, text);
  } else if (st.RowKind(st.Count() - 1) == rkLineEnd) {
    startRow = st.Count();
    text.assign(s);
    text += "\r\n";
    st.UpdateList(st.Count(), 0, text);
  } else {
    // The text has no final break: the new line follows through one.
    startRow = st.Count() - 1;
    text = st.Get(startRow);
    text += "\r\n";
    text += s;
    st.UpdateList(startRow, 1, text);
  }
  if (editor_) {
    CaretAfter(startRow, text);
    editor_->ShowCaret();
  }
  return result;
}

void TEditorStrings::Insert(int i, std::string_view s) {
  if (i == Count()) {
    Add(s);
    return;
  }
  CheckLine(i);
  TStoreEdit edit(*store_);
  const int row = LineToRow(i);
  std::string text(s);
  text += "\r\n";
  if (editor_) {
    editor_->ClearSelection();
    editor_->HideCaret();
  }
  store_->UpdateList(row, 0, text);
  if (editor_) {
    CaretAfter(row, text);
    editor_->ShowCaret();
  }
}

void TEditorStrings::Delete(int i) {
  CheckLine(i);
  TStoreEdit edit(*store_);
  const int row = LineToRow(i);
  store_->UpdateList(row, LineRows(row), "");
  if (editor_) {
    editor_->ClearSelection();
    editor_->SetCaret(row, 0);
  }
}

void TEditorStrings::Clear() { store_->Clear(); }

void TEditorStrings::SetTextStr(std::string_view s) {
  TStoreEdit edit(*store_);
  BeginUpdate();
  const int oldRows = store_->Count();
  Clear();
  store_->SetTextStr(s);
  if (!s.empty() && s.back() != '\n' && s.back() != '\r' && store_->Count() > 0)
    store_->SetRowKind(store_->Count() - 1, rkEof);
  if (store_->WordWrap()) store_->WrapAll();
  store_->InitBrackets();
  // One change of the whole text: its editors repaint and report it.
  store_->RecordChange(0, oldRows, 0, store_->Count());
  EndUpdate();
}

void TEditorStrings::Assign(std::string_view text) {
  TStoreEdit edit(*store_);
  SetTextStr(text);
  if (editor_) editor_->SetCaret(store_->Count(), 0);
}

void TEditorStrings::LoadFromFile(const std::string& fileName) {
  // Opened before anything is cleared: a file that cannot be read keeps
  // the text.
  std::unique_ptr<FILE, FileCloser> f(std::fopen(fileName.c_str(), "rb"));
  if (!f) throw EEditorError("ファイル「" + fileName + "」が開けません。");
  // The lines are counted before anything is cleared, so that a file
  // that cannot be read (a folder) keeps the text too.
  int lines = 0;
  ScanLines(f.get(), false, [&lines](const std::string&) { ++lines; });
  if (std::ferror(f.get())) throw EEditorError("ファイル「" + fileName + "」が読めません。");
  TStoreEdit edit(*store_);
  BeginUpdate();
  const int oldRows = store_->Count();
  try {
    Clear();
    TEditorScreenStrings& st = *store_;
    st.InsertBlank(0, lines);
    std::rewind(f.get());
    int row = 0;
    const bool endedWithBreak = ScanLines(f.get(), true, [&](const std::string& line) {
      if (row < st.Count())
        st.Row(row).Strings.assign(line);
      else
        st.Add(line);
      ++row;
    });
    // A file that shrank between the two passes.
    if (row < st.Count()) st.DeleteRange(row, st.Count() - row);
    if (!endedWithBreak && st.Count() > 0) st.SetRowKind(st.Count() - 1, rkEof);
    if (st.WordWrap()) st.WrapAll();
    st.InitBrackets();
    st.RecordChange(0, oldRows, 0, st.Count());
    if (editor_) editor_->Refresh();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TEditorStrings::BeginUpdate() {
  if (updateCount_++ == 0) SetUpdateState(true);
}

void TEditorStrings::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

void TEditorStrings::SetUpdateState(bool updating) {
  // The whole update is one edit: its change is reported once, when it
  // ends.
  if (updating) {
    store_->BeginEdit();
    store_->BeginUpdate();
    if (editor_) editor_->LinesUpdateState(true);
  } else {
    TEditorScreenStrings* store = store_;
    store->EndUpdate();
    if (editor_) editor_->LinesUpdateState(false);
    store->EndEdit();
  }
}

}  // namespace pino
