// How the executor ends a word. Japanese has no spaces between a word and its
// particle, so inside a run of characters the reader looks for particle
// boundaries and prefers the longest piece that names a known word. The rules
// and their examples are in docs/language.md.
#include "core/part_properties.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

bool IsHiraganaAt(std::string_view text, size_t pos) {
  if (pos + 1 >= text.size()) return false;
  unsigned code = (static_cast<unsigned char>(text[pos]) << 8) | static_cast<unsigned char>(text[pos + 1]);
  return code >= 0x829F && code <= 0x82F1;
}

// The end of the run a plain word read would take: double-byte characters
// and single bytes up to a word-ending character.
size_t RunEnd(std::string_view text, size_t pos) {
  while (pos < text.size() && text[pos] != '\0') {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (IsLeadByte(c) && pos + 1 < text.size()) {
      pos += 2;
      continue;
    }
    if (IsWordEnd(static_cast<char>(c))) break;
    ++pos;
  }
  return pos;
}

// Positions inside [start, end) just after a hiragana character that is
// followed by a character that is neither hiragana nor a word end.
template <class F>
void ForEachBoundary(std::string_view text, size_t start, size_t end, F&& f) {
  size_t pos = start;
  while (pos < end) {
    size_t len = CharLen(text, pos);
    size_t next = pos + len;
    if (len == 2 && IsHiraganaAt(text, pos) && next < end && !IsHiraganaAt(text, next)) {
      if (!f(next)) return;
    }
    pos = next;
  }
}

}  // namespace

bool TfrmPino::NamesWord(std::string_view name) {
  if (name.empty()) return false;
  // A part's property word (クリックした時, 繰り返し回数) is read whole too.
  return base.words.Find(name, true) != nullptr || base.words.HasNormalizedName(NormalizeWordName(name)) ||
         PartPropertyId(name) >= 0;
}

std::string TfrmPino::ReadScriptWord(std::string_view text, size_t& pos) {
  while (pos < text.size() && (text[pos] == '\t' || text[pos] == ' ')) ++pos;
  const size_t start = pos;
  const size_t end = RunEnd(text, start);
  // A run that ends in の時 is a case line of 条件分岐 (3の時, その他の時):
  // the executor takes it whole.
  if (end - start >= 4 && text.substr(end - 4, 4) == "の時") {
    size_t p = start;
    while (p < end - 4) p += CharLen(text, p);
    if (p == end - 4) {
      pos = end;
      return std::string(text.substr(start, end - start));
    }
  }
  size_t boundaries[64];
  size_t count = 0;
  ForEachBoundary(text, start, end, [&](size_t b) {
    boundaries[count++] = b;
    return count < std::size(boundaries);
  });
  size_t stop = end;
  if (count > 0) {
    // Known words win: the longest candidate that names a word is read whole.
    // Which one that is depends on the run and the word table alone, so the
    // answer is kept for the generation.
    const std::string_view run = text.substr(start, end - start);
    stop = start + runCache.SplitOf(run, base.words.Generation(), [&]() -> size_t {
      if (NamesWord(run)) return run.size();
      for (size_t i = count; i-- > 1;)
        if (NamesWord(run.substr(0, boundaries[i] - start))) return boundaries[i] - start;
      return boundaries[0] - start;
    });
  }
  pos = stop;
  return std::string(text.substr(start, stop - start));
}

std::string TfrmPino::ReadParticle(std::string_view text, size_t& pos) {
  while (pos < text.size() && (text[pos] == '\t' || text[pos] == ' ')) ++pos;
  const size_t start = pos;
  const size_t end = RunEnd(text, start);
  // The particle ends where the word that starts next names a callable
  // word: 3秒待つ reads 秒, 3文字右端削除 reads 文字. It never runs past the
  // first particle boundary (1から3まで reads から).
  size_t limit = end;
  ForEachBoundary(text, start, end, [&](size_t b) {
    limit = b;
    return false;
  });
  for (size_t k = start; k < limit;) {
    k += CharLen(text, k);
    if (k >= limit) break;
    size_t probe = k;
    std::string next = ReadScriptWord(text, probe);
    PHashNode node = base.words.Find(next, true);
    if (node && (node->kind == kWordCommand || node->kind == kWordLabel || node->kind == kWordDllFunction)) {
      pos = k;
      return std::string(text.substr(start, k - start));
    }
  }
  pos = start;
  return ReadScriptWord(text, pos);
}

}  // namespace pino
