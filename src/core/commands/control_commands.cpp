// Control flow commands: loops, jumps, calls, local blocks, the switch.
// Waiting and the script timer are in wait_commands.cpp.
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "core/errors.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "core/window_system.h"
#include "textdata/number_text.h"
#include "textdata/sjis_string.h"

namespace pino {

void CmdIf(TfrmPino& frm);  // conditions.cpp
void CmdConditionalBranch(TfrmPino& frm);  // switch_statement.cpp

namespace {

// The lines of a value, as a string list splits them (a final line break
// adds no empty item).
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  // Room for a line per LF (one more for a last line without one): a walk
  // over a long text's lines does not move its items again and again.
  if (text.empty()) return lines;
  size_t breaks = 1;
  for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p)));
       ++p) {
    ++breaks;
  }
  lines.reserve(breaks);
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

void SetNumberWord(const PHashNode& node, long long n) {
  if (!node) return;
  node->SetValue(FormatInteger(n));
  node->typeTag = "e";
}

// A bound of 繰り返す: a decimal number, strictly.
long long ReadBound(TfrmPino& frm, const std::string& text) {
  std::string_view t = TrimBlanks(text);
  // Read with a point whatever the user's locale; a "+" sign is allowed.
  std::string_view s = t;
  if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  double v = NAN;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v) ||
      std::fabs(v) > 2147483647.0) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"には、数値を指定してください。", frm.currentCommand->name));
  }
  return static_cast<long long>(std::trunc(v));
}

void StartBlock(TfrmPino& frm, TRunControl& record) {
  ProgPos start(record.blockText, 0);
  frm.base.runControl.Push(record);
  frm.base.pc = start;
}

void JumpToLabelGlobal(TfrmPino& frm, const std::string& label) {
  PHashNode node = frm.base.words.Find(label, true);
  if (!node || node->kind != kWordLabel)
    throw EPino(FormatErrorMsg(frm.base, "未定義のラベル\"%s\"に、ジャンプしようとしました。", label));
  frm.base.pc = node->pos;
  frm.base.fileName = node->typeTag;
}

void CmdEnd(TfrmPino& frm) {
  frm.base.runControl.Clear();
  frm.base.pc = ProgPos();
  if (frm.windows) frm.windows->CloseMainWindow();
}

void CmdReturn(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  if (base.runControl.Count() == 0) {
    base.pc = ProgPos();
    return;
  }
  // The records are dropped where they stand: nothing of a block record
  // is needed, and a call record gives only its return position and file.
  std::vector<TRunControl>& frame = base.runControl.Frame();
  while (!frame.empty()) {
    TRunControl& record = frame.back();
    if (record.kind == kRcCall || record.kind == kRcEvent) {
      // Taken from the record where it stands.
      base.pc = std::move(record.first);
      frm.RestoreFileName(record.fileNumber);
      frame.pop_back();
      base.words.PopScope();
      return;
    }
    frame.pop_back();
  }
  throw EPino(FormatErrorMsg(base, "「戻る」べき場所がありません。"));
}

void CmdGoto(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  const std::string label = std::string(TrimBlanks(frm.PopArgText()));
  const std::string search = "*" + label + "\r";
  TRunControl record;
  while (base.runControl.Pop(record)) {
    if (!record.blockText) {
      base.runControl.Push(record);
      break;
    }
    const int found = JPosEx(search, *record.blockText, 1);
    if (found > 0) {
      ProgText text = record.blockText;
      base.runControl.Push(record);
      base.pc = ProgPos(text, static_cast<size_t>(found - 1));
      return;
    }
  }
  JumpToLabelGlobal(frm, label);
}

void CmdCall(TfrmPino& frm) {
  // A label named as a plain word is looked up where it lies on the stack.
  std::vector<std::string>& texts = frm.base.args.Items();
  if (!texts.empty() && !texts.back().empty() && texts.back()[0] != '"' && texts.back()[0] != '`') {
    PHashNode node = frm.FindCommandWord(TrimBlanks(texts.back()));
    if (node && node->kind == kWordLabel) {
      texts.pop_back();
      frm.CallUserWord(node);
      return;
    }
  }
  std::string name = frm.PopArgText();
  if (!name.empty() && (name[0] == '"' || name[0] == '`')) name = ConvTextToHalf(ConvToHalf(), frm.EvalArgText(name));
  name = std::string(TrimBlanks(name));
  PHashNode node = frm.base.words.Find(name, true);
  // Only a label has a place to run from: a variable or a command called
  // this way would end the program without a word.
  if (!node || node->kind != kWordLabel) throw std::runtime_error("ラベル\"" + name + "\"はありません。");
  frm.CallUserWord(node);
}

void CmdWaitForEvents(TfrmPino& frm) {
  frm.base.runControl.Clear();
  frm.base.pc = ProgPos();
}

void CmdForLoop(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  const long long to = ReadBound(frm, frm.GetArgStr());
  const long long from = ReadBound(frm, frm.GetArgStr());
  std::string name = std::string(TrimBlanks(frm.PopArgText()));
  if (std::string inner; TakeRawLiteral(name, inner)) name = std::move(inner);
  PHashNode var = base.words.Find(name, false);
  if (!var) {
    var = THashNode::CreateVariable(name, false, base.runControl.Count(), "");
    var->typeTag = "e";
    base.words.Add(var);
  } else if (var->kind != kWordVariable) {
    throw EPino(FormatErrorMsg(base, "\"%s\"の実行回数カウンターには、変数を指定してください。", frm.currentCommand->name));
  }
  TRunControl record;
  record.kind = kRcFor;
  frm.ReadArgumentText(record, base.pc);
  if (from > to) {
    base.pc = record.second;
    return;
  }
  record.counter = static_cast<int32_t>(from);
  record.limit = static_cast<int32_t>(to);
  record.counterWord = var;
  SetNumberWord(var, from);
  StartBlock(frm, record);
}

void CmdForEach(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  std::string text = frm.PopArgText();
  std::string value;
  PHashNode node = base.words.Find(std::string(TrimBlanks(text)), false);
  if (node && node->kind == kWordDictionary && node->dict)
    value = node->dict->GetNames();
  else if (node)
    value = node->GetValue();
  else
    value = frm.EvalArgText(text);
  TRunControl record;
  record.kind = kRcForEach;
  frm.ReadArgumentText(record, base.pc);
  auto items = std::make_shared<const TLineList>(std::move(value));
  if (items->empty()) {
    base.pc = record.second;
    return;
  }
  record.counter = 1;
  record.limit = static_cast<int32_t>(items->size());
  frm.Sore().SetValue(std::string((*items)[0]));
  frm.Sore().typeTag = "s";
  SetNumberWord(base.Held(HeldWord::LoopCount), 1);
  record.items = std::move(items);
  StartBlock(frm, record);
}

void CmdLoopWhile(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  // A condition given as a literal is taken out of its quotes before it is
  // made program text, so 『』 inside it become literals of the condition.
  std::string condition = frm.LoopConditionText(frm.PopArgText());
  TRunControl record;
  record.kind = kRcLoop;
  frm.ReadArgumentText(record, base.pc);
  bool truth = false;
  if (!condition.empty()) {
    // Worked out from the pre-read form the loop's passes use, when it can be.
    record.condition = condition;
    if (!frm.LoopEntryTruth(record, truth)) {
      double v = StrToNumber(frm.Calculate(condition));
      truth = std::isfinite(v) && std::trunc(v) != 0;
    }
  }
  if (!truth) {
    base.pc = record.second;
    return;
  }
  record.counter = 1;
  record.limit = -1;
  record.condition = condition;
  SetNumberWord(base.Held(HeldWord::LoopCount), 1);
  StartBlock(frm, record);
}

void CmdBreak(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  TRunControl record;
  while (base.runControl.Pop(record)) {
    switch (record.kind) {
      case kRcThen:
      case kRcElse:
      case kRcCase:
        continue;
      case kRcCall:
      case kRcScope:
        base.pc = record.kind == kRcCall ? record.first : record.second;
        base.words.PopScope();
        if (record.kind == kRcCall) frm.RestoreFileName(record.fileNumber);
        return;
      case kRcEvent:
        base.pc = record.first;
        return;
      default:  // loops
        base.pc = record.second;
        return;
    }
  }
}

void CmdContinue(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  if (base.runControl.Count() == 0) {
    base.pc = ProgPos();
    return;
  }
  TRunControl record;
  bool popped = false;
  while (base.runControl.Pop(record)) {
    popped = true;
    if (record.kind != kRcThen && record.kind != kRcElse && record.kind != kRcCase) break;
  }
  if (!popped) return;
  base.runControl.Push(record);
  if (record.fileNumber != 0) base.fileName = base.runControl.FileName(record.fileNumber);
  frm.CheckRunControl();
}

void CmdScopeBegin(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  const std::string_view text = base.pc.View();
  size_t pos = base.pc.offset;
  int depth = 1;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '"' || c == '`' || IsHereTextStart(text, pos)) {
      try {
        ReadQuotedLiteral(text, pos);
      } catch (const std::exception&) {
        break;
      }
      continue;
    }
    std::string_view rest = text.substr(pos);
    if (rest.rfind("ここから", 0) == 0) {
      ++depth;
      pos += 8;
      continue;
    }
    if (rest.rfind("ここまで", 0) == 0) {
      if (--depth == 0) {
        TRunControl record;
        record.kind = kRcScope;
        record.first = base.pc;
        record.second = ProgPos(base.pc.text, pos + 8);
        record.fileNumber = base.runControl.FileNumber(base.fileName);
        base.runControl.Push(record);
        base.words.PushScope();
        return;
      }
      pos += 8;
      continue;
    }
    pos += CharLen(text, pos);
  }
  throw std::runtime_error("『ここまで』がないか、『ここから』と対応していません。");
}

void CmdScopeEnd(TfrmPino& frm) {
  TRunControl record;
  if (!frm.base.runControl.Pop(record)) return;
  if (record.kind != kRcScope) throw std::runtime_error("『ここから』と『ここまで』がうまく対応していません。");
  frm.base.words.PopScope();
}

void CmdLocalVariables(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  TStack& args = base.args;
  // A single name is read where it stands on the stack and taken off once
  // declared; a list is taken off first, as reading it may run code.
  const std::string_view text =
      args.Empty() ? std::string_view() : TrimBlanks(std::as_const(args).Items().back());
  // A plain exception: the command wrapper adds the reason to its own line.
  if (text.empty() || text == "それ" || base.omittedArgument) {
    if (!args.Empty()) args.Drop();
    throw std::runtime_error("変数『それ』はローカル変数として使えません。");
  }
  const int32_t level = base.runControl.Count() - 1;
  // At the top level the declaration replaces a global word in place, so a
  // held system word is never dropped under its holder.
  if (text[0] == '"' || text[0] == '`' || (text[0] == '@' && IsHereTextStart(text, 0))) {
    const std::string arg = frm.PopArgText();
    for (auto& line : SplitLines(frm.EvalArgText(TrimBlanks(arg)))) {
      const std::string_view name = TrimBlanks(line);
      if (!name.empty()) base.words.DeclareLocal(name, level);
    }
    return;
  }
  base.words.DeclareLocal(text, level);
  args.Drop();
}

// ならば, 違えば, なら and the unnamed ids: acted on by the executor; as a
// statement of their own they do nothing.
void NopCommandHandler(TfrmPino&) {}

}  // namespace

void RegisterControlCommands(HandlerTable& table) {
  for (int id : kNopHandlerIds) table.Set(id, NopCommandHandler);
  table.Set(2, CmdEnd);
  table.Set(3, CmdReturn);
  table.Set(5, CmdGoto);
  table.Set(6, CmdCall);
  table.Set(13, CmdWaitForEvents);
  table.Set(56, CmdForLoop);
  table.Set(71, CmdForEach);
  table.Set(102, CmdIf);
  table.Set(215, CmdBreak);
  table.Set(369, CmdConditionalBranch);
  table.Set(398, CmdContinue);
  table.Set(414, CmdLoopWhile);
  table.Set(516, CmdScopeBegin);
  table.Set(517, CmdScopeEnd);
  table.Set(518, CmdLocalVariables);
}

}  // namespace pino
