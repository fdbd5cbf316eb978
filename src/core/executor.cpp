// The statement executor. Program text is never parsed into a tree: the
// executor walks the converted text with the program counter, pushes argument
// texts with their particles on the argument stack and, at the end of a
// statement, pops the command word and runs it.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/debug_windows.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/out_of_memory.h"
#include "core/machine_stack.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "core/window_system.h"
#include "platform/module_loader.h"
#include "textdata/number_text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

const char kUndefinedSwitch[] = "\\~未定義";




// A block of more statements than this that run nothing is not kept whole.
constexpr size_t kPureBlockSteps = 16;

// A dictionary's type tag, compared in place.
inline bool IsDictionaryTag(const std::string& tag) { return tag.size() == 2 && tag[0] == 'h' && tag[1] == 's'; }

// A loop counter's value: the number, tagged as one.
void SetCount(THashNode& node, int64_t n) {
  node.table.reset();
  if (n > -1000000000000000 && n < 1000000000000000)
    node.SetWhole(n);
  else
    FormatIntegerTo(node.EditText(), n);
  SetTag(node.typeTag, "e");
}

// The last two characters of a text, found once; a tail is compared only
// where a character starts (not at the trail byte of another).
class LastChars {
 public:
  explicit LastChars(std::string_view text) : text_(text) {
    for (size_t pos = 0; pos < text.size(); pos += CharLen(text, pos)) {
      before_ = last_;
      last_ = pos;
    }
  }
  // The last character is the two-byte character `ch`.
  bool Is(const char (&ch)[3]) const { return last_ != kNone && last_ + 2 == text_.size() && Holds(last_, ch); }
  // The character before the last one is the two-byte character `ch`.
  bool BeforeIs(const char (&ch)[3]) const { return before_ != kNone && before_ + 2 == last_ && Holds(before_, ch); }

 private:
  bool Holds(size_t at, const char (&ch)[3]) const { return text_[at] == ch[0] && text_[at + 1] == ch[1]; }
  static constexpr size_t kNone = static_cast<size_t>(-1);
  std::string_view text_;
  size_t last_ = kNone;
  size_t before_ = kNone;
};

// A number token; an exponent is taken also after digits without a
// fraction ("2E15"), so every number the runtime prints reads back as itself.
std::string ReadNumberWithExponent(std::string_view text, size_t& pos) {
  std::string token = ReadNumberToken(text, pos);
  if (!token.empty() && token.back() >= '0' && token.back() <= '9' && (CharAt(text, pos) == 'E' || CharAt(text, pos) == 'e')) {
    size_t p = pos + 1;
    if (CharAt(text, p) == '+' || CharAt(text, p) == '-') ++p;
    if (CharAt(text, p) >= '0' && CharAt(text, p) <= '9') {
      while (CharAt(text, p) >= '0' && CharAt(text, p) <= '9') ++p;
      token.append(text.substr(pos, p - pos));
      pos = p;
    }
  }
  return token;
}

}  // namespace

// A word that can be called: looked up exactly first, then normalised (a
// variable 続き is not the command 続ける).
PHashNode TfrmPino::FindCallable(std::string_view name) {
  PHashNode node = FindTermWord(name);
  if (node && (node->kind == kWordCommand || node->kind == kWordLabel || node->kind == kWordDllFunction)) return node;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Run loop

namespace {
// Where a run loop's steps begin, for the time the loop runs: the outer
// loop's is back after it.
struct StepStartGuard {
  ProgPos*& at;
  ProgPos* outer;
  ~StepStartGuard() { at = outer; }
};
}  // namespace

void TfrmPino::RunProgram(const ProgPos* lastStep) {
  if (base.pc.IsNil()) return;
  // Where the last statement began; forgotten (not dropped, which would
  // release its text) after a block end.
  ProgPos previous;
  bool hasPrevious = false;
  if (lastStep) {
    previous = *lastStep;
    hasPrevious = true;
  }
  // A statement planned whole names the step its last part began at.
  const StepStartGuard step{stepStart_, std::exchange(stepStart_, &previous)};
  for (;;) {
    if (base.pc.IsNil()) return;
    if (base.pc.AtEnd()) {
      // End of a text: step the run-control records until the program
      // counter is back in a text, or the frame is empty.
      for (;;) {
        if (base.runControl.Count() == 0) return;
        CheckRunControl(true);
        if (!base.pc.IsNil() && !base.pc.AtEnd()) break;
      }
      hasPrevious = false;
      continue;
    }
    if (!RunLoopStep(previous, hasPrevious)) return;
  }
}

[[gnu::always_inline]] inline bool TfrmPino::RunLoopStep(ProgPos& previous, bool& hasPrevious) {
  try {
    if (base.runControl.Count() > kMaxRecords)
      throw EPino(FormatErrorMsg(base, "実行が無限ループしている可能性があるので終了します。"));
    if (base.quitRequested) return false;
    if (hasPrevious && base.pc == previous) throw EPino(FormatErrorMsg(base, "特定できないシステムエラーです(ToT)"));
    // The text is taken only when the statement is in another one: most
    // statements follow one in the same text.
    if (previous.text != base.pc.text) previous.text = base.pc.text;
    previous.offset = base.pc.offset;
    hasPrevious = true;
    ExecuteStatement(base.pc);
  } catch (...) {
    HandleStepFailure(hasPrevious ? previous : ProgPos());
  }
  return true;
}

void TfrmPino::HandleStepFailure(const ProgPos& start) {
  try {
    throw;
  } catch (const EPino& e) {
    HandleRunError(e.what(), true, start);
  } catch (const platform::LibraryLoadError& e) {
    // A library loaded on first use is missing: the statement fails with
    // the loader's message as its error line.
    const EPino error(FormatErrorMsg(base, std::string_view(e.what())));
    HandleRunError(error.what(), true, start);
  } catch (const std::bad_alloc&) {
    // Memory that cannot be had is a clear failure of the statement, not an
    // unknown one.
    const EPino error(FormatErrorMsg(base, std::string_view(kOutOfMemoryReason)));
    HandleRunError(error.what(), true, start);
  } catch (const std::exception& e) {
    HandleRunError(e.what(), false, start);
  }
}

void TfrmPino::HandleRunError(const std::string& message, bool isPinoError, const ProgPos& statementStart) {
  // Whatever the failing statement left on the argument stack belongs to no
  // later statement.
  base.args.Clear();
  if (base.Held(HeldWord::ErrorMessage)) {
    base.Held(HeldWord::ErrorMessage)->SetValue(message);
    base.Held(HeldWord::ErrorMessage)->typeTag = "s";
  }
  // A failure that made no error line of its own (not an EPino) gets one,
  // added to what is logged already.
  auto logUnexpected = [&] {
    if (isPinoError) return;
    ErrorLog().AppendLine(FormatErrorMsg(base, message));
    ErrorLog().AppendLine("特定できないシステムエラーです(ToT)");
  };
  // After the error window's 実行を続ける, or with errors ignored, the run
  // goes on after the failing statement. An error that left the program
  // counter where the statement began would repeat forever, so the rest of
  // that line is skipped.
  auto skipIfStuck = [&] {
    if (!base.pc.IsNil() && base.pc == statementStart) SkipToLineEnd(base.pc);
  };
  if (base.errorLabel) {
    // The same place failing again is a loop through the error label (the
    // label's own statements fail, or エラーから復帰 returns to a statement
    // that fails at once); show the error instead of jumping once more.
    const bool repeated = !base.lastErrorPos.IsNil() && base.pc == base.lastErrorPos &&
                          (base.resumePos.IsNil() || statementStart == base.resumePos);
    if (!repeated) {
      base.errorReturnPos = base.pc;
      base.errorReturnLine = base.currentLine;
      base.lastErrorPos = base.pc;
      base.resumePos = ProgPos();
      base.pc = base.errorLabel->pos;
      return;
    }
    logUnexpected();
    ShowErrorWindow();
    skipIfStuck();
    return;
  }
  if (base.errorMode == 1) {
    logUnexpected();
    ShowErrorWindow();
    skipIfStuck();
    return;
  }
  skipIfStuck();
}

void TfrmPino::ShowErrorWindow() {
  ErrorWindowChoice choice = ErrorWindowChoice::Quit;
  if (debugWindows) {
    // A run started from a terminal tells there too why it stops, as a
    // headless run does, while the window waits for an answer.
    WriteConsoleText(ErrorLog().Text(), stderr);
    choice = debugWindows->ShowError(ErrorLog().Text(), base.debugFlag);
  } else if (dialogs) {
    DialogRequest request;
    request.kind = DialogKind::Error;
    request.caption = appTitle;
    request.message = ErrorLog().Text();
    dialogs->Show(request);
  }
  switch (choice) {
    case ErrorWindowChoice::Continue:
      return;
    case ErrorWindowChoice::Debug:
      ShowDebugWindow();
      return;
    case ErrorWindowChoice::Quit:
      break;
  }
  stoppedByError = true;
  base.quitRequested = true;
  base.pc = ProgPos();
  if (windows) windows->CloseMainWindow();
}

void TfrmPino::RunNested(const ProgPos& target) {
  RunNestedCore([](TfrmPino& frm, const void* at) { frm.base.pc = *static_cast<const ProgPos*>(at); }, &target);
}

void TfrmPino::RunNestedCore(void (*start)(TfrmPino&, const void*), const void* context) {
  if (nestedRuns >= kMaxNestedRuns || StackNearlyFull())
    throw EPino(FormatErrorMsg(base, "スタックが一杯になりました。ラベルなどに再帰呼び出しがないか確認！"));
  ++nestedRuns;
  NestedRun run;
  run.saved = std::move(base.pc);
  base.pc.offset = 0;  // the text went with the move
  base.runControl.PushFrame();
  try {
    start(*this, context);
    run.started = true;
    // The nested run's statements start with an empty argument stack; the
    // texts of the interrupted statement wait below (a call's own arguments
    // are taken by `start`). Most calls interrupt nothing waiting (a call in
    // an assignment's value): then the stack is only emptied afterwards.
    if (!base.args.Empty()) SetOuterArgsAside(run);
    RunStraight();
  } catch (...) {
    // A failure leaving the run (one its statements do not catch, as in a
    // block end's condition) leaves the calls it entered unreturned: each
    // call record still in the frame closes its local scope, so the words
    // in sight are the caller's again.
    for (const TRunControl& record : base.runControl.Frame())
      if (record.kind == kRcCall || record.kind == kRcEvent) base.words.PopScope();
    LeaveNestedRun(run);
    throw;
  }
  LeaveNestedRun(run);
}

// The waiting texts move aside into an emptied stack kept from an earlier
// run, so a call does not allocate one.
void TfrmPino::SetOuterArgsAside(NestedRun& run) {
  if (!spareArgStacks.empty()) {
    run.outerArgs = std::move(spareArgStacks.back());
    spareArgStacks.pop_back();
  }
  run.outerArgs.swap(base.args.Items());
  run.argsAside = true;
}

void TfrmPino::LeaveNestedRun(NestedRun& run) {
  base.runControl.PopFrame();
  base.pc = std::move(run.saved);
  --nestedRuns;
  if (run.argsAside) {
    run.outerArgs.swap(base.args.Items());
    run.outerArgs.clear();
    if (spareArgStacks.size() < kSpareArgStacks) spareArgStacks.push_back(std::move(run.outerArgs));
  } else if (run.started) {
    base.args.Clear();
  }
}

// ---------------------------------------------------------------------------
// Statements

namespace {
// No script has this many lines; a larger mark is clamped below it.
constexpr int kMaxLineMark = 1000000000;
}  // namespace

void TfrmPino::ReadLineMark(std::string_view text, size_t& pos) {
  ++runCache.lineMarks;
  pos = ScanLineMark(text, pos, base.currentLine);
}

size_t TfrmPino::ScanLineMark(std::string_view text, size_t pos, int& currentLine) {
  while (pos < text.size() && (text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r' || text[pos] == ' ')) ++pos;
  if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // Marks are written by the conversion, but the digits are read whole
    // and the number kept in range whatever stands there.
    int line = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (line < kMaxLineMark / 10) line = line * 10 + (text[pos] - '0');
      ++pos;
    }
    if (pos < text.size() && text[pos] == ':') ++pos;
    // The mark numbers the line that just ended; the current line is the
    // one starting here, counted from 1 as everywhere else.
    currentLine = line + 1;
  } else {
    currentLine = -1;
  }
  return pos;
}

void TfrmPino::ReadStatement(ProgPos& pc) {
  const StatementStart start{pc.offset, base.words.Generation()};
  const uint64_t marks = runCache.lineMarks;
  // An item read here is not one a plan pushed.
  if (base.args.Empty()) pushRun_.active = false;
  SkipBlanks(pc);
  const std::string_view text = pc.View();
  size_t& pos = pc.offset;
  const char c = CharAt(text, pos);

  std::string item;
  const StatementStart* plainWord = nullptr;
  switch (c) {
    case '\0': {
      // Blanks up to the text's end with nothing pending: the next time they
      // are stepped over at once.
      if (base.args.Empty() && pc.AtEnd() && pos > start.offset && runCache.enabled)
        runCache.PlanPush(pc.text, start.offset, start.generation, TStatementPlan::kLineEnd, pos, std::string())
            .lineMark = false;
      const bool planned = EndsPushRun(pc, start.offset);
      const StatementEnd end{pushRun_.start, pos, pos, false, 0};
      CallPendingCommand(planned ? &end : nullptr);
      return;
    }
    case '\r':
    case '\n': {
      const bool continues = pos > 0 && text[pos - 1] == ',';
      const bool nothingPending = base.args.Empty();
      // With line stops the statement is never planned whole: the stop
      // comes before its command.
      const bool planned = !continues && EndsPushRun(pc, start.offset);
      if (base.lineStopFlag) {
        if (lineStopHook)
          lineStopHook();
        else
          ShowDebugWindow();
        // The window may have ended the program.
        if (pc.IsNil() || base.quitRequested) return;
      }
      if (!continues) {
        // The statement ends before its line mark is read, so an error in it
        // names its own line. A command that moved the program counter (a
        // jump, a call) has nothing more to read here. After a failure the
        // program goes on after the line mark, as it would after success.
        const ProgPos at = pc;
        StatementEnd end;
        if (planned) {
          end.start = pushRun_.start;
          end.callAt = pos;
          end.lineMark = true;
          end.end = ScanLineMark(text, pos, end.line);
        }
        try {
          CallPendingCommand(planned ? &end : nullptr);
        } catch (...) {
          if (pc == at) ReadLineMark(text, pos);
          throw;
        }
        if (!(pc == at)) return;
      }
      // A line end with nothing pending only moves to the next line: the
      // next time this position is read in this generation its mark is
      // not read again.
      const bool plan = nothingPending && runCache.enabled && !base.lineStopFlag &&
                        base.words.Generation() == start.generation;
      ReadLineMark(text, pos);
      if (plan) {
        TStatementPlan& made =
            runCache.PlanPush(pc.text, start.offset, start.generation, TStatementPlan::kLineEnd, pos, std::string());
        made.lineMark = true;
        made.line = base.currentLine;
      }
      return;
    }
    case ';': {
      const bool planned = EndsPushRun(pc, start.offset);
      ++pos;
      const StatementEnd end{pushRun_.start, pos, pos, false, 0};
      CallPendingCommand(planned ? &end : nullptr);
      return;
    }
    case '*':
      SkipToLineEnd(pc);
      return;
    case '\\': {
      ++pos;
      base.args.Push("\\" + ReadNumberToken(text, pos));
      return;
    }
    case '?': {
      ++pos;
      SkipBlanks(pc);
      const char q = CharAt(text, pos);
      if (q == '"' || q == '`') {
        std::string literal = GuardedReadQuoted(base, text, pos);
        std::string value = ReadStringLiteral(literal);
        if (dialogs) {
          DialogRequest request;
          request.kind = DialogKind::Message;
          request.caption = appTitle;
          request.message = value;
          dialogs->Show(request);
        }
        return;
      }
      ExecQuestionIf(pc);
      return;
    }
    default:
      break;
  }

  if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '$') {
    // A numeric expression, then its particle.
    std::string expr = ReadNumberWithExponent(text, pos);
    for (;;) {
      size_t look = pos;
      while (look < text.size() && (text[look] == ' ' || text[look] == '\t')) ++look;
      if (!IsOperatorChar(CharAt(text, look))) break;
      pos = look;
      while (IsOperatorChar(CharAt(text, pos))) expr += text[pos++];
      expr += ReadNumberWithExponent(text, pos);
    }
    // A plain run of digits works out the same every time; what follows
    // it depends only on the word table.
    bool digitsOnly = !expr.empty() && expr.size() <= 15;
    for (char d : expr) digitsOnly = digitsOnly && d >= '0' && d <= '9';
    item = Calculate(expr);
    const char n = CharAt(text, pos);
    if (n != '\r' && n != '\n' && n != ',' && n != ';' && static_cast<unsigned char>(n) != 0xA4 && n != '\0')
      item += ReadParticle(text, pos);
    if (digitsOnly && runCache.enabled && LastChars(item).Is("の")) {
      // Pushed and read on, as the item step does with a possessive; the
      // next time this position is read in this generation the number and
      // its particle are not read again.
      size_t look = pos;
      SkipBlanks(text, look);
      const char after = CharAt(text, look);
      if (after != '=' && !(after == '&' && CharAt(text, look + 1) != '&')) {
        pos = look;
        if (base.words.Generation() == start.generation) {
          runCache.PlanPush(pc.text, start.offset, start.generation, TStatementPlan::kPushThenRead, pos, item);
        }
        base.args.Push(std::move(item));
        ExecuteStatement(pc);
        return;
      }
    }
    if (digitsOnly && PushConstantItem(pc, item, start, marks)) return;
    if (digitsOnly) constantItem_ = ConstantItem{&start, marks};
  } else if (c == '(') {
    const size_t innerAt = pos;
    std::string inner = GuardedReadParenthesized(base, text, pos);
    const bool hasComma = inner.find(',') != std::string::npos;
    const bool hasHash = inner.find('#') != std::string::npos;
    if (!hasComma || hasHash) {
      // A loop condition stays unevaluated: ループ evaluates it on every pass.
      if (pc.StartsWith("で,ループ") || pc.StartsWith("でループ")) {
        item = QuoteRawLiteral(inner);
      } else {
        std::string value = EvalArgTextAt(inner, pc.text, innerAt);
        item = ValueAsArgText(value, lastTag);
        const size_t parenEnd = pos;
        std::string particle = ReadParticle(text, pos);
        item += particle;
        if (PushBracketItem(pc, item, start, inner, innerAt, parenEnd, particle)) return;
        AfterItem(pc, std::move(item), nullptr);
        return;
      }
    } else {
      item = "(" + inner + ")";
    }
    item += ReadParticle(text, pos);
  } else if (c == '"' || c == '`') {
    const size_t literalAt = pos;
    std::string literal = GuardedReadQuoted(base, text, pos);
    const size_t literalEnd = pos;
    item = QuoteRawLiteral(ReadStringLiteral(literal));
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    // A literal with nothing embedded and nothing joined to it reads the
    // same every time.
    const bool joined = CharAt(text, pos) == '&';
    const bool constant = !joined && (c == '`' || (literal.find('{') == std::string::npos &&
                                                   literal.find("｛") == std::string::npos));
    const size_t valueSize = item.size();
    ReadConcatArgument(text, pos, item);
    if (constant && PushConstantItem(pc, item, start, marks)) return;
    if (constant) constantItem_ = ConstantItem{&start, marks};
    // One with embedded expressions is worked out again on every pass, as
    // a bracketed item is.
    if (!constant && !joined && runCache.lineMarks == marks &&
        PushBracketItem(pc, item, start, literal, literalAt, literalEnd, item.substr(valueSize), true))
      return;
  } else if (c == '#') {
    item = ReadTypedItem(pc);
  } else if (c == '@' && CharAt(text, pos + 1) == '@') {
    std::string literal = GuardedReadQuoted(base, text, pos);
    item = QuoteRawLiteral(ReadStringLiteral(literal));
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    ReadConcatArgument(text, pos, item);
  } else {
    const size_t wordStart = pos;
    item = ReadScriptWord(text, pos);
    if (EndsWithChar(item, "の")) {
      // AのB joined by & is one possessive item (Hの名前&「さん」): the
      // whole run is taken so that it resolves before the concatenation.
      size_t runEnd = wordStart;
      std::string run = ReadWord(text, runEnd);
      size_t look = runEnd;
      SkipBlanks(text, look);
      if (run.size() > item.size() && CharAt(text, look) == '&' && CharAt(text, look + 1) != '&') {
        item = std::move(run);
        pos = runEnd;
      }
    }
    if (item.empty()) {
      std::string ch(1, c);
      if (c == '&')
        throw EPino(FormatErrorMsg(base, "\"%s\"は、文法が正しくないため、実行できません。\"&\"は、文字列との連結に使います。", ch));
      if (IsOperatorChar(c))
        throw EPino(FormatErrorMsg(base, "\"%s\"は、文法が正しくないため、実行できません。\"%s\"は、計算式で使います。", ch, ch));
      throw EPino(FormatErrorMsg(base, "\"%s\"は、文法が正しくないため、実行できません。", ch));
    }
    if (base.Held(HeldWord::AndThen) && item == base.Held(HeldWord::AndThen)->name) {
      CallPendingCommand();
      return;
    }
    plainWord = &start;
  }
  AfterItem(pc, std::move(item), plainWord);
}

// A number written as digits or a literal with nothing embedded, read with
// its particle as an item at the start of a statement part: when what
// follows only pushes it, it is pushed, and the next time this position is
// read in this generation the item is pushed from the plan without reading
// it again. False (nothing done) when the item does something else.
bool TfrmPino::PushConstantItem(ProgPos& pc, std::string& item, const StatementStart& start, uint64_t marks) {
  if (!runCache.enabled || base.lineStopFlag || runCache.lineMarks != marks ||
      base.words.Generation() != start.generation)
    return false;
  const std::string_view text = pc.View();
  size_t look = pc.offset;
  SkipBlanks(text, look);
  const char after = CharAt(text, look);
  if (after == '=' || (after == '&' && CharAt(text, look + 1) != '&')) return false;
  const LastChars ends(item);
  if (ends.Is("は") || ends.Is("回") || ends.Is("て") || (ends.Is("時") && ends.BeforeIs("の"))) return false;
  const bool readOn = ends.Is("の");
  pc.offset = look;
  runCache.PlanPush(pc.text, start.offset, start.generation,
                    readOn ? TStatementPlan::kPushThenRead : TStatementPlan::kPush, look, item);
  base.args.Push(std::move(item));
  if (readOn || pc.AtEnd()) ExecuteStatement(pc);
  return true;
}

// A bracketed item (its value `item`, its particle read) that is only
// pushed: pushed, and the next time this position is read in this
// generation its inside is worked out again without reading the item.
// False (nothing done) when the item does something else.
bool TfrmPino::PushBracketItem(ProgPos& pc, std::string& item, const StatementStart& start, const std::string& inner,
                               size_t innerAt, size_t parenEnd, const std::string& particle, bool literal) {
  if (!runCache.enabled || base.lineStopFlag || base.words.Generation() != start.generation || particle.empty() ||
      inner.find_first_of("\r\n") != std::string::npos)
    return false;
  const std::string_view text = pc.View();
  size_t look = pc.offset;
  SkipBlanks(text, look);
  const char after = CharAt(text, look);
  if (after == '=' || (after == '&' && CharAt(text, look + 1) != '&')) return false;
  const LastChars ends(item);
  if (ends.Is("は") || ends.Is("回") || ends.Is("て") || ends.Is("時")) return false;
  const bool readOn = ends.Is("の");
  TStatementPlan& made =
      runCache.PlanPush(pc.text, start.offset, start.generation, TStatementPlan::kPushBracket, look, inner);
  made.valueText = particle;
  made.innerAt = innerAt;
  made.parenEnd = parenEnd;
  made.readOn = readOn;
  made.literal = literal;
  pc.offset = look;
  if (readOn) possessiveRead_.text = nullptr;
  base.args.Push(std::move(item));
  if (readOn || pc.AtEnd()) ExecuteStatement(pc);
  return true;
}

// A bracketed item planned at pc, worked out and pushed as reading it does.
bool TfrmPino::RunBracketPush(ProgPos& pc, TStatementPlan& plan) {
  if (plan.command && base.args.Empty() && RunCommandPlan(pc, plan)) return true;
  NotePlannedPush(pc, plan);
  // Working it out may run code that plans into this plan's slot.
  const std::string inner = plan.target;
  const std::string particle = plan.valueText;
  const size_t innerAt = plan.innerAt;
  const size_t end = plan.end;
  const bool readOn = plan.readOn;
  const bool literal = plan.literal;
  pc.offset = plan.parenEnd;
  std::string item = WorkOutItem(inner, pc.text, innerAt, literal);
  item += particle;
  pc.offset = end;
  if (readOn) possessiveRead_.text = nullptr;
  base.args.Push(std::move(item));
  if (readOn || pc.AtEnd()) ExecuteStatement(pc);
  return true;
}

// Step after an item: assignment, concatenation, particles that act at once,
// the call syntax, else the item is pushed.
void TfrmPino::AfterItem(ProgPos& pc, std::string item, const StatementStart* plainWord) {
  const ConstantItem constant = std::exchange(constantItem_, ConstantItem());
  const std::string_view text = pc.View();
  size_t& pos = pc.offset;
  const size_t afterItem = pos;
  SkipBlanks(pc);
  const char c = CharAt(text, pos);

  if (c == '=') {
    ++pos;
    AssignStatement(std::move(item), pc, plainWord);
    return;
  }
  if (c == '&' && CharAt(text, pos + 1) != '&') {
    std::string value;
    std::string argText;
    if (ResolvePossessive(item, value))
      argText = QuoteRawLiteral(value);
    else
      argText = item;
    ReadConcatArgument(text, pos, argText);
    base.args.Push(std::move(argText));
    return;
  }

  // The particle decides: the item's last character (and, for の時, the one
  // before it).
  const LastChars ends(item);
  if (ends.Is("の")) {
    // A plain word AのB at a statement's start: an assignment to its entry
    // read next can be planned from here.
    possessiveRead_.text = nullptr;
    if (plainWord && base.args.Empty() && runCache.enabled && &pc == &base.pc &&
        base.words.Generation() == plainWord->generation)
      possessiveRead_ = PossessiveRead{pc.text.get(), plainWord->offset, pos, plainWord->generation,
                                       runCache.lineMarks};
    // Pushed and read on the same way the next time this position is read
    // in this generation (an entry assignment read next plans over it).
    if (plainWord && base.words.Generation() == plainWord->generation && runCache.enabled)
      runCache.PlanPush(pc.text, plainWord->offset, plainWord->generation, TStatementPlan::kPushThenRead, pos, item);
    base.args.Push(std::move(item));
    ExecuteStatement(pc);
    return;
  }
  if (ends.Is("は")) {
    item.resize(item.size() - 2);
    AssignStatement(std::move(item), pc, plainWord);
    return;
  }
  if (ends.Is("回")) {
    item.resize(item.size() - 2);
    ExecRepeatCount(item, pc);
    return;
  }
  if (ends.Is("時") && ends.BeforeIs("の")) {
    item.resize(item.size() - 4);
    // A case line whose choice read nothing but itself is read the same
    // way the next time this position is read in this generation.
    const StatementStart* from = plainWord ? plainWord : constant.start;
    if (from && base.args.Empty() && runCache.enabled && &pc == &base.pc &&
        base.words.Generation() == from->generation && (plainWord || runCache.lineMarks == constant.marks))
      runCache.PlanPush(pc.text, from->offset, from->generation, TStatementPlan::kCase, pos, item);
    ExecSwitch(item, pc);
    return;
  }
  if (ends.Is("て")) {
    if (PHashNode node = FindCallable(item)) {
      if (CharAt(text, afterItem) == '(') {
        size_t p = afterItem;
        CallUserFunction(item, text, p);
        pos = p;
      } else {
        RunWord(node);
      }
      return;
    }
  }
  if ((base.ifWord && item == base.ifWord->name) || IsBlockWord(item)) {
    // もし alone at the start of a statement, naming the command: the next
    // time this position is read in this generation the word is not read or
    // looked up again.
    if (plainWord && runCache.enabled && base.args.Empty() && &pc == &base.pc &&
        base.words.Generation() == plainWord->generation && base.ifWord && item == base.ifWord->name &&
        base.words.Find(item, true) == base.ifWord) {
      runCache.PlanIf(pc.text, plainWord->offset, plainWord->generation, pos);
    }
    base.args.Push(std::move(item));
    CallPendingCommand();
    return;
  }
  if (plainWord && CharAt(text, afterItem) == '(') {
    if (FindCallable(item)) {
      size_t p = afterItem;
      std::string value = CallUserFunction(item, text, p);
      pos = p;
      if (base.pc.IsNil()) return;
      while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
      const char n = CharAt(text, pos);
      if (n == '\0' || n == '\r' || n == ';') {
        Sore().SetValue(value);
        Sore().typeTag = lastTag;
        return;
      }
      item = CallValueAsArgText(value, lastTag);
      // F(…)&「…」を: the value is joined as a literal would be.
      if (n == '&' && CharAt(text, pos + 1) != '&')
        ReadConcatArgument(text, pos, item);
      else
        item += ReadScriptWord(text, pos);
      plainWord = nullptr;  // the item is a value now, not the word read
    }
  }
  // A plain word that read nothing but itself is pushed the same way the
  // next time this position is read in this generation.
  if (plainWord && base.words.Generation() == plainWord->generation && runCache.enabled) {
    runCache.PlanPush(pc.text, plainWord->offset, plainWord->generation, TStatementPlan::kPush, pos, item);
  }
  base.args.Push(std::move(item));
  if (pc.AtEnd()) ExecuteStatement(pc);
}

bool TfrmPino::IsBlockWord(std::string_view item) {
  // Normalising keeps a name's first character: most items are told apart
  // by it alone.
  const std::string_view first = item.substr(0, 2);
  if (first != "繰" && first != "反" && first != "ル") return false;
  std::string n = NormalizeWordName(item);
  return n == "繰返" || n == "反復" || n == "ループ";
}

// "#": a typed or indexed item, name#first#second.
std::string TfrmPino::ReadTypedItem(ProgPos& pc) {
  const std::string_view text = pc.View();
  size_t& pos = pc.offset;
  // The name came from a planned push that began the statement: an
  // assignment to the element can be planned from there.
  const bool plannable = base.args.Count() == 1 && EndsPushRun(pc, pos);
  typedItem_ = TypedItemRead();
  std::string name = base.args.PopArgText();
  if (!base.words.Find(name, false)) {
    PHashNode node = THashNode::CreateVariable(name, false, -1, "");
    node->pos = pc;
    base.words.Add(node);
  }
  ++pos;  // "#"
  // An index is a bracketed text or a word; a particle the word took along
  // (1を, Iは) is given back and read by the particle reader after the
  // last index, so X#1を言う reads を and then the command 言う.
  auto readPart = [&]() -> std::string {
    if (CharAt(text, pos) == '(') return "(" + GuardedReadParenthesized(base, text, pos) + ")";
    std::string part = ReadScriptWord(text, pos);
    if (EndsWithChar(part, "は") || EndsWithChar(part, "と") || EndsWithChar(part, "を")) {
      part.resize(part.size() - 2);
      pos -= 2;
    }
    return part;
  };
  std::string item = name + "#" + readPart();
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (CharAt(text, pos) == '#') {
    ++pos;
    item += "#" + EvalArgText(readPart());
  }
  if (!IsWordEnd(CharAt(text, pos)) && CharAt(text, pos) != '\0') item += ReadParticle(text, pos);
  // (A second index is read by running its text: none is planned.)
  typedItem_ = TypedItemRead();
  if (plannable && item.find('#', name.size() + 1) == std::string::npos &&
      base.words.Generation() == pushRun_.generation)
    typedItem_ = TypedItemRead{pc.text.get(), pushRun_.start, pos, pushRun_.generation, pushRun_.marks, item};
  return item;
}

void TfrmPino::CallPendingCommand(const StatementEnd* end) {
  pushRun_.active = false;
  std::vector<std::string>& texts = base.args.Items();
  if (texts.empty()) return;
  // The word is looked up where it lies; it leaves the stack before it runs.
  PHashNode node = FindCommandWord(texts.back());
  if (node) {
    // Where the statement stands, for an error found after its command
    // moved the program counter (a call, a return, a jump, a loop).
    // Its line is worked out only when such an error comes.
    const ProgPos before = base.pc;
    const int currentLineBefore = base.currentLine;
    const uint32_t fileBefore = base.runControl.FileNumber(base.fileName);
    // A word the word cache holds is a global one (a local word is never
    // kept there), the same node while the generation is the same.
    bool global = false;
    if (end && (node->kind == kWordCommand || node->kind == kWordLabel)) {
      const TRunCache::TWordHit& hit = runCache.WordHit(texts.back(), base.words.Generation());
      global = hit.node == node && hit.Is(texts.back(), base.words.Generation());
    }
    texts.pop_back();
    if (global && node->kind == kWordLabel) {
      // A user word called in command form: matched, the statement is kept
      // whole with the texts its arguments are worked out from.
      if (!node->pattern.empty())
        MatchArguments(*node);
      else
        matchedEitherWay_ = true;
      if (base.args.Count() == PatternArgumentCount(node->pattern)) PlanCommandStatement(*end, node);
      TakeCallArguments(*node);
      EnterUserWord(*node);
    } else if (global) {
      // 条件分岐 of one text is kept whole with the case lines after it.
      const bool branch = node->id == kConditionalBranchId && texts.size() == 1;
      std::string pushed, matched;
      if (branch) pushed = texts[0];
      // Matched, the statement is kept whole as its handler will see it.
      MatchArguments(*node);
      PlanCommandStatement(*end, node);
      if (branch && base.args.Count() == 1) matched = base.args.Items()[0];
      RunCommandHandler(node);
      if (branch && base.args.Empty()) LearnSwitch(*end, node, pushed, matched);
    } else {
      RunWord(node);
    }
    if (!base.args.Empty()) {
      const bool moved = base.pc.text != before.text || base.pc.offset != before.offset;
      int line = before.IsNil() ? -1 : LineNumberAt(before.View(), before.offset);
      if (line < 0) line = currentLineBefore;
      FailLeftOverArguments(*node, moved, line, fileBefore);
    }
    return;
  }
  // Not a word: report the whole statement as written.
  std::string word = base.args.PopArgText();
  std::string statement;
  while (!base.args.Empty()) statement = base.args.PopArgText() + statement + ",";
  statement += word;
  statement = std::string(TrimBlanks(statement));
  throw EPino(FormatErrorMsg(base, "\"%s\"は未定義の命令です。(;o;)<綴りミスか、命令の引数に注意！", statement));
}

void TfrmPino::FailLeftOverArguments(const THashNode& node, bool moved, int line, uint32_t file) {
  const std::string message =
      FormatText("\"%s\"命令の引数に誤りがあります。引数が多いです。\"%s\"", {node.name, base.args.GetText()});
  if (!moved) throw EPino(FormatErrorMsg(base, message));
  throw EPino(FormatErrorMsgAt(base, base.runControl.FileName(file), line, message));
}

void TfrmPino::NotePlannedPush(const ProgPos& pc, const TStatementPlan& plan) {
  PushRun& run = pushRun_;
  if (base.args.Empty()) {
    run.text = pc.text.get();
    run.start = pc.offset;
    run.generation = plan.generation;
    run.marks = runCache.lineMarks;
    run.pushes = 0;
    run.active = &pc == &base.pc;
  } else if (!run.active || run.text != pc.text.get() || run.next != pc.offset) {
    run.active = false;
    return;
  }
  run.next = plan.end;
  ++run.pushes;
}

// The statement end at `at` comes right after a run of planned pushes that
// holds every text on the stack, with nothing read or run in between.
bool TfrmPino::EndsPushRun(const ProgPos& pc, size_t at) const {
  const PushRun& run = pushRun_;
  return run.active && run.text == pc.text.get() && run.next == at && run.pushes == base.args.Count() &&
         run.marks == runCache.lineMarks && run.generation == base.words.Generation() && runCache.enabled &&
         !base.lineStopFlag && &pc == &base.pc;
}

void TfrmPino::PlanCommandStatement(const StatementEnd& end, const PHashNode& node) {
  TStatementPlan* plan = runCache.FindStatement(base.pc.text, end.start, base.words.Generation());
  if (!plan || (plan->kind != TStatementPlan::kPush && plan->kind != TStatementPlan::kPushThenRead &&
                plan->kind != TStatementPlan::kPushBracket))
    return;
  // The pushes that made the texts, in written order: a bracketed one (or
  // a literal with embedded expressions) is worked out on every run. Its
  // text stands where it was pushed only when matching took every text
  // where it stood; its value is then the one thing that changes from run
  // to run (it ends in a digit or a quote, so its particle is found the
  // same way each time, and matching took off that particle whole).
  std::vector<TCommandPlan::Bracket> brackets;
  std::vector<std::string> pushed;
  {
    // Matching may have put それ for a missing first text: the pushes are
    // the ones the statement's run of plans made.
    const size_t count = static_cast<size_t>(pushRun_.pushes);
    size_t at = end.start;
    for (size_t i = 0; i < count; ++i) {
      const TStatementPlan* push = runCache.FindStatement(base.pc.text, at, plan->generation);
      if (!push) return;
      if (push->kind == TStatementPlan::kPushBracket) {
        TCommandPlan::Bracket b;
        b.index = i;
        b.inner = push->target;
        b.particle = push->valueText;
        b.itemStart = at;
        b.innerAt = push->innerAt;
        b.parenEnd = push->parenEnd;
        b.end = push->end;
        b.literal = push->literal;
        brackets.push_back(std::move(b));
        pushed.emplace_back();
      } else if (push->kind == TStatementPlan::kPush || push->kind == TStatementPlan::kPushThenRead) {
        pushed.push_back(push->target);
      } else {
        return;
      }
      at = push->end;
    }
    if (!brackets.empty()) {
      if (!matchedInOrder_ || base.bareArguments) return;
      if (node->kind == kWordLabel ? base.omittedArgument || !matchedEitherWay_ : node->kind != kWordCommand) return;
      const std::vector<std::string>& items = PatternItemsOf(*node);
      if (items.size() != base.args.Items().size()) return;
      for (TCommandPlan::Bracket& b : brackets) {
        // Where its text went: texts joined before it moved it down; one
        // joined with it is not its value alone.
        size_t place = b.index;
        for (const size_t k : joinedAt_) {
          if (place == k || place == k + 1) return;
          if (place > k) --place;
        }
        b.text = place + (base.omittedArgument ? 1 : 0);
        if (items[b.text].size() != b.particle.size()) return;
      }
    }
    if (brackets.empty()) pushed.clear();
  }
  // A plan no handler runs any more is filled again where it is.
  TCommandPlan& made = runCache.CommandSlot(*plan);
  made.brackets = std::move(brackets);
  made.pushed = std::move(pushed);
  plan->command = true;
  made.generation = plan->generation;
  made.step = stepStart_ && stepStart_->text == base.pc.text ? stepStart_->offset : end.start;
  made.texts = base.args.Items();
  made.hints.clear();
  made.hints.resize(made.texts.size());
  made.node = node;
  made.omitted = base.omittedArgument;
  made.bare = base.bareArguments;
  made.eitherBareness = matchedEitherWay_;
  made.callAt = end.callAt;
  made.end = end.end;
  made.lineMark = end.lineMark;
  made.line = end.line;
  made.statementLine = LineNumberAt(base.pc.View(), base.pc.offset);
  made.statementFile = base.runControl.FileNumber(base.fileName);
  made.after = TLineEndsAfter();
  made.direct = TCommandPlan::kByHandler;
  // A worked-out text may be another on the next run: nothing is kept
  // for it but its pre-read form.
  for (const TCommandPlan::Bracket& b : made.brackets) made.hints[b.text].varies = true;
  if (made.omitted || node->kind != kWordCommand || !made.brackets.empty()) return;
  if (node->id == kLocalVariablesId && made.texts.size() == 1) {
    // One plain name; a quoted list is read by the handler, and それ is
    // refused there.
    const std::string_view name = TrimBlanks(made.texts[0]);
    if (name.empty() || name == "それ" || name[0] == '"' || name[0] == '`' || name[0] == '@') return;
    made.direct = TCommandPlan::kDeclareLocal;
    made.name.assign(name);
  } else if (node->id == kGetArgumentId && made.texts.size() == 2) {
    // A number written as a few digits reads as itself.
    const std::string& digits = made.texts[1];
    if (digits.empty() || digits.size() > 9) return;
    size_t index = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return;
      index = index * 10 + static_cast<size_t>(c - '0');
    }
    made.direct = TCommandPlan::kGetArgument;
    made.index = index;
  }
}

// The plan's own work for a command it can do without its handler: false
// (nothing done) when it cannot vouch for the word it would write.
bool TfrmPino::RunDirectCommand(TCommandPlan& made) {
  if (made.direct == TCommandPlan::kDeclareLocal) {
    base.words.DeclareLocal(made.name, base.runControl.Count() - 1);
    return true;
  }
  // 引数得る: the word was found through the text's hint by an earlier run.
  return TakeHintedArgument(made.hints[0], made.index);
}

// The checks the run loop makes between steps, and what a line end does
// with nothing pending, made here for the line ends after a planned
// statement: they are stepped in the statement's own step.
[[gnu::always_inline]] inline bool TfrmPino::LineEndsMayFollow(const ProgPos& pc) const {
  return base.args.Empty() && !base.quitRequested && !base.lineStopFlag && base.runControl.Count() <= kMaxRecords &&
         &pc == &base.pc;
}

[[gnu::always_inline]] inline void TfrmPino::StepLineEndsAfter(ProgPos& pc, TLineEndsAfter& after) {
  if (!after.known) {
    LearnLineEndsAfter(pc, after);
    return;
  }
  PassLineEnds(pc, after.end, after.marks, after.line);
}

void TfrmPino::LearnLineEndsAfter(ProgPos& pc, TLineEndsAfter& after) {
  const uint64_t marks = runCache.lineMarks;
  StepLineEnds(pc);
  after.known = true;
  after.end = pc.offset;
  after.marks = runCache.lineMarks - marks;
  after.line = base.currentLine;
}

// Runs the statement planned whole at pc, as reading it, matching it and
// ending it would: false (nothing done) when the plan does not hold.
bool TfrmPino::RunCommandPlan(ProgPos& pc, TStatementPlan& plan) {
  TCommandPlan* const found = runCache.CommandOf(plan);
  if (!found || found->generation != plan.generation) return false;
  TCommandPlan& made = *found;
  const THashNode& node = *made.node;
  // The command's pattern is the one it was matched with: a pattern changed
  // in place starts a new generation.
  if (&pc != &base.pc || base.lineStopFlag || (base.bareArguments != made.bare && !made.eitherBareness))
    return false;
  if (node.kind == kWordLabel) return RunUserWordPlan(pc, made);
  if (node.kind != kWordCommand) return false;
  // A command whose handler is not there yet is called the usual way,
  // which loads it or says it cannot run.
  const CommandHandler handler = handlers.Get(node.id);
  if (!handler) return false;
  const bool workedOut = !made.brackets.empty();
  if (workedOut && !PushWorkedOutTexts(pc, made)) return true;
  pushRun_.active = false;
  const std::string* text = pc.text.get();
  // The run loop sees the step where reading the statement would have
  // begun its last part (a command that comes back to the statement's
  // start is not a step that went nowhere).
  if (stepStart_ && stepStart_->offset == pc.offset && stepStart_->text.get() == text) stepStart_->offset = made.step;
  if (made.direct != TCommandPlan::kByHandler && RunDirectCommand(made)) {
    base.omittedArgument = made.omitted;
    EndCommandPlan(pc, made);
    return true;
  }
  pc.offset = made.callAt;
  const int lineBefore = base.currentLine;
  if (!workedOut) base.args.PushCopies(made.texts);
  base.omittedArgument = made.omitted;
  // While its handler runs, the plan is busy (never filled again), and the
  // handler reads its texts with what the plan knows of them; a nested
  // statement's plan is its own, and the outer one is back after it.
  struct Busy {
    TCommandPlan& plan;
    ~Busy() { --plan.busy; }
  } busy{made};
  const ArgPlanInUse running(*this, &made);
  ++made.busy;
  try {
    if (currentCommand.get() != &node) currentCommand = &node;
    handler(*this);
  } catch (...) {
    FailCommandPlan(made, text, true, lineBefore);
  }
  if (!base.args.Empty()) FailCommandPlan(made, text, false, lineBefore);
  if (pc.text.get() != text || pc.offset != made.callAt) return true;
  EndCommandPlan(pc, made);
  return true;
}

namespace {
// Digits of a whole number below 10^15 in size with no leading zero, after
// a minus when not 0: the text an argument reader makes it again.
bool IsCanonicalWholeText(std::string_view t) {
  const size_t sign = !t.empty() && t[0] == '-' ? 1 : 0;
  const size_t digits = t.size() - sign;
  if (digits == 0 || digits > 15 || (t[sign] == '0' && (digits > 1 || sign))) return false;
  for (size_t i = sign; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}
}  // namespace

// The texts of a planned command statement with bracketed items, those
// worked out first (RunPlannedBrackets) and put in their places: false
// when the plan stopped holding after one.
bool TfrmPino::PushWorkedOutTexts(ProgPos& pc, TCommandPlan& made) {
  // The values go into a list kept from run to run (one per run in
  // progress: an item may run a statement that comes here again).
  if (workedOutDepth_ == workedOutValues_.size()) workedOutValues_.emplace_back();
  std::vector<std::string>& values = workedOutValues_[workedOutDepth_++];
  struct GiveBack {
    size_t& depth;
    std::vector<std::string>& values;
    ~GiveBack() {
      values.clear();
      --depth;
    }
  } giveBack{workedOutDepth_, values};
  if (!RunPlannedBrackets(pc, made, values)) return false;
  // Each text goes into its place once: a worked-out value is moved there,
  // the others are copied from the plan (the brackets are in text order).
  std::vector<std::string>& items = base.args.Items();  // the stack was empty
  const size_t count = made.texts.size();
  size_t next = 0;
  for (size_t i = 0; i < count; ++i) {
    if (next < values.size() && made.brackets[next].text == i)
      items.push_back(std::move(values[next++]));
    else
      items.push_back(made.texts[i]);
  }
  return true;
}

// A planned statement calling a user word in command form: its arguments
// worked out from the matched texts (each through what its hint knows of
// it), then the call entered as CallUserWord enters it. The statement end
// is read when the call returns to it.
bool TfrmPino::RunUserWordPlan(ProgPos& pc, TCommandPlan& made) {
  const THashNode& node = *made.node;
  // The bracketed items' values, in a list kept from call to call (one per
  // call in progress: an item may run a call that comes here again).
  // The items worked out as whole numbers stay numbers (no text made and
  // read back): their numbers and which they are, in lists kept likewise.
  struct Lists {
    std::vector<std::string> texts;
    std::vector<int64_t> wholes;
    std::vector<char> isWhole;
  };
  thread_local std::vector<Lists> spareTexts;
  struct BracketTexts {
    Lists lists;
    BracketTexts() {
      if (spareTexts.empty()) return;
      lists = std::move(spareTexts.back());
      spareTexts.pop_back();
    }
    ~BracketTexts() {
      lists.texts.clear();
      lists.wholes.clear();
      lists.isWhole.clear();
      if (spareTexts.size() < 16) spareTexts.push_back(std::move(lists));
    }
  };
  std::optional<BracketTexts> kept;
  if (!made.brackets.empty()) kept.emplace();
  Lists none;
  Lists& lists = kept ? kept->lists : none;
  std::vector<std::string>& bracketTexts = lists.texts;
  std::vector<int64_t>& bracketWholes = lists.wholes;
  std::vector<char>& bracketIsWhole = lists.isWhole;
  if (!made.brackets.empty() && !RunPlannedBrackets(pc, made, bracketTexts, &bracketWholes, &bracketIsWhole))
    return true;
  pushRun_.active = false;
  const std::string* text = pc.text.get();
  // The statement is a step of the run loop on its own (not a clause's or
  // an item's part of one).
  const bool ownStep = stepStart_ && stepStart_->offset == pc.offset && stepStart_->text.get() == text;
  if (ownStep) stepStart_->offset = made.step;
  pc.offset = made.callAt;
  if (!node.pattern.empty()) {
    base.omittedArgument = made.omitted;
    // An argument may run a call that plans statements: the plan stays
    // while its texts are worked out.
    struct Busy {
      TCommandPlan& plan;
      ~Busy() { --plan.busy; }
    } busy{made};
    ++made.busy;
    TCallArguments values = TakeCallValues();
    try {
      const size_t count = made.texts.size();
      values.resize(count);
      if (bracketTexts.empty()) {
        for (size_t i = 0; i < count; ++i) EvalHintedInto(made.texts[i], made.hints[i], values[i]);
      } else {
        size_t next = 0;
        for (size_t i = 0; i < count; ++i) {
          if (next < made.brackets.size() && made.brackets[next].text == i) {
            // A whole number written as the calculator writes it reads back
            // as itself: it is not read again (a text a new value each
            // call, which no kept reading would serve).
            std::string& value = bracketTexts[next];
            if (bracketIsWhole[next]) {
              SetTag(lastTag, 'e');
              values[i].SetWhole(bracketWholes[next++]);
              continue;
            }
            ++next;
            if (IsCanonicalWholeText(value)) {
              // Kept as that number: its text, when read, is the same digits.
              int64_t whole = 0;
              for (const char c : std::string_view(value).substr(value[0] == '-' ? 1 : 0)) whole = whole * 10 + (c - '0');
              SetTag(lastTag, 'e');
              values[i].SetWhole(value[0] == '-' ? -whole : whole);
            } else {
              values[i].SetText(EvalWorkedOutText(value, made.hints[i]));
            }
          } else
            EvalHintedInto(made.texts[i], made.hints[i], values[i]);
        }
      }
    } catch (...) {
      GiveBackCallValues(std::move(values));
      if (base.pc.text.get() == text && base.pc.offset == made.callAt) PassCommandEnd(base.pc, made);
      throw;
    }
    // A body made into a frame of whole numbers runs there, its value left
    // in それ as a return leaves it; the statement then ends as after a
    // command.
    if (int64_t value; !base.bareArguments && RunFrameCall(node, values, value, made.frame)) {
      GiveBackCallValues(std::move(values));
      THashNode& sore = Sore();
      sore.table.reset();
      sore.SetWhole(value);
      SetTag(sore.typeTag, 'e');
      EndCommandPlan(pc, made);
      return true;
    }
    callArguments.swap(values);
    GiveBackCallValues(std::move(values));
  }
  EnterUserWord(node);
  // The body goes through the steps it learned, as a call used as a term
  // does, inside this step: the run loop goes on from where they stop.
  // Nested only so deep: each such call holds the machine stack.
  if (ownStep && straightInLoop_ < kMaxStraightInLoop && runCache.enabled && !StackNearlyFull()) {
    StraightInLoop inLoop{stepStart_, base.runControl.Count()};
    ++straightInLoop_;
    struct Depth {
      int& depth;
      ~Depth() { --depth; }
    } depth{straightInLoop_};
    RunStraight(&inLoop);
  }
  return true;
}


// The bracketed items of a planned call, worked out in written order as
// reading them would (into `values`, each as the text its item pushes,
// without its particle). An error in one leaves the program where reading
// that item would have. False when the plan stopped holding after one (a
// word was defined): the items up to it are on the stack and the
// statement is read on from after it.
bool TfrmPino::RunPlannedBrackets(ProgPos& pc, TCommandPlan& made, std::vector<std::string>& values,
                                  std::vector<int64_t>* wholes, std::vector<char>* isWhole) {
  struct Busy {
    TCommandPlan& plan;
    ~Busy() { --plan.busy; }
  } busy{made};
  ++made.busy;
  const std::string* text = pc.text.get();
  const size_t start = pc.offset;
  for (size_t k = 0; k < made.brackets.size(); ++k) {
    const TCommandPlan::Bracket& b = made.brackets[k];
    pc.offset = b.parenEnd;
    try {
      int64_t whole = 0;
      if (wholes && !b.literal && WorkOutWholeItem(b.inner, pc.text, b.innerAt, whole)) {
        values.emplace_back();
        wholes->push_back(whole);
        isWhole->push_back(1);
      } else {
        // Worked out in its place in the list (no other run fills this list).
        std::string& value = values.emplace_back();
        if (b.literal)
          value = WorkOutItem(b.inner, pc.text, b.innerAt, true);
        else
          WorkOutBracket(made.brackets[k], pc.text, value);
        if (wholes) {
          wholes->push_back(0);
          isWhole->push_back(0);
        }
      }
    } catch (...) {
      // The failing step is the one that read the item.
      if (stepStart_ && stepStart_->offset == start && stepStart_->text.get() == text)
        stepStart_->offset = b.itemStart;
      throw;
    }
    if (base.words.Generation() != made.generation || pc.text.get() != text || pc.offset != b.parenEnd) {
      // The items so far are pushed as reading pushed them; the rest is read.
      pushRun_.active = false;
      size_t next = 0;
      for (size_t i = 0; i <= b.index; ++i) {
        if (next < made.brackets.size() && made.brackets[next].index == i) {
          // A number kept as one is pushed as its digits, as working it out
          // the usual way writes it.
          if (isWhole && (*isWhole)[next]) FormatIntegerTo(values[next], (*wholes)[next]);
          base.args.Push(values[next] + made.brackets[next].particle);
          ++next;
        } else {
          base.args.Push(made.pushed[i]);
        }
      }
      if (pc.text.get() == text && pc.offset == b.parenEnd) pc.offset = b.end;
      return false;
    }
  }
  pc.offset = start;
  return true;
}

bool TfrmPino::WorkOutWholeItem(const std::string& inner, const ProgText& text, size_t innerAt, int64_t& whole) {
  if (!runCache.enabled || !text || inner.empty() || inner.size() > TRunCache::kMaxExpressionText || inner[0] == '`')
    return false;
  // The same pre-read form EvalArgTextAt finds there.
  const TExprPlan& plan = runCache.ExpressionAt(text, innerAt, inner, base.words.Generation(),
                                                [&](TExprPlan& fresh) { PlanExpression(inner, fresh); });
  // Its whole form gives what its numeric form gives whenever it gives a
  // value, and that value's digits are what the item pushes.
  return plan.usable && plan.numeric && !plan.templates && RunWholePlan(plan, nullptr, whole);
}

std::string TfrmPino::WorkOutItem(const std::string& inner, const ProgText& text, size_t innerAt, bool literal) {
  // A whole literal reads as the literal reader reads it.
  std::string value = EvalArgTextAt(inner, text, innerAt);
  return literal ? QuoteRawLiteral(value) : ValueAsArgText(value, lastTag);
}

// WorkOutItem for a bracket of a planned statement, with the inside's
// pre-read form kept in the bracket while it runs nothing; else it is read
// as EvalArgTextAt reads it.
void TfrmPino::WorkOutBracket(TCommandPlan::Bracket& b, const ProgText& text, std::string& value) {
  const std::string& inner = b.inner;
  if (runCache.enabled && !inner.empty() && inner.size() <= TRunCache::kMaxExpressionText && inner[0] != '`') {
    const uint64_t generation = base.words.Generation();
    if (b.exprGeneration != generation) {
      PlanExpression(inner, b.expr);
      b.expr.generation = generation;
      b.exprGeneration = generation;
    }
    // Worked out on whole numbers, the value is its digits, which an
    // argument text reads back as themselves (what the plan's numeric form
    // and ValueAsArgText give).
    if (int64_t whole; b.expr.usable && b.expr.numeric && !b.expr.templates && RunWholePlan(b.expr, nullptr, whole)) {
      SetTag(lastTag, 'e');
      FormatIntegerTo(value, whole);
      return;
    }
    if (b.expr.usable && RunExpressionPlan(b.expr, value)) {
      value = ValueAsArgText(value, lastTag);
      return;
    }
  }
  value = WorkOutItem(inner, text, b.innerAt, false);
}

// EvalHintedText into a word: a number worked out by the text's pre-read
// form stays a number (its text made only when read as one).
void TfrmPino::EvalHintedInto(std::string_view text, TArgHint& hint, THashNode& out) {
  if (runCache.enabled && !text.empty() && text.size() <= TRunCache::kMaxExpressionText && text[0] != '`') {
    TExprPlan& plan = HintPlan(text, hint);
    if (plan.usable && BindLocals(plan)) {
      bool plain = plan.numeric;
      if (!plain && plan.pieces.size() == 1) {
        const TExprPiece& piece = plan.pieces[0];
        plain = piece.kind == TExprPiece::kNumber ||
                (piece.kind == TExprPiece::kVariable && piece.node->kind == kWordVariable && !piece.node->table &&
                 !piece.node->dict && !IsDictionaryTag(piece.node->typeTag));
      }
      if (plain && RunExpressionPlan(plan, out, nullptr)) return;
    }
  }
  out.SetText(EvalHintedText(text, hint));
}

// The statement end of a planned command statement, read as the line end
// reads it (its mark, when it has one).
void TfrmPino::PassCommandEnd(ProgPos& pc, const TCommandPlan& made) {
  pc.offset = made.end;
  if (made.lineMark) {
    ++runCache.lineMarks;
    base.currentLine = made.line;
  }
}

// A planned statement's end after its command, with the planned line ends
// after it: they are the run loop's next steps, taken here.
void TfrmPino::EndCommandPlan(ProgPos& pc, TCommandPlan& made) {
  PassCommandEnd(pc, made);
  if ((!made.after.known || made.after.end != made.end) && LineEndsMayFollow(pc)) StepLineEndsAfter(pc, made.after);
}

// A planned statement's command failed (`inHandler`: its handler threw,
// the failure in flight; else texts were left over): the failure as the
// command's error line, and the statement end as the line end reads it
// after a failure, unless the command moved the program counter.
void TfrmPino::FailCommandPlan(const TCommandPlan& made, const std::string* text, bool inHandler,
                               int currentLine) {
  const THashNode& node = *made.node;
  try {
    if (inHandler) RethrowAsCommandError(node);
    FailLeftOverArguments(node, base.pc.text.get() != text || base.pc.offset != made.callAt,
                          made.statementLine >= 0 ? made.statementLine : currentLine, made.statementFile);
  } catch (...) {
    if (base.pc.text.get() == text && base.pc.offset == made.callAt) PassCommandEnd(base.pc, made);
    throw;
  }
}

void TfrmPino::RunWord(const PHashNode& node) {
  switch (node->kind) {
    case kWordCommand:
      CallBuiltinCommand(node);
      return;
    case kWordLabel:
      CallUserWord(node);
      return;
    case kWordDllFunction:
      CallDllFunction(node);
      return;
    case kWordVariable:
    case kWordPart:
      throw EPino(FormatErrorMsg(base, "\"%s\"は、文法が正しくないため、実行できません。変数を実行することは出来ません。",
                                 node->name));
    default:
      return;
  }
}

int TfrmPino::PatternArgumentCount(std::string_view pattern) {
  int count = 0;
  for (char ch : pattern)
    if (ch == '?') ++count;
  return count;
}

void TfrmPino::CallUserWord(const PHashNode& node) {
  if (!node->pattern.empty()) MatchArguments(*node);
  TakeCallArguments(*node);
  EnterUserWord(*node);
}

void TfrmPino::TakeCallArguments(const THashNode& node) {
  if (!node.pattern.empty()) {
    const int count = PatternArgumentCount(node.pattern);
    // Matching leaves the pattern's texts on top, in pattern order; texts
    // that no item took stay below them and are not this call's. They
    // leave the stack before any is evaluated (an argument may run a
    // command, which uses the stack). The buffers are kept from call to
    // call; one taken here is not there for a call an argument makes.
    std::vector<std::string>& items = base.args.Items();
    const size_t first = static_cast<size_t>(std::max(0, base.args.Count() - count));
    std::vector<std::string> texts = std::move(spareCallTexts);
    texts.clear();
    for (size_t i = first; i < items.size(); ++i) texts.push_back(std::move(items[i]));
    items.resize(first);
    TCallArguments values = TakeCallValues();
    for (const std::string& text : texts) values.push_back(EvalArgText(text));
    callArguments.swap(values);
    GiveBackCallValues(std::move(values));
    texts.clear();
    spareCallTexts = std::move(texts);
  }
}

void TfrmPino::EnterUserWord(const THashNode& node) {
  // The record is made in its place on the stack, not copied there.
  TRunControl& record = base.runControl.Frame().emplace_back();
  record.kind = kRcCall;
  record.first = std::move(base.pc);
  record.fileNumber = base.runControl.FileNumber(base.fileName);
  // Most calls stay in the caller's file: the name is written only when it changes.
  if (!SameText(base.fileName, node.typeTag)) base.fileName.assign(node.typeTag);
  base.words.PushScope();
  base.pc = node.pos;
}

std::string TfrmPino::CallUserFunction(const std::string& word, std::string_view text, size_t& pos) {
  PHashNode node = FindCallable(word);
  if (!node) {
    base.args.Push(word);
    return word;
  }
  if (CharAt(text, pos) != '(')
    throw EPino(FormatErrorMsg(base, "関数\"%s\"の呼び出しで、引数の()は、すぐ後ろに書いてください。", word));
  std::string inner = GuardedReadParenthesized(base, text, pos);
  if (!inner.empty()) ParseCallArguments(inner);
  std::string value;
  CallKeepingSore(
      [&] {
        if (node->kind == kWordCommand) {
          CallBuiltinCommand(node);
        } else if (node->kind == kWordDllFunction) {
          CallDllFunction(node);
        } else {
          // The call record's return position is nil, so the nested run ends
          // when the label returns.
          // Bare arguments are the call's own: the body's statements match
          // their arguments as any statement does.
          RunNestedCore(
              [](TfrmPino& frm, const void* n) {
                frm.CallUserWord(*static_cast<const PHashNode*>(n));
                frm.base.bareArguments = false;
              },
              &node);
        }
      },
      [&](THashNode& sore) { value = sore.GetValue(); });
  return value;
}

// ---------------------------------------------------------------------------
// Assignments

void TfrmPino::ExecAssignment(std::string target, ProgPos& pc) { AssignStatement(std::move(target), pc, nullptr); }

void TfrmPino::AssignStatement(std::string target, ProgPos& pc, const StatementStart* start) {
  const TypedItemRead typed = std::exchange(typedItem_, TypedItemRead());
  if (!base.args.Empty()) {
    const PossessiveRead owner = std::exchange(possessiveRead_, PossessiveRead());
    // Read right after the possessive that began the statement: the
    // statement is planned from its start.
    if (start && owner.text == pc.text.get() && owner.next == start->offset && base.args.Count() == 1 &&
        runCache.enabled && runCache.lineMarks == owner.marks && base.words.Generation() == owner.generation &&
        start->generation == owner.generation && !target.empty() && EndsWithChar(base.args.Items()[0], "の")) {
      const size_t valueAt = pc.offset;
      size_t end = valueAt;
      std::string valueText(TrimBlanks(ReadStatementText(pc.View(), end)));
      if (runCache.lineMarks == owner.marks) {
        auto entry = std::make_shared<TEntryAssign>();
        const std::string& item = base.args.Items()[0];
        entry->owner.assign(item, 0, item.size() - 2);
        entry->key = target;
        entry->value = std::move(valueText);
        TStatementPlan& plan = runCache.PlanPush(pc.text, owner.start, owner.generation,
                                                 TStatementPlan::kAssignEntry, end, std::string());
        plan.entry = entry;
        base.args.PopArgText();
        pc.offset = end;
        AssignEntry(*entry);
        return;
      }
    }
    AssignPartProperty(std::move(target), pc);
    return;
  }
  if (!target.empty() && (target[0] == '"' || target[0] == '`' || target[0] == '@')) {
    throw EPino(FormatErrorMsg(base, "\"%s\"は、文法が正しくないため、実行できません。『変数名は、「内容」』のように書いてください。",
                               target + "の代入文"));
  }
  const uint64_t marks = runCache.lineMarks;
  const size_t valueAt = pc.offset;
  std::string valueText = ReadStatementText(pc.View(), pc.offset);
  const size_t hash = target.find('#');

  // A statement that began with a plain word and read no line mark reads
  // the same way the next time it runs in this generation: keep what was
  // read and run it from there.
  // The plan is kept and run from here on (the element's, when it has one).
  auto planAndRun = [&](size_t offset, uint64_t generation, const std::string& word,
                        std::shared_ptr<const TElementTarget> element) {
    // A statement planned otherwise before in this generation (read as an
    // item) may have been found not to run as one that runs nothing; as an
    // assignment it may, so what was found so is looked at again.
    if (const TStatementPlan* before = runCache.FindStatement(pc.text, offset, generation);
        before && before->kind != TStatementPlan::kAssign) {
      ++runCache.neverEpoch;
      neverPureAt_ = TNeverPureAt();
    }
    TStatementPlan& plan = runCache.PlanPush(pc.text, offset, generation, TStatementPlan::kAssign, pc.offset, word);
    plan.valueText = std::move(valueText);
    plan.element = std::move(element);
    PlanExpression(plan.valueText, plan.value);
    plan.value.generation = generation;
    RunAssignPlan(plan);
  };
  if (start && runCache.enabled && hash == std::string::npos && !target.empty() && runCache.lineMarks == marks &&
      base.words.Generation() == start->generation) {
    planAndRun(start->offset, start->generation, target, nullptr);
    return;
  }
  // The same for an element X#i read right after X began the statement
  // (ReadTypedItem), with nothing but blanks and "=" between it and its
  // value.
  if (typed.text && hash != std::string::npos && typed.text == pc.text.get() && runCache.enabled &&
      runCache.lineMarks == typed.marks && base.words.Generation() == typed.generation && typed.end <= valueAt &&
      typed.item.starts_with(target) &&
      (typed.item.size() == target.size() ||
       (typed.item.size() == target.size() + 2 && EndsWithChar(typed.item, "は")))) {
    bool equals = false, plain = true;
    for (size_t i = typed.end; i < valueAt && plain; ++i) {
      const char c = (*pc.text)[i];
      if (c == '=' && !equals)
        equals = true;
      else
        plain = IsBlank(c);
    }
    if (plain) {
      if (std::shared_ptr<const TElementTarget> element = PlanElementTarget(std::string_view(target).substr(hash + 1))) {
        planAndRun(typed.start, typed.generation, target.substr(0, hash), std::move(element));
        return;
      }
    }
  }

  std::string value = EvalArgTextAt(valueText, pc.text, valueAt);
  if (hash == std::string::npos) {
    AssignValue(target, std::move(value));
    return;
  }
  AssignElement(target, value);
}

// The index of an element target as written after its "#" read for a
// plan: a number, or a word naming a variable (one index only); null when
// the index must be read each time.
std::shared_ptr<const TElementTarget> TfrmPino::PlanElementTarget(std::string_view index) {
  if (index.find('#') != std::string_view::npos) return nullptr;
  if (EndsWithChar(index, "は")) index.remove_suffix(2);
  if (index.empty()) return nullptr;
  auto element = std::make_shared<TElementTarget>();
  element->indexText.assign(index);
  if (std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // What EvalArgText gives for the digits is the digits.
    if (index.size() > 9 || !ReadDecimalInt(index, element->index)) return nullptr;
    return element;
  }
  TExprPlan& plan = element->indexPlan;
  PlanPureExpression(index, plan);
  if (!plan.usable || plan.pieces.size() != 1 || plan.pieces[0].kind != TExprPiece::kVariable) return nullptr;
  plan.generation = base.words.Generation();
  return element;
}

void TfrmPino::AssignElement(const std::string& target, const std::string& value) {
  const size_t hash = target.find('#');
  std::string name = target.substr(0, hash);
  std::string rest = target.substr(hash + 1);
  std::string firstText = rest, secondText;
  bool hasSecond = false;
  if (size_t h2 = rest.find('#'); h2 != std::string::npos) {
    firstText = rest.substr(0, h2);
    secondText = rest.substr(h2 + 1);
    hasSecond = true;
  }
  if (EndsWithChar(firstText, "は")) firstText.resize(firstText.size() - 2);
  long long first = -1, second = -1;
  bool firstOk = ReadDecimalInt(EvalArgText(firstText), first);
  bool secondOk = hasSecond && ReadDecimalInt(EvalArgText(secondText), second);
  PHashNode node = base.words.Find(name, false);
  if (!node) {
    node = THashNode::CreateVariable(name, false, base.runControl.Count(), "");
    base.words.Add(node);
  }
  // An index beyond what memory can hold is the statement's error line (one
  // past the int range would otherwise wrap round to another row).
  for (long long index : {firstOk ? first : 0, secondOk ? second : 0}) {
    if (index > 0x7FFFFFFF)
      throw EPino(FormatErrorMsg(base, "インデックスが大きすぎて、メモリに収まりません (%s)", std::to_string(index)));
  }
  try {
    if (firstOk && first >= 0 && !secondOk && !hasSecond) {
      node->SetTableRow(static_cast<int>(first), value);
    } else if (firstOk && secondOk && first >= 0 && second >= 0) {
      node->SetTableCell(static_cast<int>(first), static_cast<int>(second), value);
    }
  } catch (const ETextError& e) {
    throw EPino(FormatErrorMsg(base, std::string_view(e.what())));
  }
}

// Planned statements that run nothing (assignments of pre-read values, and
// もし statements whose conditions and taken clause are such), run to their
// ends one after another as the run loop would take them: the word the last
// one wrote (a もし that wrote nothing gives a word of its own), or null
// (nothing done) when the statement at pc is not one. Line ends (planned,
// with nothing pending) before and after each are stepped over: they only
// move the current line. Nothing between two such statements can change
// what the next one finds, so the run loop need not come back in between.
// One statement done again as RunPureStatement did it the last time
// (TPureRun), with the line ends after it: the word it wrote, or null
// (nothing done) when it does not run so now.
[[gnu::always_inline]] inline THashNode* TfrmPino::RunPureAgain(ProgPos& pc, TPureRun& last, TKnownWhole* known,
                                                                int& ifsAllowed) {
  THashNode* step = nullptr;
  if (last.assign.kind == TStatementPlan::kIf) {
    if (ifsAllowed < 0) ifsAllowed = PureIfsAllowed();
    step = ifsAllowed ? RunPureIf(last.assign, known, true) : nullptr;
  } else if (last.assign.switchRead) {
    step = RunPureSwitch(last.assign, known);
  } else if (AssignPlanned(last.assign, known)) {
    step = last.assign.node.get();
  }
  if (step) PassLineEnds(pc, last.end, last.marks, last.line);
  return step;
}

// A block kept whole (TPureRun::block) run again from its start, each
// statement as it ran the last time: true when all of them ran (pc at the
// block's end), else pc stands at the first that did not. `written` is the
// word the last one run wrote.
[[gnu::always_inline]] inline bool TfrmPino::RunPureBlock(ProgPos& pc, std::vector<TPureRun>& block,
                                                          TKnownWhole* known, int& ifsAllowed, THashNode*& written) {
  for (TPureRun& last : block) {
    THashNode* step = RunPureAgain(pc, last, known, ifsAllowed);
    if (!step) return false;
    written = step;
  }
  return true;
}

namespace {
// Where a clause may be entered (TfrmPino::pureClauseEntry_), for a while.
struct PureClauseEntryGuard {
  ProgPos*& at;
  ProgPos* const outer;
  PureClauseEntryGuard(ProgPos*& slot, ProgPos* value) : at(slot), outer(slot) { at = value; }
  ~PureClauseEntryGuard() { at = outer; }
  PureClauseEntryGuard(const PureClauseEntryGuard&) = delete;
  PureClauseEntryGuard& operator=(const PureClauseEntryGuard&) = delete;
};
}  // namespace

// A clause of several statements, each a planned statement that runs
// nothing, run one after another from what RunPureStatement kept of them
// (the word the last one wrote, or the statement's own word; null: nothing
// done). The lines the clause steps through do not show: after it the
// statement's line ends are stepped by the caller. Only while a loop runs
// its kept block in place (pureClauseEntry_): a clause that stops after
// some of its statements ran is entered there as RunIf enters it, its
// record made and the program counter at the statement that did not run,
// and null is given with the loop left to the run loop.
THashNode* TfrmPino::RunPureClause(TIfRead& read, TClauseRead& clause, TKnownWhole* known) {
  ProgPos* const enclosing = pureClauseEntry_;
  // Where the clause would be entered must be known from the statement
  // alone: its end, the line after it and the clause's own line.
  if (!enclosing || !clause.blockText || !read.marks || !clause.line ||
      base.runControl.Count() >= kMaxRecords)
    return nullptr;
  const uint64_t generation = base.words.Generation();
  if (!clause.block || clause.block->front().assign.generation != generation) {
    const TPureRun* kept = runCache.pureRuns.Find(clause.blockText, 0);
    if (!kept || !kept->block || kept->block->front().assign.generation != generation) return nullptr;
    clause.block = kept->block;
  }
  // Held while it runs; a もし inside it is run whole or not at all.
  const std::shared_ptr<std::vector<TPureRun>> block = clause.block;
  const uint64_t marks = runCache.lineMarks;
  const int line = base.currentLine;
  ProgPos inner(clause.blockText, 0);
  base.currentLine = clause.line;
  THashNode* written = nullptr;
  int ifsAllowed = 1;
  bool whole = false;
  {
    const PureClauseEntryGuard entry{pureClauseEntry_, nullptr};
    whole = RunPureBlock(inner, *block, known, ifsAllowed, written);
  }
  if (whole || !written) {
    runCache.lineMarks = marks;
    base.currentLine = line;
    return whole ? (written ? written : &read.value) : nullptr;
  }
  // Some ran: the rest is the run loop's, in the clause's record, as
  // RunIf leaves a clause it ran in part.
  runCache.lineMarks += read.marks;
  TRunControl& record = base.runControl.Frame().emplace_back();
  record.kind = kRcThen;
  record.lineAfter = read.line;
  record.first.offset = clause.firstOffset;
  record.blockText = clause.blockText;
  record.second = ProgPos(enclosing->text, read.end);
  *enclosing = std::move(inner);
  pushRun_.active = false;
  base.omittedArgument = false;
  if (currentCommand != base.ifWord) currentCommand = base.ifWord;
  base.conditionTruth = -1;
  return nullptr;
}

THashNode* TfrmPino::RunPureStatement(ProgPos& pc, TKnownWhole* known, bool leadingLineEnds, int* ifsAsked,
                                      std::shared_ptr<std::vector<TPureRun>>* wholeBlock) {
  THashNode* written = nullptr;
  // What was done from a position last time is done again: the plans it
  // went through are of this generation's reading, so they would be found
  // the same. No line end is stepped while lines stop one by one.
  const bool keep = !base.lineStopFlag && runCache.enabled;
  int ifsHere = -1;
  int& ifsAllowed = ifsAsked ? *ifsAsked : ifsHere;  // PureIfsAllowed, once asked
  auto again = [&](TPureRun& last) __attribute__((always_inline)) {
    THashNode* step = RunPureAgain(pc, last, known, ifsAllowed);
    if (!step) return false;
    written = step;
    return true;
  };
  TPureRun* first = keep && base.args.Empty() ? runCache.pureRuns.Find(pc) : nullptr;
  const uint64_t generation = base.words.Generation();
  // A statement that cannot run here in this generation is not tried
  // again on every pass; the line ends before it are stepped as they were
  // the last time, when the caller asks for them.
  if (first && first->never == generation && first->neverEpoch == runCache.neverEpoch) {
    TNeverPureAt& at = neverPureAt_;
    if (at.text != pc.text) at.text = pc.text;
    at.start = pc.offset;
    at.end = first->end;
    at.generation = generation;
    at.marks = first->marks;
    at.line = first->line;
    if (leadingLineEnds) StepBeforeNeverPure(pc);
    return nullptr;
  }
  if (first && first->block && first->block->front().assign.generation == generation) {
    // The whole block as it ran last time; nothing in it changes the
    // generation, so every statement's plan holds. Held while it runs.
    std::shared_ptr<std::vector<TPureRun>> block = first->block;
    if (RunPureBlock(pc, *block, known, ifsAllowed, written) && wholeBlock) *wholeBlock = std::move(block);
    return written;
  }
  const size_t start = pc.offset;
  // The statements done again this pass, while every one of them was.
  TPureRun* done[kPureBlockSteps];
  size_t doneCount = 0;
  bool whole = keep;
  bool atStart = true;
  while (!pc.AtEnd() && base.args.Empty()) {
    TPureRun* last = atStart ? first : keep ? runCache.pureRuns.Find(pc) : nullptr;
    atStart = false;
    if (last && last->never == generation && last->neverEpoch == runCache.neverEpoch) break;
    if (last && last->assign.generation == generation) {
      if (!again(*last)) break;
      if (doneCount < kPureBlockSteps)
        done[doneCount++] = last;
      else
        whole = false;
    } else {
      bool never = false;
      THashNode* step = RunPureStep(pc, known, &never);
      if (!step) {
        if (never && keep) MarkNeverPure(pc, last ? *last : runCache.pureRuns.Put(pc.text, pc.offset));
        break;
      }
      written = step;
      whole = false;
    }
  }
  if (whole && doneCount > 0 && pc.AtEnd()) {
    if (TPureRun* at = runCache.pureRuns.Find(pc.text, start)) {
      auto block = std::make_shared<std::vector<TPureRun>>();
      block->reserve(doneCount);
      for (size_t i = 0; i < doneCount; ++i) {
        TPureRun& copy = block->emplace_back();
        copy.assign = done[i]->assign;
        copy.marks = done[i]->marks;
        copy.line = done[i]->line;
        copy.end = done[i]->end;
      }
      at->block = std::move(block);
    }
  }
  return written;
}

bool TfrmPino::StepBeforeNeverPure(ProgPos& pc) {
  const TNeverPureAt& at = neverPureAt_;
  if (at.text != pc.text || at.start != pc.offset || at.generation != base.words.Generation()) return false;
  if (at.end != pc.offset) PassLineEnds(pc, at.end, at.marks, at.line);
  return true;
}

// Keeps that the statement at pc cannot run as one that runs nothing in
// this generation, with the planned line ends before it (where they end,
// how many marks they read and the line they leave).
void TfrmPino::MarkNeverPure(const ProgPos& pc, TPureRun& at) {
  const uint64_t generation = base.words.Generation();
  at.never = generation;
  at.neverEpoch = runCache.neverEpoch;
  at.end = pc.offset;
  at.marks = 0;
  at.line = base.currentLine;
  while (TStatementPlan* plan = runCache.FindStatement(pc.text, at.end, generation)) {
    if (plan->kind != TStatementPlan::kLineEnd || plan->end <= at.end) break;
    if (plan->lineMark) {
      ++at.marks;
      at.line = plan->line;
    }
    at.end = plan->end;
  }
}

// One statement of RunPureStatement found by its plans, and what was done
// kept for the next time. `never` is set when the statement's plan says it
// cannot run so in this generation whatever the values (a command
// statement, an assignment whose value runs code).
THashNode* TfrmPino::RunPureStep(ProgPos& pc, TKnownWhole* known, bool* never) {
  const uint64_t generation = base.words.Generation();
  TStatementPlan* plan = runCache.FindStatement(pc, generation);
  if (!plan || !base.args.Empty()) return nullptr;
  const size_t start = pc.offset;
  const uint64_t marks = runCache.lineMarks;
  THashNode* written = nullptr;
  TStatementPlan* ran = plan;
  if (plan->kind == TStatementPlan::kLineEnd) {
    written = RunPureAfterLineEnds(pc, *plan, known, &ran, never);
  } else {
    if (never && NeverPure(*plan)) {
      *never = true;
      return nullptr;
    }
    written = RunPureOne(pc, *plan, known);
  }
  if (written && !base.lineStopFlag && runCache.enabled) {
    TPureRun& kept = runCache.pureRuns.Put(pc.text, start);
    kept.assign = *ran;
    kept.marks = runCache.lineMarks - marks;
    kept.line = base.currentLine;
    kept.end = pc.offset;
  }
  return written;
}

// A planned assignment or もし that runs nothing, run with the line ends
// after it (null: not one, nothing done).
THashNode* TfrmPino::RunPureOne(ProgPos& pc, TStatementPlan& plan, TKnownWhole* known) {
  THashNode* written = nullptr;
  if (plan.switchRead) {
    written = RunPureSwitch(plan, known);
    if (!written) return nullptr;
    // The statement with all its case lines.
    const TSwitchRead& sw = *plan.switchRead;
    PassLineEnds(pc, sw.endAll, sw.marksAll, sw.lineAll);
  } else if (plan.kind == TStatementPlan::kAssign) {
    if (!AssignPlanned(plan, known)) return nullptr;
    pc.offset = plan.end;
    written = plan.node.get();
  } else if (plan.kind == TStatementPlan::kIf) {
    written = RunPureIf(plan, known);
    if (!written) return nullptr;
    // The statement as read ends after its last clause and the line ends
    // read with it.
    const TIfRead& read = *plan.ifRead;
    PassLineEnds(pc, read.end, read.marks, read.line);
  } else {
    return nullptr;
  }
  // The plan matched the text, so there is one.
  if (pc.offset < pc.text->size()) StepLineEnds(pc);
  return written;
}

// A statement planned so that it cannot run as one that runs nothing, in
// its plan's generation, whatever the values: anything but an assignment
// or a もし, or an assignment whose value must be read or runs code.
bool TfrmPino::NeverPure(const TStatementPlan& plan) {
  if (plan.switchRead) return plan.switchRead->neverPure;
  return plan.kind == TStatementPlan::kAssign ? !plan.value.usable : plan.kind != TStatementPlan::kIf;
}

// RunPureStatement where the statement starts with line ends: nothing is
// done unless a statement that runs nothing follows them.
THashNode* TfrmPino::RunPureAfterLineEnds(ProgPos& pc, TStatementPlan& first, TKnownWhole* known,
                                          TStatementPlan** ran, bool* never) {
  const uint64_t generation = base.words.Generation();
  TStatementPlan* plan = &first;
  const TStatementPlan* marked = nullptr;  // the last line end that read a mark
  uint64_t marks = 0;
  size_t at = pc.offset;
  while (plan->kind == TStatementPlan::kLineEnd) {
    if (base.lineStopFlag || plan->end <= at) return nullptr;
    if (plan->lineMark) {
      ++marks;
      marked = plan;
    }
    at = plan->end;
    plan = runCache.FindStatement(pc.text, at, generation);
    if (!plan) return nullptr;
  }
  // What surely does not run here is not tried.
  if (NeverPure(*plan)) {
    if (never) *never = true;
    return nullptr;
  }
  // The line ends come first: the statement's own line ends move the line
  // after them.
  const size_t from = pc.offset;
  const uint64_t before = runCache.lineMarks;
  const int line = base.currentLine;
  if (marked) {
    runCache.lineMarks += marks;
    base.currentLine = marked->line;
  }
  pc.offset = at;
  THashNode* written = RunPureOne(pc, *plan, known);
  if (!written) {
    // Nothing was done.
    pc.offset = from;
    runCache.lineMarks = before;
    base.currentLine = line;
    return nullptr;
  }
  if (ran) *ran = plan;
  return written;
}

// Planned line ends from pc on, while there are any.
void TfrmPino::StepLineEnds(ProgPos& pc) {
  const uint64_t generation = base.words.Generation();
  TStatementPlan* last = nullptr;
  while (!pc.AtEnd() && !base.lineStopFlag) {
    TStatementPlan* next = runCache.FindStatement(pc, generation);
    if (!next || next->kind != TStatementPlan::kLineEnd || next->end <= pc.offset) {
      // The next time this line end is stepped here, no other is looked for.
      if (last) last->noLineEndAfter = true;
      return;
    }
    StepLineEnd(pc, *next);
    if (next->noLineEndAfter) return;
    last = next;
  }
}

void TfrmPino::StepLineEnd(ProgPos& pc, const TStatementPlan& plan) {
  if (plan.lineMark) {
    ++runCache.lineMarks;
    base.currentLine = plan.line;
  }
  pc.offset = plan.end;
}

[[gnu::always_inline]] inline bool TfrmPino::RunPlannedStatement(ProgPos& pc) {
  TStatementPlan* plan = runCache.FindStatement(pc, base.words.Generation());
  if (!plan) return false;
  if (plan->kind == TStatementPlan::kAssign) {
    // With texts on the stack an assignment is a part or dictionary one.
    if (!base.args.Empty()) return false;
    RunPlannedAssignment(pc, *plan, false);
    return true;
  }
  if (plan->kind == TStatementPlan::kPush) {
    if (plan->switchRead && base.args.Empty() && RunPlannedSwitch(pc, *plan)) return true;
    if (plan->command && base.args.Empty() && RunCommandPlan(pc, *plan)) return true;
    NotePlannedPush(pc, *plan);
    base.args.Push(plan->target);
    pc.offset = plan->end;
    if (pc.AtEnd()) ExecuteStatement(pc);
    return true;
  }
  if (plan->kind == TStatementPlan::kPushThenRead) {
    if (plan->switchRead && base.args.Empty() && RunPlannedSwitch(pc, *plan)) return true;
    if (plan->command && base.args.Empty() && RunCommandPlan(pc, *plan)) return true;
    NotePlannedPush(pc, *plan);
    base.args.Push(plan->target);
    pc.offset = plan->end;
    ExecuteStatement(pc);
    return true;
  }
  if (plan->kind == TStatementPlan::kPushBracket) {
    if (plan->switchRead && base.args.Empty() && RunPlannedSwitch(pc, *plan)) return true;
    return RunBracketPush(pc, *plan);
  }
  if (plan->kind == TStatementPlan::kLineEnd) {
    if (!base.args.Empty() || base.lineStopFlag) return false;
    StepLineEnd(pc, *plan);
    return true;
  }
  if (plan->kind == TStatementPlan::kIf) return base.args.Empty() && &pc == &base.pc && RunPlannedIf(*plan);
  if (plan->kind == TStatementPlan::kCase) {
    if (!base.args.Empty() || &pc != &base.pc) return false;
    pushRun_.active = false;
    pc.offset = plan->end;
    const std::string choice = plan->target;  // the choice may run code that plans into this slot
    ExecSwitch(choice, pc);
    return true;
  }
  if (plan->kind == TStatementPlan::kAssignEntry) {
    if (!base.args.Empty()) return false;
    pushRun_.active = false;
    pc.offset = plan->end;
    // Held: the value may run statements that plan into this slot.
    const std::shared_ptr<TEntryAssign> entry = plan->entry;
    AssignEntry(*entry);
    return true;
  }
  return false;
}

// A planned assignment as the run loop's step runs it, with the planned
// line ends after it (`own`: the plan is the caller's own copy, which no
// statement its value runs can replace).
void TfrmPino::RunPlannedAssignment(ProgPos& pc, TStatementPlan& plan, bool own) {
  pc.offset = plan.end;
  // A value that runs nothing leaves the plan where it is, so what the line
  // ends after it do is kept in it straight away.
  if (AssignPlanned(plan)) {
    if ((!plan.after.known || plan.after.end != plan.end) && LineEndsMayFollow(pc)) StepLineEndsAfter(pc, plan.after);
    return;
  }
  const std::string* text = pc.text.get();
  const size_t end = plan.end;
  TLineEndsAfter after = plan.after;
  const size_t offset = plan.offset;
  const uint64_t generation = plan.generation;
  RunAssignPlan(plan);
  // Planned line ends after it are the run loop's next steps, taken here
  // unless the value moved the program counter (a jump in a call). The
  // plan is found again to keep what they did: the value may have run
  // statements planned into its slot.
  if ((!after.known || after.end != end) && pc.text.get() == text && pc.offset == end && LineEndsMayFollow(pc)) {
    const bool known = after.known;
    StepLineEndsAfter(pc, after);
    if (!known) {
      TStatementPlan* same = own ? &plan : runCache.FindStatement(pc.text, offset, generation);
      if (same) same->after = after;
    }
  }
}

// A planned statement runs at once; otherwise its first item is read.
void TfrmPino::ExecuteStatement(ProgPos& pc) {
  if (pc.IsNil()) return;
  if (!RunPlannedStatement(pc)) ReadStatement(pc);
}

void TfrmPino::RunAssignPlan(TStatementPlan& plan) {
  if (AssignPlanned(plan)) return;
  if (plan.element) {
    // Read as the statement reads it; copied before anything runs.
    const std::string target = plan.target + "#" + plan.element->indexText;
    const std::string valueText = plan.valueText;
    AssignElement(target, EvalArgText(valueText));
    return;
  }
  const TExprPlan& expr = plan.value;
  const bool current = expr.generation == base.words.Generation();
  if (expr.usable && current) {
    std::string value;
    if (RunExpressionPlan(expr, value)) {
      AssignValue(plan.target, std::move(value));
      return;
    }
  }
  if (current && !expr.usable && !plan.valueText.empty()) {
    // The statement's own plan says the text must be read: no other plan
    // of it is looked for.
    const std::string target = plan.target;  // copied before anything runs
    AssignPlannedText(expr, plan.valueText, target);
    return;
  }
  // Reading the value may run code that plans other statements in this
  // slot: the plan is not used after it.
  const std::string target = plan.target;
  std::string value = EvalArgText(std::string(plan.valueText));
  AssignValue(target, std::move(value));
}

// The word a planned assignment's target names now, found once per
// generation (a local word: again whenever the local words have moved, it
// is the current call's).
void TfrmPino::FindPlannedTarget(TStatementPlan& plan) {
  const uint64_t generation = base.words.Generation();
  if (plan.nodeGeneration != generation || (plan.nodeLocal && plan.nodeStamp != base.words.LocalStamp())) {
    plan.node = base.words.Find(plan.target, false);
    plan.nodeGeneration = generation;
    plan.nodeLocal = base.words.IsLocal(plan.node.get());
    plan.nodeStamp = base.words.LocalStamp();
  }
}

// The assignment of a pre-read value to a variable, which runs nothing:
// false (nothing done) when the value must be read or the word assigned to
// is not a plain variable.
bool TfrmPino::AssignPlanned(TStatementPlan& plan, TKnownWhole* known) {
  const uint64_t generation = base.words.Generation();
  const TExprPlan& expr = plan.value;
  if (!expr.usable || expr.generation != generation) return false;
  // The value runs nothing, so the word can be found first.
  if (plan.nodeGeneration != generation || (plan.nodeLocal && plan.nodeStamp != base.words.LocalStamp()))
    FindPlannedTarget(plan);
  if (!BindLocals(expr)) return false;
  THashNode* node = plan.node.get();
  if (!node || node->kind != kWordVariable || node->reserved) return false;
  if (plan.element) return AssignElementPlanned(plan, *node, known);
  // One plain variable's value (Xは、それ) is taken in both its forms, with
  // its tag, as the general form below takes it, without going through it.
  if (expr.pieces.size() == 1 && expr.headCount == 1 && !expr.templates && expr.pieces[0].kind == TExprPiece::kVariable) {
    const THashNode& from = *expr.pieces[0].node;
    if (from.kind == kWordVariable && !from.table && !IsDictionaryTag(from.typeTag)) {
      if (known && known->node == node) known->node = nullptr;
      SetTag(lastTag, from.typeTag);
      if (&from != node) {
        node->table.reset();
        node->CopyValue(from);
      }
      SetTag(node->typeTag, lastTag);
      return true;
    }
  }
  if (int64_t whole; !expr.wholeSteps.empty() && RunWholePlan(expr, known, whole)) {
    node->table.reset();
    node->SetWhole(whole);
    if (known) *known = TKnownWhole{node, whole};
    SetTag(node->typeTag, 'e');
    return true;
  }
  // A dictionary's text form makes the variable a dictionary.
  if (expr.headCount == 1 && expr.pieces.size() == 1 && expr.pieces[0].kind == TExprPiece::kVariable &&
      IsDictionaryTag(expr.pieces[0].node->typeTag))
    return false;
  // "X は X & …" adds to X's text where it is, instead of copying it.
  if (expr.headCount > 1 && expr.pieces.size() == expr.headCount && expr.pieces[0].node.get() == node &&
      !node->table && AppendPlanned(expr, *node)) {
    if (known && known->node == node) known->node = nullptr;
    SetTag(node->typeTag, lastTag);
    return true;
  }
  // Otherwise the value goes straight into the variable's text.
  if (!RunExpressionPlan(expr, *node, known)) return false;
  node->table.reset();
  SetTag(node->typeTag, lastTag);
  return true;
}

// An element X#i given a pre-read value, as AssignElement gives it: the
// value worked out, then the index, then the row written (none for an
// index below 0). A whole number is kept in the row as the number. False
// (nothing done) when the index or the value must be read, or the row lies
// so far past the table's end that making it is left to the statement.
bool TfrmPino::AssignElementPlanned(const TStatementPlan& plan, THashNode& table, TKnownWhole* known) {
  const TElementTarget& element = *plan.element;
  const TExprPlan& expr = plan.value;
  int64_t whole = 0;
  bool isWhole = !expr.wholeSteps.empty() && RunWholePlan(expr, known, whole);
  // A number written as its own digits (1, not 01 or 1.0) is kept as that
  // number, its text neither copied nor read again.
  if (!isWhole && expr.pieces.size() == 1 && expr.pieces[0].kind == TExprPiece::kNumber && expr.pieces[0].digits) {
    isWhole = true;
    whole = expr.pieces[0].integer;
  }
  if (!isWhole && !RunExpressionPlan(expr, elementValue_)) return false;
  long long index = element.index;
  // The tag reading the index leaves.
  char tag[2] = {'e', '\0'};
  size_t tagSize = 1;
  if (!element.indexPlan.pieces.empty()) {
    const TExprPlan& at = element.indexPlan;
    if (at.generation != plan.generation || !BindLocals(at)) return false;
    const THashNode& word = *at.pieces[0].node;
    if (word.kind != kWordVariable || word.table || word.typeTag.size() > 2) return false;
    // Its text read as an index, without writing a whole number's digits.
    if (int64_t w; word.WholeWithDigits(w))
      index = w <= 0x7FFFFFFF ? w : -1;
    else if (!ReadDecimalInt(word.Text(), index))
      index = -1;
    tagSize = word.typeTag.size();
    if (tagSize > 0) tag[0] = word.typeTag[0];
    if (tagSize > 1) tag[1] = word.typeTag[1];
  }
  if (index >= 0) {
    // A row a little past the end is made as the statement makes it.
    constexpr long long kRowsAhead = 1 << 16;
    if (isWhole) {
      if (index > 0x7FFFFFFF || !table.SetTableRowWholeNear(static_cast<int>(index), whole, kRowsAhead)) return false;
      if (known && known->node == &table) known->node = nullptr;
    } else {
      if (index > kRowsAhead + table.TableRowCount()) return false;
      if (known && known->node == &table) known->node = nullptr;
      table.SetTableRow(static_cast<int>(index), elementValue_);
    }
  }
  SetTag(lastTag, std::string_view(tag, tagSize));
  return true;
}

// Stores an evaluated value (its tag is lastTag) in the word the target
// names, making a variable when there is none.
void TfrmPino::AssignValue(const std::string& target, std::string value) {
  const std::string tag = lastTag;
  PHashNode node = base.words.Find(target, false);
  if (!node) {
    node = THashNode::CreateVariable(target, false, base.runControl.Count(), value);
    node->typeTag = tag;
    base.words.Add(node);
    if (tag != "hs") return;
  }
  switch (node->kind) {
    case kWordVariable:
      if (node->reserved) throw EPino(FormatErrorMsg(base, "\"%s\"は、読取専用です。", node->name));
      if (tag != "hs") {
        node->SetValue(std::move(value));
        node->typeTag = tag;
        return;
      }
      [[fallthrough]];
    case kWordDictionary:
      if (tag == "hs") {
        node->kind = kWordDictionary;
        node->dict = std::make_unique<TDictionary>();
        node->dict->LoadFromText(value);
        node->SetValue("");
        node->typeTag = tag;
      } else {
        node->dict.reset();
        node->kind = kWordVariable;
        node->SetValue(value);
        node->typeTag = tag;
      }
      return;
    case kWordPart:
      AssignPartValue(node, value);
      return;
    case kWordCommand:
      if (NormalizeWordName(node->name) == NormalizeWordName("作業フォルダ")) {
        bool savedBare = base.bareArguments;
        base.args.Push(QuoteRawLiteral(value));
        base.bareArguments = true;
        try {
          CallBuiltinCommand(node);
        } catch (...) {
          base.bareArguments = savedBare;
          throw;
        }
        base.bareArguments = savedBare;
        return;
      }
      throw EPino(FormatErrorMsg(base, "\"%s\"は\"%s\"で予約語なので代入できません。", node->name, "システム命令"));
    default:
      throw EPino(FormatErrorMsg(base, "\"%s\"は、文法が正しくないため、実行できません。代入出来ません。", node->name));
  }
}

void TfrmPino::AssignPartProperty(std::string target, ProgPos& pc) {
  std::string owner = base.args.PopArgText();
  if (!EndsWithChar(owner, "の")) {
    throw EPino(FormatErrorMsg(base, "部品への不正な代入(%s,%s)。『部品の、項目名は、値』の形式で指定してください。", owner,
                               target));
  }
  owner.resize(owner.size() - 2);
  std::string valueText = std::string(TrimBlanks(ReadStatementText(pc.View(), pc.offset)));
  AssignEntry(owner, target, valueText, nullptr);
}

void TfrmPino::AssignEntry(const std::string& owner, const std::string& target, const std::string& valueText,
                           TEntryAssign* hints) {
  auto eval = [&](const std::string& text, TArgHint TEntryAssign::*hint) {
    return hints ? EvalHintedText(text, hints->*hint) : EvalArgText(text);
  };
  PHashNode node = base.words.Find(owner, false);
  if (!node) {
    // Data is not run as code: the owner's text is looked up as a name.
    node = base.words.Find(std::string(TrimBlanks(owner)), false);
    if (!node) {
      node = THashNode::Create(owner, false, ProgPos(), kWordDictionary, -1, "ハッシュ", "ハッシュ", "");
      node->dict = std::make_unique<TDictionary>();
      base.words.Add(node);
    }
  }
  if (node->kind == kWordVariable) {
    PHashNode real = base.words.Find(node->GetValue(), false);
    if (real && real != node) node = real;
  }
  switch (node->kind) {
    case kWordVariable: {
      std::string key = eval(target, &TEntryAssign::keyHint);
      std::string value = eval(valueText, &TEntryAssign::valueHint);
      THash lines;
      lines.LoadFromText(node->GetValue());
      PHashNode entry = THashNode::CreateVariable(key, false, -1, value);
      lines.Add(entry);
      node->SetValue(lines.GetAsText());
      return;
    }
    case kWordPart:
      SetPartProperty(node, target, valueText);
      return;
    case kWordDictionary: {
      if (!node->dict) node->dict = std::make_unique<TDictionary>();
      std::string key = eval(target, &TEntryAssign::keyHint);
      std::string value = eval(valueText, &TEntryAssign::valueHint);
      node->dict->Set(key, value, lastTag);
      return;
    }
    default:
      throw EPino(FormatErrorMsg(base, "\"%s\"には代入できません！", owner));
  }
}

void TfrmPino::AssignPartValue(const PHashNode& node, const std::string& value) {
  if (!windows) throw EPino(FormatErrorMsg(base, "部品\"%s\"は、作成されていません。", node->name));
  PHashNode keep = node;  // the assignment may replace the word
  windows->AssignPartValue(keep->name, value);
}

void TfrmPino::SetPartProperty(const PHashNode& node, const std::string& property, const std::string& valueText) {
  if (!windows) throw EPino(FormatErrorMsg(base, "部品\"%s\"は、作成されていません。", node->name));
  PHashNode keep = node;
  windows->WritePartProperty(keep->name, property, valueText);
}

// ---------------------------------------------------------------------------
// Blocks

void TfrmPino::ExecRepeatCount(const std::string& countText, ProgPos& pc) {
  std::string value = EvalArgText(countText);
  long long count = -1;
  if (!ReadDecimalInt(value, count)) {
    double d = StrToNumber(value);
    count = std::isfinite(d) ? static_cast<long long>(d) : -1;
  }
  TRunControl record;
  record.kind = kRcCount;
  ReadArgumentText(record, pc);
  if (count <= 0) {
    pc = record.second;
    return;
  }
  record.counter = 1;
  record.limit = static_cast<int32_t>(std::min<long long>(count, 0x7FFFFFFF));
  if (base.Held(HeldWord::LoopCount)) {
    base.Held(HeldWord::LoopCount)->SetValue("1");
    base.Held(HeldWord::LoopCount)->typeTag = "e";
  }
  ProgPos start(record.blockText, 0);
  base.runControl.Push(record);
  pc = start;
}

void TfrmPino::ExecSwitch(const std::string& caseText, ProgPos& pc) {
  // After the case taken (or a value no case may take), a case line only
  // steps over its block: its block cut before is not made into a record.
  if (base.switchValue == kUndefinedSwitch && runCache.enabled) {
    if (const TBlockRead* read = runCache.blocks.Find(pc)) {
      PassLineEnds(pc, read->end, read->marks, read->line);
      return;
    }
  }
  TRunControl record;
  record.kind = kRcCase;
  ReadArgumentText(record, pc);
  bool match = false;
  if (base.switchValue != kUndefinedSwitch) {
    if (caseText == "その他") {
      match = true;
    } else if (EndsWithChar(caseText, "以上")) {
      match = StrToNumber(base.switchValue) >= StrToNumber(EvalArgText(caseText.substr(0, caseText.size() - 4)));
    } else if (EndsWithChar(caseText, "以下")) {
      match = StrToNumber(base.switchValue) <= StrToNumber(EvalArgText(caseText.substr(0, caseText.size() - 4)));
    } else {
      match = EvalArgText(caseText) == base.switchValue;
    }
  }
  if (!match) {
    pc = record.second;
    return;
  }
  base.switchValue = kUndefinedSwitch;
  ProgPos start(record.blockText, 0);
  base.runControl.Frame().push_back(std::move(record));
  pc = std::move(start);
}

void TfrmPino::ExecQuestionIf(ProgPos& pc) {
  if (base.args.Empty()) throw EPino(FormatErrorMsg(base, "\"%s\"は、文法が正しくないため、実行できません。", "?"));
  std::string condition = base.args.PopArgText();
  std::string value;
  if (!ResolvePossessive(condition, value)) value = condition;
  double number = StrToNumber(Calculate(value));
  base.conditionTruth = std::trunc(number) != 0 ? 1 : 0;
  SkipBlanks(pc);
  if (CharAt(pc.View(), pc.offset) == '\r' || CharAt(pc.View(), pc.offset) == '\n') {
    ReadLineMark(pc.View(), pc.offset);
    SkipBlanks(pc);
  }
  bool branchWord = pc.StartsWith("ならば") || pc.StartsWith("違えば") || pc.StartsWith("なら") || pc.StartsWith("でなければ");
  ParseIfBranches(pc, branchWord);
}

// ---------------------------------------------------------------------------
// Block end

void TfrmPino::CheckRunControl(bool runPureBlocks) {
  std::vector<TRunControl>& frame = base.runControl.Frame();
  if (frame.empty()) return;
  try {
    // A loop that goes round again keeps its record where it is; every other
    // end pops it.
    TRunControl& top = frame.back();
    auto again = [&]() {
      if (base.pc.text == top.blockText)
        base.pc.offset = 0;
      else
        base.pc = ProgPos(top.blockText, 0);
    };
    auto setCount = [&](long long n) {
      if (const PHashNode& count = base.Held(HeldWord::LoopCount)) SetCount(*count, n);
    };
    // A block of planned statements that run nothing goes round here, as
    // the run loop would take it, until it is done or something else is due.
    // A counter keeps its number as a number (its text is written only when
    // read), so counting costs no text between passes.
    // Between passes nothing but the block runs, so the whole number the
    // last assignment wrote is known without reading it (`known`), unless
    // the counter is that variable.
    TKnownWhole known;
    // What PureIfsAllowed says holds from pass to pass: nothing that runs
    // between them changes it.
    int ifsAllowed = -1;
    // The block as RunPureStatement kept it whole, once it ran to its end
    // so: the next passes run it again at once, with nothing found by
    // position, while the generation it holds in lasts.
    // A pass of it runs nothing that pushes a record or a text, or changes
    // the generation it was kept in (`wholeGeneration`): of what was
    // checked when it was taken, only a stop asked from outside is checked
    // again.
    std::shared_ptr<std::vector<TPureRun>> wholeBlock;
    uint64_t wholeGeneration = 0;
    auto ranWholeBlock = [&](const THashNode* counter) {
      if (known.node == counter) known.node = nullptr;
      if (wholeBlock) {
        if (base.quitRequested || base.lineStopFlag || base.words.Generation() != wholeGeneration) return false;
        THashNode* written = nullptr;
        // (Cleared again below, and where a failure leaves.)
        pureClauseEntry_ = &base.pc;
        const bool ran = RunPureBlock(base.pc, *wholeBlock, &known, ifsAllowed, written);
        pureClauseEntry_ = nullptr;
        return ran && base.pc.AtEnd();
      }
      if (!runPureBlocks || base.runControl.Count() > kMaxRecords || base.quitRequested) return false;
      // A block whose first statement cannot run here in this generation
      // (what RunPureStatement would find again by its place).
      if (neverPureAt_.text == base.pc.text && !base.lineStopFlag && runCache.enabled && base.args.Empty() &&
          StepBeforeNeverPure(base.pc))
        return false;
      if (!RunPureStatement(base.pc, &known, true, &ifsAllowed, &wholeBlock)) return false;
      if (wholeBlock && !(base.pc.AtEnd() && base.args.Empty() && !base.lineStopFlag && runCache.enabled))
        wholeBlock.reset();
      if (wholeBlock) wholeGeneration = wholeBlock->front().assign.generation;
      return base.pc.AtEnd();
    };
    switch (top.kind) {
      case kRcFor:
      case kRcCount:
        if (top.counter != top.limit) {
          // 繰り返す counts in its own variable, N回 in 回数.
          THashNode* counter =
              top.kind == kRcFor ? top.counterWord.get() : base.Held(HeldWord::LoopCount).get();
          do {
            ++top.counter;
            if (counter) SetCount(*counter, top.counter);
            again();
          } while (top.counter != top.limit && ranWholeBlock(counter));
          return;
        }
        break;
      case kRcForEach:
        if (top.items && top.counter < static_cast<int32_t>(top.items->size())) {
          const TLineList& items = *top.items;
          const auto count = static_cast<int32_t>(items.size());
          THashNode& sore = Sore();
          THashNode* const loopCount = base.Held(HeldWord::LoopCount).get();
          do {
            ++top.counter;
            // The item is copied into それ's own text, whose room is used again.
            sore.table.reset();
            sore.SetText(items[static_cast<size_t>(top.counter - 1)]);
            SetTag(sore.typeTag, 's');
            setCount(top.counter);
            again();
            // それ holds the next item now, not what the block wrote to it.
            if (known.node == &sore) known.node = nullptr;
          } while (top.counter < count && ranWholeBlock(loopCount));
          return;
        }
        break;
      case kRcLoop: {
        // A condition that runs nothing is worked out from its pre-read
        // form; a block of statements that run nothing goes round here.
        if (TLoopCondition* planned = PlannedLoopCondition(top)) {
          THashNode* const loopCount = base.Held(HeldWord::LoopCount).get();
          bool truth = false, ends = false;
          while (LoopConditionTruth(*planned, known, truth)) {
            if (!truth) {
              ends = true;
              break;
            }
            ++top.counter;
            setCount(top.counter);
            again();
            if (!ranWholeBlock(loopCount)) return;
          }
          if (ends) break;
        }
        const std::string condition = top.condition;
        double v = StrToNumber(Calculate(condition));
        // The condition may have run code that changed the records.
        if (frame.empty()) return;
        TRunControl& loop = frame.back();
        if (std::trunc(v) != 0 && loop.kind == kRcLoop) {
          ++loop.counter;
          setCount(loop.counter);
          base.pc = ProgPos(loop.blockText, 0);
          return;
        }
        break;
      }
      default:
        break;
    }
    // A block that only goes back to where it was entered from is ended in
    // place: its record is not moved out to be dropped.
    std::vector<TRunControl>& records = base.runControl.Frame();
    if (!records.empty()) {
      TRunControl& last = records.back();
      switch (last.kind) {
        case kRcThen:
        case kRcElse:
          if (last.lineAfter) base.currentLine = last.lineAfter;
          base.pc = std::move(last.second);
          records.pop_back();
          return;
        case kRcCase:
        case kRcFor:
        case kRcCount:
        case kRcForEach:
        case kRcLoop:
          base.pc = std::move(last.second);
          records.pop_back();
          return;
        default:
          break;
      }
    }
    // The blocks above were ended in place: what is left is a call's return.
    TRunControl record;
    base.runControl.Pop(record);
    switch (record.kind) {
      case kRcCall:
      case kRcEvent:
        base.pc = std::move(record.first);
        RestoreFileName(record.fileNumber);
        base.words.PopScope();
        return;
      default:
        throw EPino(FormatErrorMsg(base, "特定できないシステムエラーです(ToT)\"CheckRunControl\"で未定義の構文があります。"));
    }
  } catch (const std::exception& e) {
    pureClauseEntry_ = nullptr;
    throw EPino(FormatErrorMsg(base, "実行制御でエラー。%s.制御スタック：%d", std::string(e.what()),
                               base.runControl.Count()));
  }
}

// The pre-read condition of the ループ whose record is `loop` (null: it is
// read by the calculator each pass).
TLoopCondition* TfrmPino::PlannedLoopCondition(const TRunControl& loop) {
  if (!runCache.enabled || !loop.blockText || loop.condition.empty() ||
      loop.condition.size() > TRunCache::kMaxExpressionText)
    return nullptr;
  if (lastLoopCondition_ && lastLoopBlock_ == loop.blockText && lastLoopCondition_->text == loop.condition)
    return lastLoopCondition_.get();
  const size_t at = TRunCache::kLoopConditionAt;
  std::shared_ptr<TLoopCondition>* kept = runCache.loopConditions.Find(loop.blockText, at);
  if (!kept) kept = &runCache.loopConditions.Put(loop.blockText, at);
  if (!*kept) *kept = std::make_shared<TLoopCondition>();
  lastLoopBlock_ = loop.blockText;
  lastLoopCondition_ = *kept;
  TLoopCondition& condition = **kept;
  if (condition.text != loop.condition) {
    condition.text = loop.condition;
    condition.plan = TExprPlan();
    condition.plan.generation = ~uint64_t{0};
  }
  return &condition;
}

// The truth of a ループ condition as the calculator gives it (the number its
// value reads as, cut to a whole number, is not 0): false (nothing done)
// when the pre-read form cannot give it.
bool TfrmPino::LoopConditionTruth(TLoopCondition& condition, const TKnownWhole& known, bool& truth) {
  TExprPlan& plan = condition.plan;
  const uint64_t generation = base.words.Generation();
  if (plan.generation != generation) {
    PlanCondition(condition.text, plan);
    plan.generation = generation;
  }
  if (!plan.usable) return false;
  int64_t whole = 0;
  if (RunWholePlan(plan, &known, whole)) {
    truth = whole != 0;
    return true;
  }
  THashNode& value = condition.value;
  if (!RunConditionPlan(plan, value)) return false;
  if (value.HoldsWholeOnly() && value.Whole(whole))
    truth = whole != 0;
  else
    truth = std::trunc(StrToNumber(value.Text())) != 0;
  return true;
}

// ---------------------------------------------------------------------------
// Straight runs: a nested run (a call's body) goes through the steps it took
// the last time from the same place while they hold, instead of finding each
// statement's plan; the run loop takes over wherever they do not.

namespace {
// A body is learned once its statements have been planned by earlier runs.
constexpr uint32_t kLearnStraightAfter = 2;
// Runs from a place in another generation before the steps learned there
// are given up for it.
constexpr uint32_t kStraightMisses = 8;
// Learning runs that stop short of a return before what they learned is kept.
constexpr uint32_t kStraightTries = 4;
}  // namespace

void TfrmPino::RunStraight(StraightInLoop* inLoop) {
  ProgPos& pc = base.pc;
  if (!runCache.enabled || pc.IsNil() || pc.AtEnd() || base.lineStopFlag) {
    if (!inLoop) RunProgram();
    return;
  }
  const uint64_t generation = base.words.Generation();
  std::shared_ptr<TStraightRun>* slot = runCache.straightRuns.Find(pc);
  if (!slot) slot = &runCache.straightRuns.Put(pc.text, pc.offset);
  if (*slot && (*slot)->generation != generation && (*slot)->learned && ++(*slot)->misses < kStraightMisses) {
    if (!inLoop) RunProgram();
    return;
  }
  if (!*slot || (*slot)->generation != generation) {
    *slot = std::make_shared<TStraightRun>();
    (*slot)->generation = generation;
  }
  // Held while it runs: a step may call this body, which may put another
  // run in the slot.
  const std::shared_ptr<TStraightRun> run = *slot;
  if (run->learned) {
    run->misses = 0;
    RunStraightSteps(*run, inLoop);
  } else if (++run->seen <= kLearnStraightAfter) {
    if (!inLoop) RunProgram();
  } else {
    LearnStraight(*run, inLoop);
  }
}

void TfrmPino::FinishStraight(StraightInLoop* inLoop, ProgPos* last) {
  if (last && !last->text) last->text = base.pc.text;  // the steps' text, taken when read
  if (!inLoop) {
    RunProgram(last);
    return;
  }
  if (last && inLoop->outerStep) *inLoop->outerStep = *last;
}

// The command a step does itself is still the command it was planned as,
// matched the same way.
[[gnu::always_inline]] inline bool TfrmPino::StraightCommandHolds(const TStraightStep& step) const {
  // Its pattern cannot have changed in the step's generation: a pattern
  // changed in place starts a new one.
  const THashNode& node = *step.command.get();
  return node.kind == kWordCommand && (base.bareArguments == step.bare || step.eitherBareness);
}

// A statement as the run loop runs it, item by item until nothing is
// pending: false when the run loop would end or leave the text here
// (`ended`: it ended).
bool TfrmPino::RunStraightStatement(ProgPos& previous, bool& hasPrevious, bool& ended) {
  ProgPos& pc = base.pc;
  const std::string* text = pc.text.get();
  for (;;) {
    if (!RunLoopStep(previous, hasPrevious) || pc.IsNil()) {
      ended = true;
      return false;
    }
    if (pc.text.get() != text || pc.AtEnd()) return false;
    if (base.args.Empty()) return true;
  }
}

// The statement planned whole from a statement plan's start, when the plan
// is one of pushes marked so and the whole statement is of its generation.
const TCommandPlan* TfrmPino::PlannedCommand(const TStatementPlan& plan) {
  if (!plan.command || (plan.kind != TStatementPlan::kPush && plan.kind != TStatementPlan::kPushThenRead))
    return nullptr;
  const TCommandPlan* made = runCache.CommandOf(plan);
  return made && made->generation == plan.generation ? made : nullptr;
}

void TfrmPino::LearnStraight(TStraightRun& run, StraightInLoop* inLoop) {
  ProgPos& pc = base.pc;
  // The steps are gathered apart and kept when this run is done with them,
  // unless a call it made (a recursion) learned them first: the calls made
  // meanwhile learn for themselves rather than all running the plain way.
  std::vector<TStraightStep> steps;
  struct Learned {
    TStraightRun& run;
    std::vector<TStraightStep>& steps;
    // Steps that stop short of the body's return are kept only after a
    // few tries: the first runs of a body meet statements not planned yet
    // (a clause taken for the first time), which later runs find planned.
    bool kept = false;
    void Keep() {
      if (std::exchange(kept, true) || run.learned) return;
      const bool whole = !steps.empty() && steps.back().kind == TStraightStep::kReturn;
      if (!whole && ++run.tries < kStraightTries) {
        run.seen = 0;
        return;
      }
      run.steps = std::move(steps);
      run.learned = true;
    }
    ~Learned() { Keep(); }
  } learned{run, steps, false};
  ProgPos previous;
  bool hasPrevious = false;
  const StepStartGuard stepGuard{stepStart_, std::exchange(stepStart_, &previous)};
  while (!pc.AtEnd() && base.args.Empty() && !base.quitRequested && !base.lineStopFlag &&
         base.runControl.Count() <= kMaxRecords && (!inLoop || base.runControl.Count() >= inLoop->records)) {
    TStraightStep step;
    step.start = pc.offset;
    step.generation = base.words.Generation();
    const uint64_t marks = runCache.lineMarks;
    // What the statement is, from its plans before it runs.
    bool lineEnd = false;
    if (TStatementPlan* plan = runCache.FindStatement(pc, step.generation)) {
      lineEnd = plan->kind == TStatementPlan::kLineEnd;
      if (plan->kind == TStatementPlan::kAssign) step.kind = TStraightStep::kAssign;
      if (plan->kind == TStatementPlan::kIf) step.kind = TStraightStep::kIf;
      const TCommandPlan* made = PlannedCommand(*plan);
      if (made && !made->omitted && made->node->kind == kWordCommand) {
        if (made->direct == TCommandPlan::kDeclareLocal) {
          step.kind = TStraightStep::kDeclareLocal;
          step.name = made->name;
        } else if (made->direct == TCommandPlan::kGetArgument) {
          step.kind = TStraightStep::kGetArgument;
          step.index = made->index;
        } else if (made->node->id == kReturnId && made->texts.empty()) {
          step.kind = TStraightStep::kReturn;
        }
        if (step.kind != TStraightStep::kStatement) {
          step.command = made->node;
          step.bare = made->bare;
          step.eitherBareness = made->eitherBareness;
        }
      }
    }
    bool ended = false;
    const bool on = RunStraightStatement(previous, hasPrevious, ended);
    if (step.kind == TStraightStep::kReturn) {
      // It returned: nothing after it is part of the run. (Inside the run
      // loop's step, the caller's statement may go on in the same text.)
      if (!on || (inLoop && base.runControl.Count() < inLoop->records)) steps.push_back(std::move(step));
      break;
    }
    if (!on || pc.offset <= step.start) break;
    step.end = pc.offset;
    step.marks = runCache.lineMarks - marks;
    step.line = base.currentLine;
    if (step.kind == TStraightStep::kAssign || step.kind == TStraightStep::kIf) {
      // The plan as this run left it.
      const TStatementPlan* plan = runCache.FindStatement(pc.text, step.start, step.generation);
      const auto kind = step.kind == TStraightStep::kAssign ? TStatementPlan::kAssign : TStatementPlan::kIf;
      if (plan && plan->kind == kind)
        step.plan = std::make_unique<TStatementPlan>(*plan);
      else
        step.kind = TStraightStep::kStatement;
    }
    if (step.kind == TStraightStep::kGetArgument) {
      // The word's text hint, as this run left it.
      const TStatementPlan* plan = runCache.FindStatement(pc.text, step.start, step.generation);
      const TCommandPlan* made = plan ? PlannedCommand(*plan) : nullptr;
      if (made && made->direct == TCommandPlan::kGetArgument && made->hints[0].nodeGeneration == step.generation)
        step.hint = made->hints[0];
      else
        step.kind = TStraightStep::kStatement;
    }
    if (lineEnd) {
      // Line ends between statements go with a step before them that runs
      // no code (what it reads is its own), else make one of their own.
      if (!steps.empty() && steps.back().end == step.start) {
        TStraightStep& last = steps.back();
        if (last.kind == TStraightStep::kDeclareLocal || last.kind == TStraightStep::kGetArgument ||
            last.kind == TStraightStep::kLineEnds) {
          last.end = step.end;
          last.marks += step.marks;
          if (step.marks) last.line = step.line;
          continue;
        }
      }
      step.kind = TStraightStep::kLineEnds;
    }
    if ((step.kind == TStraightStep::kDeclareLocal || step.kind == TStraightStep::kGetArgument) && !steps.empty()) {
      // Joined to the step before it when that one does the same command
      // and ends where it begins.
      TStraightStep& last = steps.back();
      if (last.kind == step.kind && last.end == step.start && last.command == step.command && last.bare == step.bare &&
          last.eitherBareness == step.eitherBareness) {
        TStraightStep::Next& next = last.next.emplace_back();
        next.name = std::move(step.name);
        next.index = step.index;
        next.hint = std::move(step.hint);
        next.start = step.start;
        next.marksBefore = last.marks;
        next.lineBefore = last.line;
        last.end = step.end;
        last.marks += step.marks;
        if (step.marks) last.line = step.line;
        continue;
      }
    }
    steps.push_back(std::move(step));
  }
  learned.Keep();
  if (pc.IsNil() || base.quitRequested) return;
  FinishStraight(inLoop, hasPrevious ? &previous : nullptr);
}

void TfrmPino::RunStraightSteps(TStraightRun& run, StraightInLoop* inLoop) {
  ProgPos& pc = base.pc;
  const std::string* text = pc.text.get();
  // Where the last step began: its text is taken only once something may
  // read it (a step that runs code, or the run loop taking over), not for
  // the steps that run none.
  ProgPos previous;
  bool hasPrevious = false;
  const StepStartGuard stepGuard{stepStart_, std::exchange(stepStart_, &previous)};
  // A step done here: the program counter after it, with its line ends.
  auto passed = [&](const TStraightStep& step) {
    previous.offset = step.start;
    hasPrevious = true;  // its text is taken when it is read
    PassLineEnds(pc, step.end, step.marks, step.line);
  };
  // ... after its command, as a planned command statement leaves things.
  auto commandPassed = [&](const TStraightStep& step) {
    base.omittedArgument = false;
    pushRun_.active = false;
    passed(step);
  };
  // What only running code changes is checked again after a step that
  // ran some.
  bool settled = false;
  // Learned steps are not changed any more: walked by pointer.
  TStraightStep* at = run.steps.data();
  TStraightStep* const last = at + run.steps.size();
  for (; at != last; ++at) {
    if (!settled) {
      if (pc.text.get() != text || !base.args.Empty() || base.quitRequested || base.lineStopFlag ||
          base.runControl.Count() > kMaxRecords || (inLoop && base.runControl.Count() < inLoop->records))
        break;
      settled = true;
    }
    if (pc.offset != at->start) {
      // A step that ran code ended where a later step begins: a もし took
      // another clause than when the steps were learned, say, and stepped
      // the line ends after it itself. The steps go on from there.
      TStraightStep* next = at + 1;
      while (next != last && next->start != pc.offset) ++next;
      if (next == last) break;
      at = next;
    }
    TStraightStep& step = *at;
    if (base.words.Generation() != step.generation) break;
    switch (step.kind) {
      case TStraightStep::kDeclareLocal: {
        if (!StraightCommandHolds(step)) break;
        // The declarations after the first need no check of their own: the
        // same command, and each leads to the generation the next one was
        // learned in whenever the first begins in its own.
        const int32_t level = base.runControl.Count() - 1;
        base.words.DeclareLocal(step.name, level);
        for (const TStraightStep::Next& next : step.next) base.words.DeclareLocal(next.name, level);
        commandPassed(step);
        continue;
      }
      case TStraightStep::kGetArgument: {
        if (!StraightCommandHolds(step) || !TakeHintedArgument(step.hint, step.index)) break;
        bool taken = true;
        for (TStraightStep::Next& next : step.next) {
          if (!TakeHintedArgument(next.hint, next.index)) {
            // The run loop reads this one, from its start.
            base.omittedArgument = false;
            pushRun_.active = false;
            previous.offset = step.start;
            hasPrevious = true;
            PassLineEnds(pc, next.start, next.marksBefore, next.lineBefore);
            taken = false;
            break;
          }
        }
        if (!taken) break;
        commandPassed(step);
        continue;
      }
      case TStraightStep::kLineEnds:
        passed(step);
        continue;
      case TStraightStep::kReturn: {
        if (!StraightCommandHolds(step)) break;
        const std::vector<TRunControl>& frame = base.runControl.Frame();
        if (frame.empty() || (frame.back().kind != kRcCall && frame.back().kind != kRcEvent)) break;
        const CommandHandler handler = handlers.Get(kReturnId);
        if (!handler) break;
        // The return puts the program counter elsewhere: its text is the
        // step's from here on, moved rather than copied.
        previous.text = std::move(pc.text);
        previous.offset = step.start;
        hasPrevious = true;
        base.omittedArgument = false;
        pushRun_.active = false;
        handler(*this);
        if (pc.IsNil()) return;
        FinishStraight(inLoop, &previous);
        return;
      }
      case TStraightStep::kAssign:
        if (TStatementPlan& plan = *step.plan; plan.value.usable) {
          // A value that runs nothing: assigned, then the line ends after it
          // as they were stepped before (an assignment that cannot be made
          // this way is made as the run loop makes it, below).
          pc.offset = plan.end;
          bool assigned = false;
          try {
            assigned = AssignPlanned(plan);
          } catch (...) {
            // A failure of the statement, as the run loop meets it.
            if (!previous.text) previous.text = pc.text;
            previous.offset = step.start;
            hasPrevious = true;
            HandleStepFailure(previous);
            if (!pc.IsNil()) FinishStraight(inLoop, &previous);
            return;
          }
          if (assigned) {
            passed(step);
            continue;
          }
          pc.offset = step.start;
        }
        [[fallthrough]];
      case TStraightStep::kIf: {
        // As the run loop's step runs the plan, from the copy.
        if (!previous.text) previous.text = pc.text;
        previous.offset = step.start;
        hasPrevious = true;
        try {
          if (step.kind == TStraightStep::kAssign)
            RunPlannedAssignment(pc, *step.plan, true);
          else if (!RunPlannedIf(*step.plan))
            ReadStatement(pc);
        } catch (...) {
          HandleStepFailure(previous);
          if (!pc.IsNil()) FinishStraight(inLoop, &previous);
          return;
        }
        if (pc.IsNil()) return;
        if (pc.text.get() != text) {
          FinishStraight(inLoop, &previous);
          return;
        }
        settled = false;
        continue;
      }
      case TStraightStep::kStatement:
        break;
    }
    // As the run loop runs it.
    bool ended = false;
    if (!previous.text) previous.text = pc.text;
    if (!RunStraightStatement(previous, hasPrevious, ended)) {
      if (!ended) FinishStraight(inLoop, &previous);
      return;
    }
    settled = false;
  }
  if (pc.IsNil()) return;
  FinishStraight(inLoop, hasPrevious ? &previous : nullptr);
}

}  // namespace pino
