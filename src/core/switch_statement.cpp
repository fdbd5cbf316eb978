// 条件分岐 kept whole: the statement that sets the switch value and the case
// lines after it, run from what reading them found (TSwitchRead in
// run_cache.h) instead of each case line being found, read and cut again.
//
// Each case line keeps its meaning: a case is looked at only while the
// switch value is not the marker; その他 matches, a choice ending in 以上 or
// 以下 compares the numbers, any other compares the texts; the block of the
// case taken runs and the marker then makes every later case line step
// over its block. Whatever cannot be done from what is kept (a case line
// not planned yet, a choice that must be read or runs code) is left to the
// run loop from that case line on, where reading it does the same.
#include <cmath>
#include <memory>

#include "core/builtin_words.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "textdata/number_text.h"
#include "textdata/sjis_string.h"

namespace pino {

// 条件分岐: the switch value the case lines after it look at.
void CmdConditionalBranch(TfrmPino& frm) { frm.base.switchValue = frm.GetArgStr(); }

namespace {

// The switch value no case line matches.
constexpr std::string_view kNoSwitchValue = "\\~未定義";

// Case lines kept for one statement at most; a longer list is left to the
// run loop past them.
constexpr size_t kMaxSwitchCases = 1024;

// A whole number written as the calculator writes one ("-5", "12", not
// "012", "-0" or "1E2"): reading it as an argument text gives it back.
bool IsCanonicalInteger(std::string_view t) {
  const size_t sign = !t.empty() && t[0] == '-' ? 1 : 0;
  const size_t digits = t.size() - sign;
  if (digits == 0 || digits > 15) return false;
  for (size_t i = sign; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return t[sign] != '0' || (digits == 1 && sign == 0);
}

// One raw literal and nothing else: a backquote, characters (a backquote
// among them doubled; double-byte characters stepped over whole, their
// trail byte may be a backquote), a closing backquote at the end.
bool IsSingleRawLiteral(std::string_view t) {
  if (t.size() < 2 || t[0] != '`') return false;
  size_t i = 1;
  while (i < t.size()) {
    const size_t len = CharLen(t, i);
    if (len == 1 && t[i] == '`') {
      if (i + 1 == t.size()) return true;
      if (t[i + 1] != '`') return false;
      i += 2;
      continue;
    }
    i += len;
  }
  return false;
}

// A number read from a text as StrToNumber reads it; false where it would
// raise its error (a lone ".").
bool NumberOf(std::string_view text, double& out) {
  try {
    out = StrToNumber(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool TfrmPino::SwitchRunsHere(const TSwitchRead& sw) const {
  return runCache.enabled && !base.lineStopFlag && !base.quitRequested && base.runControl.Count() < kMaxRecords &&
         (base.bareArguments == sw.bare || sw.eitherBareness) && handlers.Get(sw.node->id) == &CmdConditionalBranch;
}

void TfrmPino::LearnSwitch(const StatementEnd& end, const PHashNode& node, const std::string& pushed,
                           const std::string& matched) {
  if (!runCache.enabled || base.omittedArgument || handlers.Get(node->id) != &CmdConditionalBranch) return;
  const uint64_t generation = base.words.Generation();
  TStatementPlan* plan = runCache.FindStatement(base.pc.text, end.start, generation);
  if (!plan || plan->switchRead) return;
  auto sw = std::make_shared<TSwitchRead>();
  if (plan->kind == TStatementPlan::kPushBracket) {
    // The bracket's value is handed on with its particle, which matching
    // takes off again: a value ends in a digit or a backquote, so it is
    // taken off the same way whatever the value.
    const std::string& particle = plan->valueText;
    if (plan->readOn || !matchedInOrder_ || pushed.size() < particle.size() ||
        std::string_view(pushed).substr(pushed.size() - particle.size()) != particle ||
        std::string_view(pushed).substr(0, pushed.size() - particle.size()) != matched)
      return;
    sw->bracket = true;
    sw->inner = plan->target;
    sw->innerAt = plan->innerAt;
    sw->parenEnd = plan->parenEnd;
    sw->particle = particle;
    sw->itemEnd = plan->end;
  } else if ((plan->kind == TStatementPlan::kPush || plan->kind == TStatementPlan::kPushThenRead) && plan->command) {
    // The statement runs from its own plan; its text is kept here for a
    // pass that runs nothing.
    sw->text = matched;
  } else {
    return;
  }
  sw->generation = generation;
  sw->node = node;
  sw->bare = base.bareArguments;
  sw->eitherBareness = matchedEitherWay_;
  sw->callAt = end.callAt;
  sw->end = end.end;
  sw->lineMark = end.lineMark;
  sw->line = end.line;
  plan->switchRead = std::move(sw);
  // The statement may run as one that runs nothing from now on: what was
  // found not to run so is looked at again.
  ++runCache.neverEpoch;
  neverPureAt_ = TNeverPureAt();
}

// The case lines planned after the statement (or after the last one kept)
// in its generation, in order, with the line ends between them. A place
// not read yet in this generation ends the search for now.
void TfrmPino::ExtendSwitchCases(const ProgText& text, TSwitchRead& sw) {
  const uint64_t generation = sw.generation;
  size_t at = sw.cases.empty() ? sw.end : sw.cases.back().end;
  uint64_t marks = 0;
  int line = 0;
  for (;;) {
    if (at >= text->size()) break;
    const TStatementPlan* plan = runCache.FindStatement(text, at, generation);
    if (!plan) return;
    if (plan->kind == TStatementPlan::kLineEnd) {
      if (plan->end <= at) return;
      if (plan->lineMark) {
        ++marks;
        line = plan->line;
      }
      at = plan->end;
      continue;
    }
    if (plan->kind != TStatementPlan::kCase) break;
    if (sw.cases.size() >= kMaxSwitchCases) return;
    const TBlockRead* read = runCache.blocks.Find(text, plan->end);
    if (!read) return;
    TSwitchCase& c = sw.cases.emplace_back();
    c.start = at;
    c.marksBefore = marks;
    c.lineBefore = line;
    c.choice = plan->target;
    if (c.choice == "その他") {
      c.kind = TSwitchCase::kOther;
    } else if (EndsWithChar(c.choice, "以上")) {
      c.kind = TSwitchCase::kAtLeast;
      c.valueText = c.choice.substr(0, c.choice.size() - 4);
    } else if (EndsWithChar(c.choice, "以下")) {
      c.kind = TSwitchCase::kAtMost;
      c.valueText = c.choice.substr(0, c.choice.size() - 4);
    } else {
      c.kind = TSwitchCase::kEqual;
      c.valueText = c.choice;
    }
    c.firstOffset = read->firstOffset;
    c.end = read->end;
    c.blockText = read->blockText;
    c.marks = read->marks;
    c.line = read->line;
    at = c.end;
    marks = 0;
    line = 0;
  }
  // What follows the last case line is something else: the construct is
  // known to its end.
  sw.endAll = sw.cases.empty() ? sw.end : sw.cases.back().end;
  sw.marksAll = sw.lineMark ? 1 : 0;
  sw.lineAll = sw.line;
  for (const TSwitchCase& c : sw.cases) {
    sw.marksAll += c.marksBefore + c.marks;
    if (c.marksBefore) sw.lineAll = c.lineBefore;
    if (c.marks) sw.lineAll = c.line;
  }
  sw.complete = true;
}

// The choice's pre-read form for the generation (its value, when it reads
// no word): false when the choice must be read as EvalArgText reads it.
bool TfrmPino::PrepareSwitchCase(TSwitchCase& c, uint64_t generation) {
  if (c.planGeneration == generation) return c.kept;
  c.planGeneration = generation;
  c.kept = false;
  c.fixedKnown = false;
  c.fixedNumberFails = false;
  const std::string& t = c.valueText;
  if (t.empty() || t.size() > TRunCache::kMaxExpressionText) return false;
  if (t[0] == '`') {
    // EvalArgText reads a raw literal afresh each time; one literal alone
    // reads no word and runs nothing.
    if (!IsSingleRawLiteral(t)) return false;
    c.fixedValue = EvalArgTextRead(t);
    c.fixedTag = lastTag;
    c.fixedKnown = true;
  } else {
    c.plan = TExprPlan();
    PlanExpression(t, c.plan);
    c.plan.generation = generation;
    if (!c.plan.usable) return false;
    if (c.plan.fixed) {
      if (!RunExpressionPlan(c.plan, c.fixedValue)) return false;
      c.fixedTag = lastTag;
      c.fixedKnown = true;
    }
  }
  if (c.fixedKnown && c.kind != TSwitchCase::kEqual) c.fixedNumberFails = !NumberOf(c.fixedValue, c.fixedNumber);
  c.fixedIsWhole = c.fixedKnown && IsCanonicalInteger(c.fixedValue);
  if (c.fixedIsWhole) {
    c.fixedWhole = 0;
    const bool negative = c.fixedValue[0] == '-';
    for (size_t i = negative ? 1 : 0; i < c.fixedValue.size(); ++i) c.fixedWhole = c.fixedWhole * 10 + (c.fixedValue[i] - '0');
    if (negative) c.fixedWhole = -c.fixedWhole;
  }
  c.kept = true;
  return true;
}

// A prepared case's choice: its written value, or what its pre-read form
// gives (in `scratch`), with the tag reading it leaves; null when the form
// cannot give it.
const std::string* TfrmPino::SwitchChoice(const TSwitchCase& c, std::string& scratch) {
  if (c.fixedKnown) {
    SetTag(lastTag, c.fixedTag);
    return &c.fixedValue;
  }
  return RunExpressionPlan(c.plan, scratch) ? &scratch : nullptr;
}

// The switch value as the statement works it out, from its pre-read form
// without running anything: a whole number (`isWhole`, its text not
// written yet), else its text in sw.valueTextNow. False when that cannot
// give it.
bool TfrmPino::PureSwitchValue(TSwitchRead& sw, const TKnownWhole* known, bool& isWhole, int64_t& whole) {
  const uint64_t generation = base.words.Generation();
  if (sw.valueGeneration != generation) {
    sw.valueGeneration = generation;
    sw.value = TExprPlan();
    const std::string& t = sw.bracket ? sw.inner : sw.text;
    if (!t.empty() && t.size() <= TRunCache::kMaxExpressionText && t[0] != '`') {
      PlanExpression(t, sw.value);
      sw.value.generation = generation;
    }
    if (!sw.value.usable) sw.neverPure = true;
  }
  if (!sw.value.usable) return false;
  isWhole = false;
  if (sw.value.numeric && RunWholePlan(sw.value, known, whole)) {
    isWhole = true;
    SetTag(lastTag, 'e');
    return true;
  }
  if (!RunExpressionPlan(sw.value, sw.valueTextNow)) return false;
  if (!sw.bracket) return true;
  // As the bracket hands it on: a number as its text, which the command
  // reads back as itself when written as a whole number (any other number
  // is left to the statement); a text as a raw literal, read back as the
  // text.
  if (lastTag == "e") return IsCanonicalInteger(sw.valueTextNow);
  SetTag(lastTag, 's');
  return true;
}

// The case block's statement when it is one planned assignment filling the
// block, for the generation (null: it is not, or has not been run yet).
TStatementPlan* TfrmPino::SwitchBody(TSwitchRead&, TSwitchCase& c, uint64_t generation) {
  if (c.bodyGeneration == generation) return c.bodyPlanned ? &c.body : nullptr;
  const TStatementPlan* plan = runCache.FindStatement(c.blockText, 0, generation);
  if (!plan) return nullptr;
  c.bodyGeneration = generation;
  c.bodyPlanned = plan->kind == TStatementPlan::kAssign && plan->end == c.blockText->size();
  if (c.bodyPlanned) c.body = *plan;
  return c.bodyPlanned ? &c.body : nullptr;
}

THashNode* TfrmPino::RunPureSwitch(const TStatementPlan& plan, TKnownWhole* known) {
  TSwitchRead* const sw = plan.switchRead.get();
  if (!sw || !sw->complete || sw->neverPure || !base.args.Empty()) return nullptr;
  const uint64_t generation = base.words.Generation();
  if (sw->generation != generation || !SwitchRunsHere(*sw)) return nullptr;
  bool isWhole = false;
  int64_t whole = 0;
  if (!PureSwitchValue(*sw, known, isWhole, whole)) return nullptr;
  // The value's text, written only when a text is compared or kept.
  std::string& value = sw->valueTextNow;
  bool textWritten = !isWhole;
  auto valueText = [&]() -> const std::string& {
    if (!textWritten) {
      FormatIntegerTo(value, whole);
      textWritten = true;
    }
    return value;
  };
  // The value as a number, read once (only a comparison of numbers asks).
  double number = 0;
  bool numberRead = false;
  auto valueNumber = [&]() {
    if (!numberRead) {
      constexpr int64_t kExact = int64_t{1} << 53;
      if (isWhole && whole < kExact && whole > -kExact)
        number = static_cast<double>(whole);
      else if (!NumberOf(valueText(), number))
        return false;
      numberRead = true;
    }
    return true;
  };
  TSwitchCase* taken = nullptr;
  std::string scratch;
  for (TSwitchCase& c : sw->cases) {
    if (c.kind == TSwitchCase::kOther) {
      taken = &c;
      break;
    }
    if (!(c.planGeneration == generation ? c.kept : PrepareSwitchCase(c, generation))) {
      sw->neverPure = true;
      return nullptr;
    }
    const std::string* choice = SwitchChoice(c, scratch);
    if (!choice) return nullptr;
    bool match = false;
    if (c.kind == TSwitchCase::kEqual) {
      // A whole number's text equals a choice only written the same way.
      if (isWhole && c.fixedKnown)
        match = c.fixedIsWhole && c.fixedWhole == whole;
      else
        match = *choice == valueText();
    } else {
      double bound = c.fixedNumber;
      if (c.fixedKnown ? c.fixedNumberFails : !NumberOf(*choice, bound)) return nullptr;
      if (!valueNumber()) return nullptr;
      match = c.kind == TSwitchCase::kAtLeast ? number >= bound : number <= bound;
    }
    if (match) {
      taken = &c;
      break;
    }
  }
  // A statement that writes nothing names the word of its value.
  THashNode* written = &sw->scratch;
  if (taken && taken->blockText && !taken->blockText->empty()) {
    TStatementPlan* body = taken->bodyGeneration == generation ? (taken->bodyPlanned ? &taken->body : nullptr)
                                                                : SwitchBody(*sw, *taken, generation);
    if (!body || !AssignPlanned(*body, known)) return nullptr;
    written = body->node.get();
  }
  if (!taken)
    base.switchValue = valueText();
  else if (base.switchValue != kNoSwitchValue)
    base.switchValue = kNoSwitchValue;
  base.omittedArgument = false;
  if (currentCommand != sw->node) currentCommand = sw->node;
  return written;
}

bool TfrmPino::RunPlannedSwitch(ProgPos& pc, TStatementPlan& plan) {
  // Held: the value may run code that plans other statements into the
  // slot of this plan.
  const std::shared_ptr<TSwitchRead> held = plan.switchRead;
  TSwitchRead& sw = *held;
  if (&pc != &base.pc || sw.generation != base.words.Generation() || !SwitchRunsHere(sw)) return false;
  if (!sw.complete && !sw.busy) ExtendSwitchCases(pc.text, sw);
  // The whole construct at once when it runs nothing.
  if (sw.complete && !sw.neverPure && RunPureSwitch(plan, nullptr)) {
    pushRun_.active = false;
    PassLineEnds(pc, sw.endAll, sw.marksAll, sw.lineAll);
    return true;
  }
  struct Busy {
    TSwitchRead& sw;
    ~Busy() { --sw.busy; }
  } busy{sw};
  ++sw.busy;
  const std::string* const text = pc.text.get();
  if (sw.bracket) {
    // The bracket worked out as reading it does (RunBracketPush).
    pushRun_.active = false;
    pc.offset = sw.parenEnd;
    std::string item = ValueAsArgText(EvalArgTextAt(sw.inner, pc.text, sw.innerAt), lastTag);
    if (pc.text.get() != text || base.words.Generation() != sw.generation || !base.args.Empty()) {
      // The bracket ran code that changed what reading finds here: the
      // statement is read on from its command word as usual.
      item += sw.particle;
      pc.offset = sw.itemEnd;
      base.args.Push(std::move(item));
      return true;
    }
    // The command with its one text, as matching and its handler take it.
    pc.offset = sw.callAt;
    base.omittedArgument = false;
    if (currentCommand != sw.node) currentCommand = sw.node;
    try {
      if (IsCanonicalInteger(item)) {
        base.switchValue = item;
        SetTag(lastTag, 'e');
      } else {
        base.switchValue = EvalArgText(item);
      }
    } catch (...) {
      if (pc.text.get() == text && pc.offset == sw.callAt) PassLineEnds(pc, sw.end, sw.lineMark ? 1 : 0, sw.line);
      RethrowAsCommandError(*sw.node);
    }
    PassLineEnds(pc, sw.end, sw.lineMark ? 1 : 0, sw.line);
  } else {
    if (!plan.command || !RunCommandPlan(pc, plan)) return false;
    if (pc.text.get() != text || base.words.Generation() != sw.generation) return true;
  }
  RunSwitchCases(pc, sw);
  return true;
}

// The case lines after the statement, from the program counter (at the
// statement's end, or past the line ends before the first case line), as
// the run loop would run them: false choices step over their blocks, the
// block of the case taken runs here when it is statements that run
// nothing, else it is entered with its record. A case line that cannot be
// run from what is kept is left to the run loop, the program counter at
// its start.
void TfrmPino::RunSwitchCases(ProgPos& pc, TSwitchRead& sw) {
  bool lineEndsPassed = false;
  if (pc.offset != sw.end) {
    if (sw.cases.empty() || pc.offset != sw.cases[0].start) return;
    lineEndsPassed = true;
  }
  if (base.lineStopFlag || base.quitRequested || !base.args.Empty()) return;
  const uint64_t generation = sw.generation;
  std::string scratch;
  for (size_t i = 0; i < sw.cases.size(); ++i) {
    TSwitchCase& c = sw.cases[i];
    if (i > 0 || !lineEndsPassed) PassLineEnds(pc, c.start, c.marksBefore, c.lineBefore);
    if (base.switchValue == kNoSwitchValue) {
      PassLineEnds(pc, c.end, c.marks, c.line);
      continue;
    }
    bool match = true;
    if (c.kind != TSwitchCase::kOther) {
      if (!PrepareSwitchCase(c, generation)) return;
      const std::string* choice = SwitchChoice(c, scratch);
      if (!choice) return;
      // The block is cut before the choice is compared: a failure names
      // the line after it, and the case line is the step that failed.
      PassLineEnds(pc, c.end, c.marks, c.line);
      try {
        if (c.kind == TSwitchCase::kEqual) {
          match = *choice == base.switchValue;
        } else {
          const double bound = c.fixedKnown && !c.fixedNumberFails ? c.fixedNumber : StrToNumber(*choice);
          const double number = StrToNumber(base.switchValue);
          match = c.kind == TSwitchCase::kAtLeast ? number >= bound : number <= bound;
        }
      } catch (...) {
        if (stepStart_) *stepStart_ = ProgPos(pc.text, c.start);
        throw;
      }
    } else {
      PassLineEnds(pc, c.end, c.marks, c.line);
    }
    if (!match) continue;
    base.switchValue = kNoSwitchValue;
    if (!c.blockText || c.blockText->empty()) continue;
    // A block of statements that run nothing runs here, without a record;
    // the rest of a block that does not is entered where they stopped.
    size_t resume = 0;
    if (base.runControl.Count() < kMaxRecords) {
      if (TStatementPlan* body = SwitchBody(sw, c, generation); body && AssignPlanned(*body)) continue;
      ProgPos inner(c.blockText, 0);
      if (RunPureStatement(inner) && inner.AtEnd()) continue;
      resume = inner.offset;
    }
    TRunControl& record = base.runControl.Frame().emplace_back();
    record.kind = kRcCase;
    record.fileNumber = base.runControl.FileNumber(base.fileName);
    record.first = ProgPos(pc.text, c.firstOffset);
    record.blockText = c.blockText;
    record.second = pc;
    pc.text = c.blockText;
    pc.offset = resume;
    return;
  }
}

}  // namespace pino
