// Error handling, debugging and word-handling commands: the error modes and
// labels, the exit label, the debug window, variable dumps, ログる, and
// renaming, copying and retyping words.
#include <cmath>
#include <limits>

#include "core/debug_windows.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "core/window_system.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// True when the text ends with the single byte `c` standing as a character
// of its own (not as the trail byte of a double-byte character).
bool EndsWithSingle(std::string_view text, char c) {
  if (text.empty() || text.back() != c) return false;
  size_t i = 0, last = 0;
  while (i < text.size()) {
    last = i;
    i += CharLen(text, i);
  }
  return last == text.size() - 1;
}

bool IsBackquoted(std::string_view t) { return t.size() >= 2 && t.front() == '`' && EndsWithSingle(t, '`'); }

// A word name taken raw from the argument stack: blanks trimmed, and a name
// given as a literal (between backquotes, with `` for one backquote) taken
// out of its quotes.
std::string RawName(std::string_view text) { return RawLiteralText(TrimBlanks(text)); }

int CountQuestionMarks(std::string_view pattern) {
  int n = 0;
  for (size_t i = 0; i < pattern.size(); i += CharLen(pattern, i))
    if (pattern[i] == '?') ++n;
  return n;
}

// A number cut toward zero to an int; `fallback` for NaN.
int32_t TruncToInt(double v, int32_t fallback) {
  if (std::isnan(v)) return fallback;
  v = std::trunc(v);
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

void SetHeld(TPinoBase& base, HeldWord word, const char* value, const char* tag) {
  if (const PHashNode& node = base.Held(word)) {
    node->SetValue(value);
    node->typeTag = tag;
  }
}

// A word of that exact name, innermost scope first; else by its normalised
// name (so a command written with its okurigana is found).
PHashNode FindWordByName(TPinoBase& base, const std::string& name) {
  if (PHashNode node = base.words.Find(name, false)) return node;
  return base.words.Find(name, true);
}

// The label of that name, or null when the name names no label.
PHashNode FindLabel(TPinoBase& base, const std::string& name) {
  PHashNode node = base.words.Find(name, false);
  if (!node || node->kind != kWordLabel) node = base.words.Find(name, true);
  return node && node->kind == kWordLabel ? node : nullptr;
}

[[noreturn]] void UndefinedLabel(TPinoBase& base, const std::string& name) {
  throw EPino(FormatErrorMsg(base, "未定義のラベル\"%s\"に、ジャンプしようとしました。", name));
}

[[noreturn]] void NotCreated(TPinoBase& base, const std::string& name) {
  throw EPino(FormatErrorMsg(base, "部品\"%s\"は、作成されていません。", name));
}

// Forgets the error-label loop guard (new settings, or the handler is done).
void ResetErrorLoopGuard(TPinoBase& base) {
  base.lastErrorPos = ProgPos();
  base.resumePos = ProgPos();
}

// The word of the retyping commands: an existing word that is not reserved,
// or a new variable with the given value at the current declaration level.
PHashNode RetypeTarget(TfrmPino& frm, const std::string& name, const char* newValue) {
  TPinoBase& base = frm.base;
  PHashNode node = base.words.Find(name, false);
  if (!node) {
    node = THashNode::CreateVariable(name, false, base.runControl.Count(), newValue);
    base.words.Add(node);
    return node;
  }
  if (node->reserved) throw EPino(FormatErrorMsg(base, "部品\"%s\"は、既に存在するので、作成できません。", name));
  return node;
}

// The hash that holds a word: the innermost local scope that has it, else
// the global words.
THash& HomeOf(THashPn& words, const PHashNode& node) {
  for (size_t i = words.ScopeCount(); i-- > 0;)
    if (THash* scope = words.ScopeAt(i); scope && scope->Find(node->name, false) == node) return *scope;
  return words.Global();
}

// ---------------------------------------------------------------------------
// Handlers

void CmdDebug(TfrmPino& frm) { frm.ShowDebugWindow(); }

void CmdStopAtLineBreak(TfrmPino& frm) { frm.base.lineStopFlag = true; }

void CmdIgnoreErrors(TfrmPino& frm) {
  frm.base.errorMode = 0;
  frm.base.errorLabel.reset();
  ResetErrorLoopGuard(frm.base);
}

void CmdWarnErrors(TfrmPino& frm) {
  frm.base.errorMode = 1;
  frm.base.errorLabel.reset();
  ResetErrorLoopGuard(frm.base);
}

void CmdSetErrorLabel(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  const std::string name(TrimBlanks(frm.PopArgText()));
  ResetErrorLoopGuard(base);
  PHashNode label = FindLabel(base, name);
  if (!label) {
    base.errorLabel.reset();
    UndefinedLabel(base, name);
  }
  base.errorLabel = label;
}

void CmdResumeFromError(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  // Before any error there is nowhere to return to; the run goes on.
  if (base.errorReturnPos.IsNil()) return;
  base.pc = base.errorReturnPos;
  // The error label's own lines moved the current line; the statements
  // after the failing one are on the line they were on.
  base.currentLine = base.errorReturnLine;
  base.resumePos = base.errorReturnPos;
}

void CmdSetExitLabel(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  const std::string raw = frm.PopArgText();
  const std::string name(TrimBlanks(raw));
  if (PHashNode label = FindLabel(base, name)) {
    base.exitLabel = label;
    SetHeld(base, HeldWord::PreventClose, "1", "e");
    return;
  }
  // Not a label: only an empty value (a variable or literal holding nothing)
  // is accepted, and clears the exit label.
  PHashNode word = base.words.Find(name, true);
  if (word && word->kind != kWordVariable) UndefinedLabel(base, name);
  if (!frm.EvalArgText(raw).empty()) UndefinedLabel(base, name);
  base.exitLabel.reset();
  SetHeld(base, HeldWord::PreventClose, "0", "e");
}

void CmdShowValue(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  const std::string raw = frm.PopArgText();
  const std::string name(TrimBlanks(raw));
  if (base.words.Find(name, false)) {
    frm.ShowDebugWindow(name);
    return;
  }
  std::string value = frm.EvalArgText(raw);
  if (!frm.dialogs) return;
  DialogRequest request;
  request.kind = DialogKind::Message;
  request.caption = frm.appTitle;
  request.message = "「" + name + "」の内容は、" + value;
  frm.dialogs->Show(request);
}

void CmdTreatAsNumber(TfrmPino& frm) {
  PHashNode node = RetypeTarget(frm, RawName(frm.PopArgText()), "0");
  // A variable owns no dictionary.
  node->dict.reset();
  node->typeTag = "e";
  node->kind = kWordVariable;
  if (node->GetValue().empty()) node->SetValue("0");
}

void CmdTreatAsString(TfrmPino& frm) {
  PHashNode node = RetypeTarget(frm, RawName(frm.PopArgText()), "");
  if (node->kind == kWordDictionary) node->SetValue(node->dict ? node->dict->GetAsText() : std::string());
  node->dict.reset();
  node->typeTag = "s";
  node->kind = kWordVariable;
}

void CmdTreatAsDictionary(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  const std::string name = RawName(frm.PopArgText());
  PHashNode node = RetypeTarget(frm, name, "");
  switch (node->kind) {
    case kWordVariable: {
      auto hash = std::make_unique<TDictionary>();
      hash->LoadFromText(node->GetValue());
      node->dict = std::move(hash);
      break;
    }
    case kWordDictionary:
      node->SetValue("");
      if (!node->dict) node->dict = std::make_unique<TDictionary>();
      break;
    default:
      throw EPino(FormatErrorMsg(base, "\"%s\"は、文法が正しくないため、実行できません。変更できません！", name));
  }
  node->typeTag = "hs";
  node->kind = kWordDictionary;
}

// ハッシュキー列挙 and 辞書項目列挙.
void CmdListKeys(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  const std::string name = RawName(frm.PopArgText());
  PHashNode node = base.words.Find(name, false);
  if (!node) NotCreated(base, name);
  std::string out;
  if (node->kind == kWordDictionary) {
    if (node->dict) {
      out.reserve(node->dict->KeyBytes() + 2 * static_cast<size_t>(node->dict->Count()));
      node->dict->ForEach([&](const TDictionary::Entry& entry) {
        out += entry.Name();
        out += "\r\n";
      });
    }
  } else {
    const std::string value = node->GetValue();
    for (std::string_view line : TextLines(value)) {
      size_t eq = line.find('=');
      if (eq != std::string_view::npos) out.append(line.substr(0, eq));
      out += "\r\n";
    }
  }
  frm.SetResult(std::move(out), "s");
}

void CmdListVariableNames(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  const std::string raw = frm.PopArgText();
  int32_t level = 0;
  if (!(base.omittedArgument && raw == "それ")) level = TruncToInt(StrToNumber(frm.EvalArgText(raw)), 0);
  std::string out;
  base.words.Global().ForEach([&](const PHashNode& node) {
    if (node->kind != kWordVariable && node->kind != kWordDictionary) return;
    if (node->reserved || node->id < level) return;
    out += node->name;
    out += "\r\n";
  });
  frm.SetResult(std::move(out), "s");
}

void CmdCopyWord(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  const std::string destName = RawName(frm.PopArgText());
  const std::string sourceName = RawName(frm.PopArgText());
  PHashNode source = FindWordByName(base, sourceName);
  if (!source) NotCreated(base, sourceName);
  PHashNode dest = FindWordByName(base, destName);
  if (!dest) {
    dest = THashNode::CreateVariable(destName, false, base.runControl.Count(), "");
    base.words.Add(dest);
  }
  // A deep copy: the two words never share a table or a dictionary.
  dest->Assign(*source);
  base.words.WordChangedInPlace();
}

void CmdRenameWord(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  std::string spec = frm.PopArgText();
  if (IsBackquoted(spec)) spec = spec.substr(1, spec.size() - 2);
  if (EndsWithSingle(spec, ';')) spec.pop_back();
  PHashNode node = frm.GetArgVar(false);
  spec = ConvTextToHalf(ConvToHalf(), spec);

  // Items at each space or comma, up to the first empty one.
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < spec.size() && spec[end] != ' ' && spec[end] != ',') end += CharLen(spec, end);
    if (end > spec.size()) end = spec.size();
    if (end == start) break;
    items.push_back(spec.substr(start, end - start));
    if (end >= spec.size()) break;
    start = end + 1;
  }
  if (static_cast<int>(items.size()) - 1 != CountQuestionMarks(node->pattern))
    throw EPino(FormatErrorMsg(base, "\"%s\"命令の引数に誤りがあります。", node->name));

  std::string pattern;
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    if (i > 0) pattern += ',';
    pattern += items[i];
  }
  // The word itself moves to its new name, with everything it owns, so that
  // whoever holds it keeps a live word.
  THash& home = HomeOf(base.words, node);
  const std::string oldName = node->name;
  const std::string oldPattern = node->pattern;
  home.Delete(oldName, false);
  node->name = items.back();
  node->pattern = pattern;
  try {
    home.Add(node);
  } catch (...) {
    // The new name is a reserved word: the word stays as it was.
    node->name = oldName;
    node->pattern = oldPattern;
    home.Add(node);
    throw;
  }
}

void CmdLog(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  const int32_t every = TruncToInt(frm.GetArgNum(), 0);
  const std::string text = frm.PopArgText();

  auto find = [&]() -> TLogEntry* {
    for (auto& e : base.logList)
      if (e.text == text) return &e;
    return nullptr;
  };
  TLogEntry entry;
  if (const TLogEntry* known = find()) {
    entry = *known;
    ++entry.count;
  } else {
    entry.text = text;
    entry.count = 1;
  }
  entry.every = every;
  const std::string value = frm.EvalArgText(text);
  entry.log += "\r\n(" + std::to_string(entry.count) + ")=" + value;

  const bool show = entry.count == every;
  std::string shownLog;
  if (show) {
    shownLog = std::move(entry.log);
    entry.log.clear();
    entry.count = 0;
  }
  // Stored before any window opens (the evaluation or the window may run
  // other code that logs as well; a 実行中断 must not lose the entry).
  if (TLogEntry* known = find())
    *known = std::move(entry);
  else
    base.logList.push_back(std::move(entry));
  if (!show || !frm.dialogs) return;

  DialogRequest request;
  request.kind = DialogKind::Memo;
  request.caption = "ログ - \"" + text + "\"";
  request.initialText = shownLog;
  DialogAnswer answer = frm.dialogs->Show(request);
  // A memo the user emptied asks for the debug window.
  if (!answer.cancelled && answer.text.empty()) frm.ShowDebugWindow();
}

}  // namespace

void TfrmPino::ShowDebugWindow(const std::string& findText) {
  if (!debugWindows) return;
  switch (debugWindows->ShowDebug(base, findText)) {
    case DebugWindowChoice::Closed:
      return;
    case DebugWindowChoice::Continue:
      base.lineStopFlag = false;
      return;
    case DebugWindowChoice::LineStop:
      base.lineStopFlag = true;
      return;
    case DebugWindowChoice::Abort:
      if (windows) {
        windows->CloseMainWindow();
      } else {
        base.quitRequested = true;
        base.pc = ProgPos();
      }
      return;
  }
}

void RegisterErrorCommands(HandlerTable& table) {
  table.Set(51, CmdRenameWord);
  table.Set(57, CmdDebug);
  table.Set(118, CmdIgnoreErrors);
  table.Set(119, CmdSetErrorLabel);
  table.Set(120, CmdWarnErrors);
  table.Set(121, CmdResumeFromError);
  table.Set(161, CmdSetExitLabel);
  table.Set(193, CmdShowValue);
  table.Set(194, CmdTreatAsNumber);
  table.Set(195, CmdTreatAsString);
  table.Set(211, CmdListKeys);
  table.Set(212, CmdListKeys);
  table.Set(213, CmdTreatAsDictionary);
  table.Set(270, CmdStopAtLineBreak);
  table.Set(294, CmdCopyWord);
  table.Set(347, CmdLog);
  table.Set(393, CmdListVariableNames);
}

}  // namespace pino
