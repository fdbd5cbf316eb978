// An editor stand-in for the text store's tests: it records what the store
// tells it and answers with fixed settings.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "editor/fountain.h"
#include "editor/screen_strings.h"

namespace pino {

// Counts each notification and keeps the caret, the top row and the settings as plain public
// fields. A test can set what the store reads and check afterwards what the store did.
class TFakeClient : public IEditorStoreClient {
 public:
  void DoChange() override { ++changes; }
  void InvalidateRow(int row) override { invalidated.push_back(row); }
  void ClearSelection() override { ++selectionsCleared; }
  // Only the caret row and the top row are lowered to maxRow. The caret column is left as it is.
  void ClampRows(int maxRow) override {
    caretRow = std::min(caretRow, maxRow);
    topRow = std::min(topRow, maxRow);
  }
  void WrapChanged() override { ++wrapChanges; }
  void Refresh() override { ++refreshes; }
  int CaretRow() const override { return caretRow; }
  int CaretCol() const override { return caretCol; }
  void SetCaret(int row, int col) override {
    caretRow = row;
    caretCol = col;
  }
  void HideCaret() override { ++hides; }
  void ShowCaret() override { ++shows; }
  int TopRow() const override { return topRow; }
  bool Focused() const override { return focused; }
  bool Loading() const override { return loading; }
  void LinesUpdateState(bool updating) override { linesUpdating = updating; }
  int ReparseRows() const override { return reparseRows; }
  bool InitBracketsFull() const override { return initBracketsFull; }
  int TabSpaceCount() const override { return tabSpaceCount; }
  const TCharSet& Delimiters() const override { return DefaultEditorDelimiters(); }
  TFountain& Fountain() override { return fountain; }

  int changes = 0, selectionsCleared = 0, wrapChanges = 0, refreshes = 0, hides = 0, shows = 0;
  std::vector<int> invalidated;
  int caretRow = 0, caretCol = 0, topRow = 0;
  bool focused = false, loading = false, linesUpdating = false, initBracketsFull = false;
  // ReparseRows, tabSpaceCount and the flags above are answered as set, so a test can change them
  // before it calls the store.
  int reparseRows = 100;
  int tabSpaceCount = 8;
  TEditorFountain fountain;
};

}  // namespace pino
