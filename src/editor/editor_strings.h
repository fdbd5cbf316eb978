// The editor's Lines: the logical lines of the text, while the text itself
// lives in the wrapped rows of the store. With word wrap off a line is a
// row; with it on a line is the run of rows up to and including a row of
// kind 0, or the last row. Every change goes through the store's
// UpdateList, so each is one undo step, re-wrapped and re-parsed.
#pragma once

#include <string>
#include <string_view>

#include "editor/screen_strings.h"

namespace pino {

class TEditorStrings {
 public:
  // editor: the editor whose caret and selection follow the changes; may
  // be null (a store shown nowhere).
  TEditorStrings(TEditorScreenStrings* store, IEditorStoreClient* editor) : store_(store), editor_(editor) {}
  TEditorStrings(const TEditorStrings&) = delete;
  TEditorStrings& operator=(const TEditorStrings&) = delete;

  TEditorScreenStrings& Store() const { return *store_; }
  void SetStore(TEditorScreenStrings* store) { store_ = store; }

  int Count() const;
  // Line i without its line break; raises EListError outside the lines.
  std::string Get(int i) const;
  std::string operator[](int i) const { return Get(i); }
  void Put(int i, std::string_view s);
  // Returns the old line count.
  int Add(std::string_view s);
  void Insert(int i, std::string_view s);
  void Delete(int i);
  void Clear();
  // The whole text (every row, kind 0 rows followed by CR LF).
  std::string Text() const { return store_->Text(); }
  void SetTextStr(std::string_view s);
  // Text of another list: SetTextStr, then the caret after the last line.
  void Assign(std::string_view text);
  // Reads a file byte for byte (no conversion). A file that cannot be
  // opened raises EEditorError and leaves the text as it was. A Ctrl-Z
  // byte ends the text.
  void LoadFromFile(const std::string& fileName);

  void BeginUpdate();
  void EndUpdate();

  // The first row of line i (Count of the store for i = line count).
  int LineToRow(int i) const;
  // Rows of line i.
  int LineRows(int row) const { return store_->LineTail(row) - row + 1; }

 private:
  void SetUpdateState(bool updating);
  // The caret after a text put in at a line head row.
  void CaretAfter(int row, std::string_view text);
  void CheckLine(int i) const;
  TEditorScreenStrings* store_;
  IEditorStoreClient* editor_;
  int updateCount_ = 0;
};

}  // namespace pino
