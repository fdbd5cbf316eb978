/*
 * Turns interpreter state into the debug window's contents: filtered variable rows, run-control
 * records, numbered source text and small labels. DebugVariableRows parses the level filter once
 * and passes it to AddRows for the global table, then for each local scope, appending to one
 * vector. DebugSortRows and DebugFindRow then work on the rows it returned.
 */
#include "core/debug_model.h"

#include "textdata/sjis_string.h"

#include <algorithm>

#include "core/pino_base.h"
#include "core/word_table.h"

namespace pino {

namespace {

void AddRows(const THash& hash, const PHashNode& sore, const DebugVariableFilter& filter, bool levelFilter, int level,
             std::vector<DebugVariableRow>& rows) {
  hash.ForEach([&](const PHashNode& node) {
    // With a held それ node the match is by identity; without one, any word named それ counts. That
    // word skips the level filter below.
    const bool isSore = sore ? node == sore : node->name == "それ";
    if (node->kind != kWordVariable && node->kind != kWordPart && node->kind != kWordDictionary) return;
    // The kind test runs first, so それ still needs to be a variable, part or dictionary. For
    // example, level 2 drops a word whose id is 1.
    if (!isSore && levelFilter && node->id < level) return;
    if (node->kind == kWordPart && !filter.showParts) return;
    DebugVariableRow row;
    row.name = node->name;
    // A dictionary word with no dictionary attached shows an empty value rather than GetValue.
    if (node->kind == kWordDictionary)
      row.value = node->dict ? node->dict->GetAsText() : std::string();
    else
      row.value = node->GetValue();
    row.type = node->typeTag;
    row.level = std::to_string(node->id);
    rows.push_back(std::move(row));
  });
}

// Only ASCII a to z change, so the bytes of double-byte characters pass through untouched.
std::string UpperKey(const std::string& text) {
  std::string key = text;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// Any column outside 1 to 3 sorts by name.
const std::string& Cell(const DebugVariableRow& row, int column) {
  switch (column) {
    case 1: return row.value;
    case 2: return row.type;
    case 3: return row.level;
    default: return row.name;
  }
}

// substr clamps, so a text shorter than the mark just compares unequal.
bool StartsWithDigits(std::string_view text, std::string_view mark) { return text.substr(0, mark.size()) == mark; }

}  // namespace

std::array<std::string, 4> DebugVariableTitles() { return {"名前", "値", "型/説明", "宣言レベル"}; }

int DebugLevelOf(std::string_view levelText) {
  long long level;
  return ReadDecimalInt(levelText, level) ? static_cast<int>(level) : -1;
}

std::vector<DebugVariableRow> DebugVariableRows(TPinoBase& base, const DebugVariableFilter& filter) {
  std::vector<DebugVariableRow> rows;
  const bool levelFilter = !filter.levelText.empty();
  // An empty field turns the filter off; a field that is not a number gives -1, which keeps every
  // id of 0 or more.
  const int level = levelFilter ? DebugLevelOf(filter.levelText) : 0;
  const PHashNode& sore = base.Held(HeldWord::Sore);
  AddRows(base.words.Global(), sore, filter, levelFilter, level, rows);
  if (filter.showLocals)
    for (size_t i = 0; i < base.words.ScopeCount(); ++i)
      if (const THash* scope = base.words.ScopeView(i)) AddRows(*scope, sore, filter, levelFilter, level, rows);
  return rows;
}

int DebugFindRow(const std::vector<DebugVariableRow>& rows, std::string_view key) {
  key = TrimBlanks(key);
  for (size_t i = 0; i < rows.size(); ++i)
    if (std::string_view(rows[i].name).substr(0, key.size()) == key) return static_cast<int>(i);
  return -1;
}

void DebugSortRows(std::vector<DebugVariableRow>& rows, int column, bool ascending) {
  std::vector<std::pair<std::string, DebugVariableRow>> keyed;
  keyed.reserve(rows.size());
  // Keys are computed once per row. The rows are moved out and stay empty shells until the loop at
  // the end refills them.
  for (auto& row : rows) keyed.emplace_back(UpperKey(Cell(row, column)), std::move(row));
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
    return ascending ? a.first < b.first : b.first < a.first;
  });
  rows.clear();
  for (auto& k : keyed) rows.push_back(std::move(k.second));
}

std::vector<std::string> DebugRunControlItems(const TRunControlStack& stack) {
  std::vector<std::string> items;
  const auto& frame = stack.Frame();
  for (size_t i = 0; i < frame.size(); ++i)
    items.push_back(std::to_string(i + 1) + ":" + RunControlKindName(frame[i].kind));
  return items;
}

std::string DebugLineLabel(int line) { return "現在の実行行:" + std::to_string(line); }

std::string DebugSourceText(std::string_view converted) {
  std::string out;
  out.reserve(converted.size() + 16);
  size_t row = 0, start = 0;
  auto emit = [&](std::string_view text) {
    if (row > 0) out += "\r\n";
    // Rows after the first begin with the mark of the line before them.
    const std::string mark = std::to_string(row) + ":";
    // Example: "a\n1:b" becomes "1:a\r\n2:b", because the second row loses its "1:" mark.
    if (row > 0 && StartsWithDigits(text, mark)) text.remove_prefix(mark.size());
    out += std::to_string(row + 1);
    out += ':';
    out.append(text);
    ++row;
  };
  for (size_t i = 0; i < converted.size(); ++i) {
    const char c = converted[i];
    if (c != '\r' && c != '\n') continue;
    emit(converted.substr(start, i - start));
    // CR LF counts as one break, and a lone CR or LF is one too. A trailing break leaves a final
    // empty row.
    if (c == '\r' && i + 1 < converted.size() && converted[i + 1] == '\n') ++i;
    start = i + 1;
  }
  emit(converted.substr(start));
  return out;
}

int DebugSourceRow(int line) { return line > 1 ? line - 1 : 0; }

std::string DebugEditorSyncMacro(int line) { return "row " + std::to_string(line); }

std::string DebugHelpText() {
  return "デバッグダイアログ\r\n"
         "\r\n"
         "これは、プログラムに不具合が起こったときに、\r\n"
         "プログラムを一行ずつ実行したり、\r\n"
         "実行中の変数の値を調べたりするのに便利です。";
}

}  // namespace pino
