// Row offsets of the row list stay right through every kind of row change:
// a randomised run against a plain walk over the rows.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "editor/row_strings.h"
#include "editor/screen_strings.h"

using namespace pino;

namespace {

// Reference offset: the lengths of the rows before row, plus 2 for each rkLineEnd row; e.g. "ab"
// as rkLineEnd followed by "c" puts row 2 at offset 5.
int64_t WalkOffset(const TRowAttributeStringList& l, int row) {
  int64_t n = 0;
  for (int r = 0; r < row; ++r) n += static_cast<int64_t>(l[r].size()) + (l.RowKind(r) == rkLineEnd ? 2 : 0);
  return n;
}

// Each call makes five random probes, checking OffsetOfRow and RowAtOffset against the plain walk;
// an offset past the end must give count as the row and the excess as rest.
void Check(const TRowAttributeStringList& l, std::mt19937& rng) {
  const int count = l.Count();
  for (int k = 0; k < 5; ++k) {
    // Probing up to count includes the offset of the end; an empty list only probes row 0.
    const int row = count == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(count + 1));
    ASSERT_EQ(l.OffsetOfRow(row), WalkOffset(l, row)) << "row " << row << " of " << count;
    const int64_t total = WalkOffset(l, count);
    // Offsets reach up to 2 past the total, so positions beyond the last row are checked as well.
    const int64_t offset = static_cast<int64_t>(rng() % static_cast<unsigned>(total + 3));
    int64_t rest = -1;
    const int at = l.RowAtOffset(offset, rest);
    int r = 0;
    int64_t left = offset;
    while (r < count) {
      const int64_t w = static_cast<int64_t>(l[r].size()) + (l.RowKind(r) == rkLineEnd ? 2 : 0);
      if (left < w) break;
      left -= w;
      ++r;
    }
    ASSERT_EQ(at, r) << "offset " << offset;
    ASSERT_EQ(rest, left);
  }
}

TEST(RowOffsetsTest, FollowEveryChange) {
  std::mt19937 rng(7);
  TRowAttributeStringList l;
  // Rows with a backslash-ending double-byte character among them.
  const std::string texts[] = {"", "a", "abc", "\x95\x5c", "\x83\x5c\x83\x5c xyz", std::string(1100, 'x')};
  auto text = [&] { return texts[rng() % std::size(texts)]; };
  for (int i = 0; i < 3000; ++i) l.Add(text());
  Check(l, rng);
  for (int step = 0; step < 3000; ++step) {
    const int n = l.Count();
    switch (rng() % 9) {
      // The qualified call uses the base class's Insert, which must keep offsets right too.
      case 0: l.TRowStringList::Insert(n ? static_cast<int>(rng() % (n + 1)) : 0, text()); break;
      case 1: if (n) l.Delete(static_cast<int>(rng() % n)); break;
      case 2: if (n) l.Put(static_cast<int>(rng() % n), text()); break;
      case 3: if (n) l.SetRowKind(static_cast<int>(rng() % n), static_cast<int>(rng() % 3)); break;
      case 4: l.InsertBlank(n ? static_cast<int>(rng() % (n + 1)) : 0, static_cast<int>(rng() % 1500)); break;
      case 5: {
        if (!n) break;
        const int at = static_cast<int>(rng() % n);
        l.DeleteRange(at, static_cast<int>(rng() % (n - at + 1)));
        break;
      }
      case 6: if (n > 1) l.Exchange(static_cast<int>(rng() % n), static_cast<int>(rng() % n)); break;
      // The row's text is written straight through Row, and offsets must still follow it.
      case 7: if (n) l.Row(static_cast<int>(rng() % n)).Strings = text(); break;
      // Clear runs in about one step of 450 (1 in 9 times 1 in 50).
      default: if (rng() % 50 == 0) l.Clear(); break;
    }
    Check(l, rng);
  }
}

TEST(RowOffsetsTest, StoreEditsAndRewrapKeepThemRight) {
  std::mt19937 rng(11);
  TEditorScreenStrings store;
  std::string text;
  // Each line is up to 199 'q' bytes, then a double-byte character whose second byte is a
  // backslash, then CRLF.
  for (int i = 0; i < 2000; ++i) text += std::string(rng() % 200, 'q') + "\x95\x5c\r\n";
  store.SetTextStr(text);
  Check(store, rng);
  store.WrapOption().SetWrapByte(40);
  store.SetWordWrap(true);
  Check(store, rng);
  for (int i = 0; i < 300; ++i) {
    const int row = static_cast<int>(rng() % store.Count());
    // The replacement text holds its own CRLF, so one edit can turn one line into two.
    store.UpdateList(row, 1, std::string(rng() % 300, 'w') + "\r\n" + std::string(rng() % 3, 'v'));
    Check(store, rng);
  }
  // Offsets are checked again after an Undo and after wrapping is turned off, which rebuilds the
  // rows.
  store.Undo();
  Check(store, rng);
  store.SetWordWrap(false);
  Check(store, rng);
}

}  // namespace
