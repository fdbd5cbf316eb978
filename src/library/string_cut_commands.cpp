// Cutting: pieces by position, by delimiter, by markers and by wildcard, and
// the commands that cut a piece off a variable and leave it the rest.
#include <algorithm>
#include <climits>
#include <vector>

#include "core/errors.h"
#include "library/string_commands.h"
#include "textdata/csv_db.h"
#include "textdata/sjis_string.h"
#include "textdata/wildcard.h"

namespace pino {

using namespace strcmd;

namespace {

// A character count as JCopy takes it.
int ClampCount(long long n) { return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX)); }

size_t FindAt(std::string_view text, std::string_view sub, size_t from) {
  return from > text.size() ? std::string_view::npos : JFindFrom(text, sub, from);
}

// 区切る: the items between the delimiters, each a row of a one-column table.
void CmdSplit(TfrmPino& frm) {
  const std::string delimiter = frm.GetArgStr();
  const std::string text = frm.GetArgStr();
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 2);
  auto addItem = [&](std::string_view item) {
    AppendCsvCellText(out, item);
    out += "\r\n";
  };
  if (delimiter.empty()) {
    // An empty delimiter would match everywhere without moving on: the text
    // stays one item.
    if (!text.empty()) addItem(text);
  } else {
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t p = FindAt(text, delimiter, pos);
      if (p == std::string_view::npos) {
        addItem(std::string_view(text).substr(pos));
        break;
      }
      addItem(std::string_view(text).substr(pos, p - pos));
      pos = p + delimiter.size();
    }
  }
  SetText(frm, std::move(out));
}

// MID / 切り出す: count characters from a start character.
void CmdMid(TfrmPino& frm) {
  const long long count = ArgIntDef(frm, 0);
  const long long start = ArgIntDef(frm, 0);
  // The piece goes straight from the text read (それ's own too) into それ.
  std::string room;
  const std::string_view text = frm.GetArgView(room);
  SetTextView(frm, JCopyView(text, ClampCount(start), ClampCount(count)));
}

void CmdRight(TfrmPino& frm) {
  const int n = ArgInt32(frm);
  const std::string text = frm.GetArgStr();
  if (n <= 0) return SetText(frm, "");
  const long long len = JLength(text);
  SetText(frm, JCopy(text, ClampCount(std::max<long long>(1, len - n + 1)), n));
}

void CmdLeft(TfrmPino& frm) {
  const int n = ArgInt32(frm);
  const std::string text = frm.GetArgStr();
  SetText(frm, n <= 0 ? std::string() : JCopy(text, 1, n));
}

// MIDB: bytes start … start+count-1, as far as they exist.
void CmdMidB(TfrmPino& frm) {
  const long long count = ArgIntDef(frm, 0);
  const long long start = ArgIntDef(frm, 0);
  const std::string text = frm.GetArgStr();
  const long long size = static_cast<long long>(text.size());
  const long long first = std::max<long long>(start, 1);
  const long long last = std::min(start + count - 1, size);
  if (count <= 0 || first > last) return SetText(frm, "");
  SetText(frm, text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)));
}

void CmdDeleteRightChars(TfrmPino& frm) {
  const int n = ArgInt32(frm);
  const std::string text = frm.GetArgStr();
  SetText(frm, JCopy(text, 1, ClampCount(static_cast<long long>(JLength(text)) - n)));
}

void CmdDeleteLeftChars(TfrmPino& frm) {
  const int n = ArgInt32(frm);
  const std::string text = frm.GetArgStr();
  SetText(frm, JCopy(text, ClampCount(static_cast<long long>(n) + 1),
                     ClampCount(static_cast<long long>(JLength(text)) - n)));
}

// The value of a cutter's raw argument; a text that names no word and
// evaluates to nothing is a bad argument.
RawArgument ReadCutSource(TfrmPino& frm) {
  RawArgument a = ReadRawArgument(frm);
  if (!a.word && a.value.empty()) ThrowArgumentError(frm);
  return a;
}

// 切り取る: the text up to the delimiter; the variable keeps what follows it.
void CmdCutUpTo(TfrmPino& frm) {
  frm.Sore().typeTag = "s";
  const std::string delimiter = frm.GetArgStr();
  if (delimiter.empty()) {
    frm.PopArgText();
    return SetText(frm, "");
  }
  RawArgument a = ReadCutSource(frm);
  std::string piece = GetToken(delimiter, a.value);
  WriteBack(frm, a.word, std::move(a.value));
  SetText(frm, std::move(piece));
}

// 判別して切り取る: as 切り取る, but a delimiter after the escape character
// does not end the piece (the escape character stays in it).
void CmdCutUpToEscaped(TfrmPino& frm) {
  const std::string escape = frm.GetArgStr();
  if (escape.size() != 1) ThrowArgumentError(frm, "判別文字は \\などの半角１文字で指定。");
  const std::string delimiter = frm.GetArgStr();
  if (delimiter.empty()) {
    frm.PopArgText();
    return SetText(frm, "");
  }
  RawArgument a = ReadCutSource(frm);
  const std::string& t = a.value;
  std::string piece;
  size_t i = 0;
  bool found = false;
  while (i < t.size()) {
    if (t.compare(i, delimiter.size(), delimiter) == 0) {
      found = true;
      i += delimiter.size();
      break;
    }
    size_t len = CharLen(t, i);
    if (len == 1 && t[i] == escape[0] && i + 1 < t.size()) len = 1 + CharLen(t, i + 1);
    piece.append(t, i, len);
    i += len;
  }
  std::string rest = found ? t.substr(i) : std::string();
  WriteBack(frm, a.word, std::move(rest));
  SetText(frm, std::move(piece));
}

// 範囲を切り取る: from the start marker to the end of the end marker.
void CmdCutRange(TfrmPino& frm) {
  const std::string endMarker = frm.GetArgStr();
  const std::string startMarker = frm.GetArgStr();
  const std::string raw = frm.PopArgText();
  const PHashNode word = frm.base.words.Find(raw, false);
  if (!word) ThrowArgumentError(frm);
  SetText(frm, "");
  const std::string value = word->GetValue();
  const size_t start = FindAt(value, startMarker, 0);
  if (start == std::string::npos) return;
  const size_t end = FindAt(value, endMarker, start);
  const size_t stop = end == std::string::npos ? value.size() : end + endMarker.size();
  std::string rest = value.substr(0, start) + value.substr(stop);
  SetText(frm, value.substr(start, stop - start));
  WriteBack(frm, word, std::move(rest));
}

// 左端を切り取る and 右端を切り取る: n characters off one end. The value is
// always the evaluated text; the rest goes back only to a word named plainly.
void CutEnd(TfrmPino& frm, bool left) {
  const int n = ArgInt32(frm);
  const std::string raw = frm.PopArgText();
  if (n < 1 || raw.empty()) {
    SetText(frm, "");
    return;
  }
  const std::string value = frm.EvalArgText(raw);
  const int len = JLength(value);
  const int taken = std::min(n, len);
  std::string piece = left ? JCopy(value, 1, taken) : JCopy(value, len - taken + 1, taken);
  std::string rest = left ? JCopy(value, taken + 1, len - taken) : JCopy(value, 1, len - taken);
  if (raw.front() != '"' && raw.front() != '`') WriteBack(frm, frm.base.words.Find(raw, false), std::move(rest));
  SetText(frm, std::move(piece));
}

void CmdCutLeft(TfrmPino& frm) { CutEnd(frm, true); }
void CmdCutRight(TfrmPino& frm) { CutEnd(frm, false); }

// 段落を切り出す: paragraphs end at an empty line (CR-ended lines); the line
// breaks after a paragraph belong to it.
void CmdCutParagraph(TfrmPino& frm) {
  const long long n = ArgIntDef(frm, -1);
  const std::string text = frm.GetArgStr();
  SetText(frm, "");
  if (n < 1) return;
  size_t i = 0;
  for (long long k = 1; i < text.size(); ++k) {
    const size_t start = i;
    while (i < text.size()) {
      if (text[i] != '\r') {
        i += CharLen(text, i);
        continue;
      }
      ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      if (i >= text.size() || text[i] == '\r') {
        while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
        break;
      }
    }
    if (k == n) return SetText(frm, text.substr(start, i - start));
  }
}

// マッチ: the head of the variable that a wildcard pattern matches, then its
// pickups, one a line; the variable keeps the rest.
void CmdWildcardMatch(TfrmPino& frm) {
  frm.Sore().typeTag = "s";
  const std::string pattern = frm.GetArgStr();
  if (pattern.empty()) {
    frm.PopArgText();
    return SetText(frm, "");
  }
  RawArgument a = ReadCutSource(frm);
  std::vector<std::string> pickups;
  std::string head;
  try {
    head = WildMatchCut(pattern, a.value, &pickups);
  } catch (const std::exception& e) {
    throw EPino(FormatErrorMsg(frm.base, "マッチでエラー。%s", std::string(e.what())));
  }
  std::string out = head + "\r\n";
  for (const std::string& p : pickups) {
    out += p;
    out += "\r\n";
  }
  size_t b = 0, e = out.size();
  while (b < e && static_cast<unsigned char>(out[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(out[e - 1]) <= 0x20) --e;
  WriteBack(frm, a.word, std::move(a.value));
  SetText(frm, out.substr(b, e - b));
}

}  // namespace

void RegisterStringCutCommands(HandlerTable& table) {
  table.Set(36, CmdSplit);
  table.Set(48, CmdMid);
  table.Set(99, CmdCutUpTo);
  table.Set(171, CmdDeleteRightChars);
  table.Set(172, CmdDeleteLeftChars);
  table.Set(188, CmdRight);
  table.Set(189, CmdLeft);
  table.Set(214, CmdCutParagraph);
  table.Set(266, CmdCutRange);
  table.Set(277, CmdCutLeft);
  table.Set(278, CmdCutRight);
  table.Set(279, CmdCutUpToEscaped);
  table.Set(374, CmdWildcardMatch);
  table.Set(431, CmdMidB);
}

}  // namespace pino
