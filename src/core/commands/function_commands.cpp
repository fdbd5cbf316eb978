// User functions and library calls: 関数定義 gives a label an argument
// pattern, 引数取得 and 引数得る read the arguments of the last call, and
// DLL宣言, 文字型DLL宣言 and DLLを利用 turn functions of shared libraries into
// commands, which CallDllFunction calls through ffi_call.
#include <dlfcn.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/ffi_call.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

int CountQuestionMarks(std::string_view pattern) {
  int count = 0;
  for (char c : pattern)
    if (c == '?') ++count;
  return count;
}

// A text from a script argument made into program text (full-width letters
// and symbols to ASCII, comments dropped) and trimmed. A broken literal in it
// is an error of this argument, so the program counter is kept.
std::string AsSourceText(TfrmPino& frm, std::string text) {
  const ProgPos saved = frm.base.pc;
  const int savedLine = frm.base.currentLine;
  try {
    PreprocessSource(frm.base, text);
  } catch (...) {
    frm.base.pc = saved;
    frm.base.currentLine = savedLine;
    throw;
  }
  return std::string(TrimBlanks(text));
}

// A text of one to nine digits and nothing else: its value.
bool SmallDigits(std::string_view text, double& out) {
  if (text.empty() || text.size() > 9) return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = static_cast<double>(value);
  return true;
}

// "name(pattern)" → name and pattern; the pattern's final ")" is dropped.
void SplitDeclaration(std::string_view declaration, std::string& head, std::string& rest) {
  const size_t open = declaration.find('(');
  if (open == std::string_view::npos) {
    head = std::string(TrimBlanks(declaration));
    rest.clear();
    return;
  }
  head = std::string(TrimBlanks(declaration.substr(0, open)));
  std::string_view inner = TrimBlanks(declaration.substr(open + 1));
  if (!inner.empty() && inner.back() == ')') inner.remove_suffix(1);
  rest = std::string(TrimBlanks(inner));
}

[[noreturn]] void RaiseArgumentError(TfrmPino& frm) {
  const std::string name = frm.currentCommand ? frm.currentCommand->name : std::string();
  throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。", name));
}

// Loads the library, finds the entry and enters the DLL word; the module
// joins the module list only when the word is in the table.
void AddDllWord(TfrmPino& frm, const std::string& newName, const std::string& file, const std::string& function,
                const std::string& value, const std::string& pattern) {
  TPinoBase& base = frm.base;
  void* module = dll::OpenLibrary(file);
  if (!module) throw EPino(FormatErrorMsg(base, "DLL\"%s\"が見つかりません。", file));
  void* entry = dll::FindEntry(module, function);
  if (!entry) {
    dlclose(module);
    throw EPino(FormatErrorMsg(base, "DLL\"%s\"の関数\"%s\"が見つかりません。", file, function));
  }
  PHashNode node = THashNode::Create(newName, false, ProgPos(), kWordDllFunction,
                                     static_cast<int32_t>(base.dllModules.size()), "\"" + file + "\"" + function,
                                     value, pattern);
  node->entry = entry;
  try {
    base.words.Add(node);
  } catch (...) {
    dlclose(module);
    throw;
  }
  base.dllModules.push_back(module);
}

// DLL宣言 and 文字型DLL宣言: "function(pattern)" of a library, every argument
// passed as a pointer to its text.
void DeclareDllCommand(TfrmPino& frm, bool returnsText) {
  const std::string newName = AsSourceText(frm, frm.GetArgStr());
  const std::string declaration = AsSourceText(frm, frm.GetArgStr());
  const std::string file = frm.GetArgStr();
  std::string function, pattern;
  SplitDeclaration(declaration, function, pattern);
  AddDllWord(frm, newName, file, function, returnsText ? "P" : "", pattern);
}

void CmdDeclareDll(TfrmPino& frm) { DeclareDllCommand(frm, false); }
void CmdDeclareDllStr(TfrmPino& frm) { DeclareDllCommand(frm, true); }

// DLLを利用: a C-like declaration "type function(type, type …)" with the
// argument pattern the new command takes.
void CmdUseDll(TfrmPino& frm) {
  const std::string newName = AsSourceText(frm, frm.GetArgStr());
  const std::string pattern = AsSourceText(frm, frm.GetArgStr());
  const std::string declaration = AsSourceText(frm, frm.GetArgStr());
  const std::string file = frm.GetArgStr();

  std::string head, parameters;
  SplitDeclaration(declaration, head, parameters);

  // Every type must be known: a type without a code would move each later
  // parameter into the wrong slot.
  std::string codes;
  int valueParameters = 0;
  if (!parameters.empty()) {
    size_t start = 0;
    for (;;) {
      const size_t comma = parameters.find(',', start);
      std::string piece = parameters.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      std::string type;
      for (char c : piece)
        if (c != ' ' && c != '\t') type += c;
      const char code = dll::DllTypeCode(type);
      if (!code) RaiseArgumentError(frm);
      codes += code;
      if (code != 'v') ++valueParameters;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }

  char returnCode = 'v';
  std::string function = head;
  if (const size_t space = head.find(' '); space != std::string::npos) {
    returnCode = dll::DllTypeCode(head.substr(0, space));
    if (!returnCode) RaiseArgumentError(frm);
    function = std::string(TrimBlanks(std::string_view(head).substr(space + 1)));
  }

  if (CountQuestionMarks(pattern) != valueParameters) RaiseArgumentError(frm);
  AddDllWord(frm, newName, file, function, std::string("=") + returnCode + codes, pattern);
}

// 関数定義: gives a label its argument pattern.
void CmdDefineFunction(TfrmPino& frm) {
  TPinoBase& base = frm.base;
  const std::string pattern = ConvTextToHalf(ConvToHalf(), frm.GetArgStr());
  std::string name = frm.PopArgText();
  if (std::string inner; TakeRawLiteral(name, inner)) name = std::move(inner);
  PHashNode node = base.words.Find(name, false);
  if (!node) {
    const std::string command = frm.currentCommand ? frm.currentCommand->name : std::string();
    throw EPino(FormatErrorMsg(base, "\"%s\"命令の引数に誤りがあります。ラベルが定義されていません。", command));
  }
  node->pattern = pattern;
  base.words.WordChangedInPlace();
  // Calls written with another inflection (足して for *足す) look the
  // normalised name up first, so that name gets a copy of the label.
  const std::string normalized = NormalizeWordName(node->name);
  if (normalized == node->name) return;
  PHashNode existing = base.words.Global().Find(normalized, false);
  if (existing && existing->kind == kWordLabel && existing->pos == node->pos) {
    // The copy made by an earlier definition: bring it up to date.
    existing->Assign(*node);
    return;
  }
  PHashNode copy = node->Clone();
  copy->name = normalized;
  base.words.Add(copy);
}

// 引数取得: the arguments of the last call, one per line; the array is
// used up.
void CmdGetArgumentList(TfrmPino& frm) {
  PHashNode target = frm.GetArgVar(true);
  if (frm.callArguments.empty()) return;
  std::string joined;
  for (size_t i = 0; i < frm.callArguments.size(); ++i) {
    if (i > 0) joined += '\r';
    joined += TrimBlanks(frm.callArguments[i].Text());
  }
  target->SetValue(std::move(joined));
  target->typeTag = "s";
  frm.Sore().typeTag = "s";
  frm.callArguments.clear();
}

// 引数得る: argument number N (from 1) of the last call; empty text outside.
void CmdGetArgument(TfrmPino& frm) {
  // The number is nearly always written as digits (1番目の): those read as
  // themselves, without evaluating the text and reading the value back,
  // read where they stand on the stack.
  TStack& args = frm.base.args;
  double number = 0;
  if (!args.Empty() && SmallDigits(std::as_const(args).Items().back(), number)) {
    args.Drop();
    SetTag(frm.lastTag, 'e');  // what evaluating the number would leave
  } else {
    const std::string text = frm.PopArgText();
    number = TfrmPino::TextToNumber(frm.EvalArgText(text));
  }
  const PHashNode target = frm.GetArgVar(true);
  frm.TakeCallArgument(*target, number);
}

}  // namespace

void TfrmPino::CallDllFunction(const PHashNode& node) {
  MatchArguments(*node);
  const int count = CountQuestionMarks(node->pattern);

  // The texts come off the stack last argument first. A text that names a
  // variable passes the variable's own storage, so a library can fill room
  // the script has made; everything else passes a copy of its value.
  std::vector<dll::DllArgument> args(static_cast<size_t>(count));
  std::vector<PHashNode> lent(static_cast<size_t>(count));
  for (int i = count - 1; i >= 0; --i) {
    std::string text = PopArgText();
    const std::string name(TrimBlanks(text));
    PHashNode word = name.empty() ? nullptr : base.words.Find(name, false);
    if (word && word->kind == kWordVariable && !word->reserved) {
      lent[static_cast<size_t>(i)] = std::move(word);
      continue;
    }
    dll::DllArgument& arg = args[static_cast<size_t>(i)];
    std::string value;
    if (ResolvePossessive(text, value))
      arg.text = std::move(value);
    else if (!text.empty() && (text[0] == '"' || text[0] == '`'))
      arg.text = EvalArgText(text);
    else
      arg.text = std::move(text);
  }
  // Storage is lent only now: evaluating the other arguments may have
  // changed any variable.
  for (size_t i = 0; i < lent.size(); ++i) {
    if (!lent[i]) continue;
    args[i].text = lent[i]->GetValue();
    if (!lent[i]->table) args[i].buffer = lent[i]->EditText().data();
  }

  const std::string& kind = node->Text();
  const bool untyped = kind.empty() || kind == "P";
  if ((untyped && count > 5) || (!untyped && kind[0] != '='))
    throw EPino(FormatErrorMsg(base, "DLLからインポートした命令\"%s\"の定義が間違っています。", node->name));

  dll::DllResult result;
  try {
    if (untyped) {
      result = dll::CallUntyped(node->entry, kind == "P", args);
    } else {
      const char returnCode = kind.size() > 1 ? kind[1] : 'v';
      const std::string_view codes = kind.size() > 2 ? std::string_view(kind).substr(2) : std::string_view();
      result = dll::InvokeDllProc(node->entry, returnCode, codes, args);
    }
  } catch (const std::exception&) {
    throw EPino(FormatErrorMsg(base, "外部DLLからの関数\"%s\"の呼び出しに失敗しました。", node->name));
  }
  SetResult(std::move(result.value), result.tag);
}

void RegisterFunctionCommands(HandlerTable& table) {
  table.Set(49, CmdDeclareDll);
  table.Set(380, CmdDeclareDllStr);
  table.Set(390, CmdUseDll);
  table.Set(399, CmdDefineFunction);
  table.Set(400, CmdGetArgumentList);
  table.Set(519, CmdGetArgument);
}

}  // namespace pino
