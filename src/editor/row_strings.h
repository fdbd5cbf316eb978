// The editor's row storage: a list of screen rows, each with its text, a
// lexer state text, a free integer and two attribute words; typed access to
// the bit fields of those words; the per-row cell attribute string and its
// walker; and the small Shift_JIS byte helpers the editor shares.
//
// One rule for double-byte characters holds in the whole editor: a lead byte
// (0x81-0x9F, 0xE0-0xFC) pairs only with a following byte of the same text,
// and not with CR, LF or NUL. A lead byte that ends a row, or stands before
// one of those, is a single-byte character of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_types.h"

namespace pino {

// --- Shift_JIS byte helpers ----------------------------------------------

inline bool IsEditorLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// True when the byte at the 0-based position starts a double-byte character
// (the caller stands at a character boundary).
inline bool IsDbcsPair(std::string_view s, size_t i) {
  if (i + 1 >= s.size() || !IsEditorLeadByte(static_cast<unsigned char>(s[i]))) return false;
  const char next = s[i + 1];
  return next != '\0' && next != '\r' && next != '\n';
}
// Bytes of the character at a 0-based boundary position (0 past the end).
inline size_t EditorCharLen(std::string_view s, size_t i) { return i >= s.size() ? 0 : (IsDbcsPair(s, i) ? 2 : 1); }

// These take 1-based byte positions.
// Bytes equal to c among the first min(length, limit) bytes.
int CountChar(std::string_view s, char c, int limit);
// True when byte i starts a double-byte character, walking from the start.
bool IsLeadByteAt(std::string_view s, int i);
// True when byte i is the second byte of a double-byte character.
bool IsTrailByteAt(std::string_view s, int i);
// Byte i, or 0 outside the text.
unsigned char ByteAt(std::string_view s, int i);
// True when the character c (one or two bytes) is one of the characters of
// chars; a trail byte of chars never matches.
bool ContainsChar(std::string_view chars, std::string_view c);

// --- Rows -------------------------------------------------------------------

enum TRowKind : uint8_t {
  rkLineEnd = 0,  // a line break follows the row
  rkWrapped = 1,  // the logical line continues on the next row
  rkEof = 2,      // the last row of a text without a final line break
};

struct TRowRecord {
  std::string Strings;     // the row's text, without line-break characters
  std::string RowDataStr;  // lexer state text
  int32_t RowData = 0;     // free for the owner
  uint32_t Attribute1 = 0;
  uint32_t Attribute2 = 0;
};

class TRowStringList;
using TRowListEvent = std::function<void(TRowStringList*)>;

// The rows in one contiguous vector. Every change of the rows is announced by
// Changing before and Changed after; inside BeginUpdate … EndUpdate only the
// outermost pair fires (OnChanging when it opens, OnChange when it closes).
class TRowStringList {
 public:
  TRowStringList() = default;
  TRowStringList(const TRowStringList&) = delete;
  TRowStringList& operator=(const TRowStringList&) = delete;
  virtual ~TRowStringList() = default;

  TRowListEvent OnChange;
  TRowListEvent OnChanging;

  int Count() const { return static_cast<int>(rows_.size()); }
  int Capacity() const { return capacity_; }
  void SetCapacity(int n);

  const std::string& Get(int i) const;
  const std::string& operator[](int i) const { return Get(i); }
  void Put(int i, std::string_view s);
  int Add(std::string_view s);
  void Insert(int i, std::string_view s);
  void Delete(int i);
  void Clear();
  void Exchange(int i, int j);
  // The rows joined with CR LF after each; and the rows of a text split at
  // CR, LF or CR LF (a final break makes no extra row).
  std::string Text() const;
  void SetText(std::string_view text);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  const std::string& RowDataStr(int i) const;
  void SetRowDataStr(int i, std::string_view s);
  int32_t RowData(int i) const;
  void SetRowData(int i, int32_t v);
  uint32_t RowAttribute1(int i) const;
  void SetRowAttribute1(int i, uint32_t v);
  uint32_t RowAttribute2(int i) const;
  void SetRowAttribute2(int i, uint32_t v);

  const TRowRecord& Row(int i) const { return rows_[CheckIndex(i)]; }
  TRowRecord& Row(int i) {
    const size_t k = CheckIndex(i);
    RowChanged(i);
    return rows_[k];
  }

  // Character offsets of rows: a row counts its bytes, and 2 for the line
  // break after a row of kind 0 (the low bits of Attribute1).
  // OffsetOfRow(Count()) is the whole text's length. Both answer in
  // logarithmic time over rows kept in blocks with their lengths.
  int64_t OffsetOfRow(int row) const;
  // The first row that reaches past an offset, and in rest the offset within
  // it; Count() (rest: what is left) when the text is shorter.
  int RowAtOffset(int64_t offset, int64_t& rest) const;

  // n new (all zero) rows at i, and removing the n rows from i: one change
  // each, whatever n is.
  void InsertBlank(int i, int n);
  void DeleteRange(int i, int n);

 protected:
  // The row vector itself, for subclasses that rebuild many rows at once
  // (they announce the change themselves).
  std::vector<TRowRecord>& RowVector() {
    DropOffsets();
    return rows_;
  }
  void SyncCapacity() { capacity_ = std::max(capacity_, Count()); }
  // A row for a change that leaves its text and kind as they are (lexer
  // state, marks): its offsets stay valid.
  TRowRecord& RowKeepingLength(int i) { return rows_[CheckIndex(i)]; }

  // The outermost BeginUpdate (true) and EndUpdate (false).
  virtual void SetUpdateState(bool updating);
  virtual void Changed();
  virtual void Changing();
  size_t CheckIndex(int i) const;

 private:
  void Grow();
  // The blocks of OffsetOfRow: consecutive rows and their length (to be
  // summed again when dirty). Built on the first question, kept through
  // changes of single rows, dropped by wholesale changes.
  struct OffsetBlock {
    int rows = 0;
    int64_t length = 0;
    bool dirty = true;
  };
  int64_t RowLength(int i) const {
    const TRowRecord& r = rows_[static_cast<size_t>(i)];
    return static_cast<int64_t>(r.Strings.size()) + ((r.Attribute1 & 3u) == rkLineEnd ? 2 : 0);
  }
  int64_t BlockLength(size_t block, int first) const;
  void BuildOffsets() const;
  void DropOffsets() const {
    offsetsBuilt_ = false;
    blocks_.clear();
  }
  // The block holding a row (the last block for Count()), and its first row.
  size_t BlockOf(int row, int& first) const;
  void RowChanged(int i) const;
  void RowsInserted(int i, int n);
  void RowsDeleted(int i, int n);
  mutable std::vector<OffsetBlock> blocks_;
  mutable bool offsetsBuilt_ = false;
  std::vector<TRowRecord> rows_;
  int capacity_ = 0;
  int updateCount_ = 0;  // BeginUpdate nesting
  int changeLock_ = 0;   // holds the change events while an update is open
};

// The carried lexer state at the start of a row. The values stored with a
// row are the state at its start; the parser turns them into the state at
// its end.
struct TRowParseState {
  uint8_t RowKind = 0;
  uint8_t PrevRowKind = 0;
  int32_t BracketIndex = -1;  // -2 not parsed, -1 none open, 0..13 the open bracket
  int32_t ElementState = 0;
  int32_t CarriedBytes = 0;
  int32_t ExtraState = 0;
  uint8_t CarriedToken = 0;
  uint8_t SubState = 0;
  std::string RowDataStr;

  bool operator==(const TRowParseState&) const = default;
};

// Typed access to the bit fields of the two attribute words. Word 1: bits
// 0-1 row kind, 2-3 previous row kind, 4-7 bracket index + 2, 8-15 element
// state, 16-23 carried bytes, 24-31 extra state. Word 2: bits 0-7 carried
// token, 8-15 sub-state, 16-31 row marks. A setter changes only its own bits.
class TRowAttributeStringList : public TRowStringList {
 public:
  int RowKind(int i) const { return Field1(i, 0, 2); }
  void SetRowKind(int i, int v) { SetField1(i, 0, 2, v); }
  int PrevRowKind(int i) const { return Field1(i, 2, 2); }
  void SetPrevRowKind(int i, int v) { SetField1(i, 2, 2, v); }
  // Stored as value + 2, so a new row (stored 0) reads -2: not parsed.
  int BracketIndex(int i) const { return Field1(i, 4, 4) - 2; }
  void SetBracketIndex(int i, int v) { SetField1(i, 4, 4, v + 2); }
  int ElementState(int i) const { return Field1(i, 8, 8); }
  void SetElementState(int i, int v) { SetField1(i, 8, 8, v); }
  int CarriedBytes(int i) const { return Field1(i, 16, 8); }
  void SetCarriedBytes(int i, int v) { SetField1(i, 16, 8, v); }
  int ExtraState(int i) const { return Field1(i, 24, 8); }
  void SetExtraState(int i, int v) { SetField1(i, 24, 8, v); }
  int CarriedToken(int i) const { return Field2(i, 0, 8); }
  void SetCarriedToken(int i, int v) { SetField2(i, 0, 8, v); }
  int SubState(int i) const { return Field2(i, 8, 8); }
  void SetSubState(int i, int v) { SetField2(i, 8, 8, v); }
  uint16_t RowMarks(int i) const { return static_cast<uint16_t>(Field2(i, 16, 16)); }
  void SetRowMarks(int i, uint16_t v) { SetField2(i, 16, 16, v); }

  // The stored start state of a row (all fields, RowKind included), and
  // storing one (every field but RowKind, which belongs to the row).
  TRowParseState GetRowParseState(int i) const;
  void PutRowParseState(int i, const TRowParseState& state);

 private:
  int Field1(int i, int shift, int width) const { return Extract(RowAttribute1(i), shift, width); }
  int Field2(int i, int shift, int width) const { return Extract(RowAttribute2(i), shift, width); }
  void SetField1(int i, int shift, int width, int v) { SetRowAttribute1(i, Insert(RowAttribute1(i), shift, width, v)); }
  void SetField2(int i, int shift, int width, int v) { SetRowAttribute2(i, Insert(RowAttribute2(i), shift, width, v)); }
  static int Extract(uint32_t word, int shift, int width) {
    return static_cast<int>((word >> shift) & ((uint64_t{1} << width) - 1));
  }
  static uint32_t Insert(uint32_t word, int shift, int width, int v) {
    const uint32_t mask = static_cast<uint32_t>(((uint64_t{1} << width) - 1) << shift);
    return (word & ~mask) | ((static_cast<uint32_t>(v) << shift) & mask);
  }
};

// Clears the rows and fills them with the lines of the text (split at LF, CR
// or CR LF), between BeginUpdate and EndUpdate. An empty text only clears.
void SetRowsFromText(std::string_view text, TRowStringList& strings);

// --- Cell attribute strings ---------------------------------------------------

// One character per display cell: '1' a word byte, '2' a delimiter byte,
// '3' a fill cell of an expanded tab, '4' / '5' the first / second byte of a
// double-byte character. The string stops at 1000 cells, or at wrapByte + 3
// cells with word wrap (where a tab never reaches past the wrap margin).
struct TAttributeOptions {
  TCharSet Delimiters;
  int TabSpaceCount = 8;
  bool WordWrap = false;
  int WrapByte = 80;
};
std::string StrToAttributes(std::string_view s, const TAttributeOptions& options);
// The same into a buffer the caller keeps (replacing its content).
void StrToAttributes(std::string_view s, const TAttributeOptions& options, std::string& attr);

// Walks a row's cells and bytes together. Cell and ByteIndex are 1-based;
// Cur is the current cell's attribute, '0' past the last cell.
class TEditorAttributeArray {
 public:
  TEditorAttributeArray(std::string_view text, std::string_view attr);

  char Cur = '0';
  int Cell = 0;
  int ByteIndex = 0;
  const std::string& Text() const { return text_; }
  const std::string& Attr() const { return attr_; }  // with the '0' sentinel

  int CellCount() const { return static_cast<int>(attr_.size()) - 1; }
  void Next();
  void Prev();
  void MoveTo(int n);
  // The character of the current cell (both bytes of a double-byte one),
  // empty past the end; NextChar is that of the following cell.
  std::string CurChar() const;
  std::string NextChar();

 private:
  std::string text_;
  std::string attr_;
};

}  // namespace pino
