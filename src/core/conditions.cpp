// もし and the branch reader shared with the "?" statement.
#include <cmath>

#include "core/errors.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

constexpr int kMaxSubConditions = 64;

bool IsPieceSeparator(char c) { return c == ' ' || c == ',' || static_cast<unsigned char>(c) == 0xA4; }

bool EndsWithWhole(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size() || text.substr(text.size() - tail.size()) != tail) return false;
  size_t pos = 0;
  while (pos < text.size() - tail.size()) pos += CharLen(text, pos);
  return pos == text.size() - tail.size();
}

// A が B comparison: B ending in 以上, 以下 or と等しい picks the operator.
std::string Comparison(const std::string& a, const std::string& b) {
  if (EndsWithWhole(b, "以上")) return a + ">=" + b.substr(0, b.size() - 4);
  if (EndsWithWhole(b, "以下")) return a + "<=" + b.substr(0, b.size() - 4);
  if (EndsWithWhole(b, "と等しい")) return a + "=" + b.substr(0, b.size() - 8);
  return a + "=" + b;
}

// The offset of a particle が inside a piece, or npos: outside literals and
// brackets, after something, and followed by something that is not
// hiragana (a が between hiragana belongs to a word, as in ながさ).
size_t InnerGa(std::string_view p) {
  size_t pos = 0;
  int depth = 0;
  while (pos < p.size()) {
    const char c = p[pos];
    if (c == '"' || c == '`') {
      const size_t close = p.find(c, pos + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      pos = close + 1;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (depth == 0 && pos > 0 && p.substr(pos).starts_with("が") && pos + 2 < p.size()) {
      const auto next = static_cast<unsigned char>(p[pos + 2]);
      const bool hiragana = next == 0x82 && pos + 3 < p.size() &&
                            static_cast<unsigned char>(p[pos + 3]) >= 0x9F && static_cast<unsigned char>(p[pos + 3]) <= 0xF1;
      if (!hiragana) return pos;
    }
    pos += CharLen(p, pos);
  }
  return std::string_view::npos;
}

bool StartsWithEndWord(const ProgPos& pc) {
  return pc.StartsWith("ならば") || pc.StartsWith("なら") || pc.StartsWith("違") || pc.StartsWith("でなければ");
}

}  // namespace

// Blanks, and line breaks with their line marks, so that a clause may stand on
// the next line.
void TfrmPino::SkipBlanksAndLines(ProgPos& pc) {
  SkipBlanks(pc);
  while (pc.Char() == '\r' || pc.Char() == '\n') {
    ReadLineMark(pc.View(), pc.offset);
    SkipBlanks(pc);
  }
}

int TfrmPino::ReadClauseBlock(TRunControl& record, ProgPos& pc) {
  SkipBlanks(pc);
  ReadArgumentText(record, pc);
  // Reading on to the end of the statement may pass line marks; the clause
  // runs on the line it was written on.
  const int line = base.currentLine;
  SkipBlanks(pc);
  if (pc.Char() == ';') {
    pc.Advance();
    SkipBlanks(pc);
  }
  SkipBlanksAndLines(pc);
  return line;
}

// The condition text of もし, up to its end word (the program counter is left
// on it).
std::string TfrmPino::ScanConditionEnd(ProgPos& pc) {
  SkipBlanks(pc);
  std::string condition;
  const std::string_view text = pc.View();
  for (;;) {
    if (StartsWithEndWord(pc)) return condition;
    const char c = pc.Char();
    if (c == '\0') throw EPino(FormatErrorMsg(base, "条件分岐の終端文字を認識できませんでした。"));
    if (c == '\r' || c == '\n') {
      ReadLineMark(text, pc.offset);
      SkipBlanks(pc);
      if (!StartsWithEndWord(pc)) throw EPino(FormatErrorMsg(base, "条件分岐の終端文字を認識できませんでした。"));
      return condition;
    }
    if (c == '"' || c == '`' || IsHereTextStart(text, pc.offset)) {
      condition += GuardedReadQuoted(base, text, pc.offset);
      continue;
    }
    size_t len = CharLen(text, pc.offset);
    condition.append(text.substr(pc.offset, len));
    pc.Advance(len);
  }
}

// Rewrites the Japanese condition words into operators: Aが、10以上 → A>=10,
// かつ → &&, または → ||.
std::string TfrmPino::TranslateConditionWords(std::string_view condition) {
  std::vector<std::string> pieces;
  size_t pos = 0;
  while (pos < condition.size()) {
    while (pos < condition.size() && (IsPieceSeparator(condition[pos]) || condition[pos] == '\t')) ++pos;
    if (pos >= condition.size()) break;
    std::string piece;
    bool afterGroup = false;  // the piece so far ends in a literal or a bracket
    while (pos < condition.size() && !IsPieceSeparator(condition[pos])) {
      // かつ and または join conditions even without a comma before them when
      // what precedes is plainly a whole term: (A>1)かつ(B<2), Aが1以上または….
      // After a bare word they may be part of its name, so they stay there.
      if ((afterGroup || EndsWithWhole(piece, "以上") || EndsWithWhole(piece, "以下") ||
           EndsWithWhole(piece, "と等しい")) &&
          (condition.substr(pos).starts_with("かつ") || condition.substr(pos).starts_with("または")))
        break;
      afterGroup = true;
      const char c = condition[pos];
      if (c == '"' || c == '`' || IsHereTextStart(condition, pos)) {
        // A literal is taken whole and the piece goes on after it, so that
        // 「x」が「y」 and A=「1」以上 read as one piece each.
        try {
          piece += ReadQuotedLiteral(condition, pos);
        } catch (const std::exception& e) {
          throw EPino(FormatErrorMsg(base, "条件分岐で文字列の取得に失敗。%s", std::string(e.what())));
        }
        continue;
      }
      if (c == '(') {
        try {
          piece += "(" + ReadBracketedText(condition, pos) + ")";
        } catch (const std::exception& e) {
          throw EPino(FormatErrorMsg(base, "条件分岐で括弧の取得に失敗。%s", std::string(e.what())));
        }
        continue;
      }
      size_t len = CharLen(condition, pos);
      piece.append(condition.substr(pos, len));
      pos += len;
      afterGroup = false;
    }
    while (!piece.empty() && (IsPieceSeparator(piece.back()) || piece.back() == '\t')) piece.pop_back();
    pieces.push_back(std::move(piece));
  }

  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string_view p = pieces[i];
    // The rest of a piece after かつ or または is a condition of its own:
    // かつBが2 compares as well as かつ、Bが、2 does.
    if (p.starts_with("かつ")) {
      out += " && ";
      p.remove_prefix(4);
    } else if (p.starts_with("または")) {
      out += " || ";
      p.remove_prefix(6);
    }
    if (p.empty()) continue;
    if (EndsWithWhole(p, "が")) {
      std::string a(p.substr(0, p.size() - 2));
      if (i + 1 >= pieces.size()) {
        out += a;
        continue;
      }
      out += Comparison(a, pieces[++i]);
    } else if (const size_t ga = InnerGa(p); ga != std::string::npos) {
      // Written without a comma: Aが「はい」, ABS(X)が4, Aが10以上.
      out += Comparison(std::string(p.substr(0, ga)), std::string(p.substr(ga + 2)));
    } else {
      out += p;
    }
  }
  return out;
}

// Truth of a condition value: a text is true when not empty, a number when
// its integer part is not 0.
bool TfrmPino::ConditionTruth(const std::string& value) {
  if (lastTag == "s") return !value.empty();
  double n = StrToNumber(value);
  return std::isfinite(n) && std::trunc(n) != 0;
}

namespace {

// Reads a もし statement from the position after もし to the end of its
// last clause; pc is left there.
void ReadIfStatement(TfrmPino& frm, ProgPos& pc, TIfRead& read) {
  for (;;) {
    if (static_cast<int>(read.branches.size()) >= kMaxSubConditions) throw std::runtime_error("もしの条件が長すぎます。");
    TIfBranchRead sub;
    sub.value.generation = ~uint64_t{0};
    sub.condition = frm.TranslateConditionWords(frm.ScanConditionEnd(pc));
    TRunControl block;
    auto keep = [&](TClauseRead& clause, int line) {
      clause.firstOffset = block.first.offset;
      clause.blockText = std::move(block.blockText);
      clause.line = line;
    };
    if (pc.StartsWith("ならば") || pc.StartsWith("なら")) {
      pc.Advance(pc.StartsWith("ならば") ? 6 : 4);
      keep(sub.then, frm.ReadClauseBlock(block, pc));
      sub.hasThen = true;
    } else if (pc.StartsWith("でなければ")) {
      pc.Advance(10);
      keep(sub.then, frm.ReadClauseBlock(block, pc));
      sub.hasThen = true;
      sub.negated = true;
    }
    bool chained = false;
    if (pc.StartsWith("違") || pc.StartsWith("でなければ")) {
      if (pc.StartsWith("でなければ")) {
        pc.Advance(10);
      } else {
        const size_t at = pc.offset;
        frm.ReadScriptWord(pc.View(), pc.offset);
        read.elseWords.emplace_back(at, pc.offset - at);
      }
      while (pc.Char() == '\t' || pc.Char() == ' ' || pc.Char() == ',' || pc.Char() == '\r' || pc.Char() == '\n') {
        if (pc.Char() == '\r' || pc.Char() == '\n')
          frm.ReadLineMark(pc.View(), pc.offset);
        else
          pc.Advance();
      }
      if (pc.StartsWith("もし")) {
        pc.Advance(4);
        SkipBlanks(pc);
        chained = true;
      } else {
        keep(sub.otherwise, frm.ReadClauseBlock(block, pc));
        sub.hasElse = true;
      }
    }
    read.branches.push_back(std::move(sub));
    if (!chained) break;
  }
}

// True when the words 違う/違えば still end where they ended when the
// statement was read (a word added since may make the reader take more).
[[gnu::noinline]] bool ElseWordsRead(TfrmPino& frm, const ProgPos& pc, TIfRead& read) {
  const uint64_t generation = frm.base.words.Generation();
  for (const auto& [at, length] : read.elseWords) {
    size_t p = at;
    frm.ReadScriptWord(pc.View(), p);
    if (p - at != length) return false;
  }
  read.checkedGeneration = generation;
  return true;
}

inline bool ElseWordsHold(TfrmPino& frm, const ProgPos& pc, TIfRead& read) {
  return read.checkedGeneration == frm.base.words.Generation() || ElseWordsRead(frm, pc, read);
}

// The truth of a pre-read condition worked out without running anything
// (as IfConditionTruth works it out); false when the condition must be
// read by the calculator.
// Without `reread`, a condition not yet read in this generation is left to
// the statement run as usual.
[[gnu::always_inline]] inline bool PureConditionTruth(TfrmPino& frm, TIfRead& read, TIfBranchRead& branch,
                                                      const TKnownWhole* known, bool reread, bool& truth) {
  const uint64_t generation = frm.base.words.Generation();
  TExprPlan& plan = branch.value;
  if (plan.generation != generation) {
    if (!reread) return false;
    frm.PlanCondition(branch.condition, plan);
    plan.generation = generation;
  }
  if (!plan.usable) return false;
  if (int64_t whole; frm.RunWholePlan(plan, known, whole)) {
    truth = whole != 0;
    return true;
  }
  THashNode& value = read.value;
  if (!frm.RunConditionPlan(plan, value)) return false;
  int64_t whole;
  if (value.HoldsWholeOnly() && frm.lastTag == "e" && value.Whole(whole))
    truth = whole != 0;
  else
    truth = frm.ConditionTruth(value.Text());
  return true;
}

// The clause's one planned assignment of this generation, or null.
[[gnu::noinline]] TStatementPlan* FindPlannedClause(TfrmPino& frm, TClauseRead& clause, uint64_t generation) {
  const TStatementPlan* plan = frm.runCache.FindStatement(clause.blockText, 0, generation);
  clause.planned = plan && plan->kind == TStatementPlan::kAssign && plan->end == clause.blockText->size();
  if (clause.planned) clause.assign = *plan;
  return clause.planned ? &clause.assign : nullptr;
}

inline TStatementPlan* PlannedClause(TfrmPino& frm, TClauseRead& clause, uint64_t generation) {
  if (clause.planned && clause.assign.generation == generation) return &clause.assign;
  return FindPlannedClause(frm, clause, generation);
}

// The clause a もし statement takes (null: none), its conditions' truth
// given one by one by `truth`; false when `truth` cannot give one.
template <class Truth>
[[gnu::always_inline]] inline bool TakenClause(TIfRead& read, Truth&& truth, TClauseRead*& taken) {
  taken = nullptr;
  const size_t count = read.branches.size();
  for (size_t i = 0; i < count; ++i) {
    TIfBranchRead& sub = read.branches[i];
    bool value = false;
    if (!truth(sub, value)) return false;
    if (value != sub.negated) {
      if (sub.hasThen) taken = &sub.then;
      return true;
    }
    if (i + 1 == count && sub.hasElse) taken = &sub.otherwise;
  }
  return true;
}

}  // namespace

// The truth of a もし condition: the pre-read form where it gives what the
// calculator gives (one term, then operators), else the calculator.
// `beforeCode` runs before anything that may run code.
template <class BeforeCode>
static bool IfConditionTruth(TfrmPino& frm, TIfRead& read, TIfBranchRead& branch, BeforeCode&& beforeCode) {
  if (bool truth; frm.runCache.enabled && PureConditionTruth(frm, read, branch, nullptr, true, truth)) return truth;
  beforeCode();
  if (frm.runCache.enabled && branch.value.calls && branch.value.generation == frm.base.words.Generation()) {
    // Call terms: run from their kept form (the plan holds it while the
    // calls run and may read this statement again into its place).
    THashNode value;
    if (frm.RunConditionCalls(branch.value, value)) {
      int64_t whole;
      if (value.HoldsWholeOnly() && frm.lastTag == "e" && value.Whole(whole)) return whole != 0;
      return frm.ConditionTruth(value.Text());
    }
  }
  return frm.ConditionTruth(frm.Calculate(branch.condition));
}

namespace {

// A clause taken that is one planned assignment whose value may run code
// (a call): entered as the run loop enters a clause (its record made, the
// program counter in its text), then run at once by the caller instead of
// being found again by the run loop. `hold` keeps the statement as read
// (the plan lives in it) while the value runs code that may read other
// statements into its place.
struct TClauseInPlace {
  TStatementPlan* assign = nullptr;
  std::shared_ptr<TIfRead> hold;
  const ProgText* blockText = nullptr;  // the clause's, held with the statement
  size_t depth = 0;  // the frame's size with the clause's record in it
};

}  // namespace

// The もし statement from its condition on (the program counter stands
// there). `kept`, when given, is where a statement plan keeps what was read
// at this position, so that it is not looked for among the positions read.
// With `inPlace`, a taken clause that is one planned assignment running
// code is left to the caller to run (TClauseInPlace).
static void RunIf(TfrmPino& frm, std::shared_ptr<TIfRead>* kept, TClauseInPlace* inPlace = nullptr) {
  TPinoBase& base = frm.base;
  ProgPos& pc = base.pc;
  // What was read is held by the plan or the position slots until code
  // runs; code may read other statements into those places, so it is held
  // here from then on.
  const std::shared_ptr<TIfRead>* owner = nullptr;
  std::shared_ptr<TIfRead> held;
  if (frm.runCache.enabled) {
    if (kept && *kept)
      owner = kept;
    else
      owner = frm.runCache.ifs.Find(pc);
  }
  TIfRead* read = owner ? owner->get() : nullptr;
  if (read && ElseWordsHold(frm, pc, *read)) {
    pc.offset = read->end;
    if (read->marks) {
      frm.runCache.lineMarks += read->marks;
      base.currentLine = read->line;
    }
  } else {
    const ProgText text = pc.text;
    const size_t offset = pc.offset;
    const uint64_t marks = frm.runCache.lineMarks;
    held = std::make_shared<TIfRead>();
    owner = &held;
    read = held.get();
    ReadIfStatement(frm, pc, *read);
    if (frm.runCache.enabled && text && pc.text == text) {
      read->end = pc.offset;
      read->marks = frm.runCache.lineMarks - marks;
      read->line = base.currentLine;
      read->checkedGeneration = base.words.Generation();
      frm.runCache.ifs.Put(text, offset) = held;
    }
  }
  // Nothing has run yet, so the plan that asked is still in its slot.
  if (kept && frm.runCache.enabled && owner != kept) *kept = *owner;
  auto hold = [&] {
    if (!held) held = *owner;
  };

  TClauseRead* taken = nullptr;
  TakenClause(
      *read,
      [&](TIfBranchRead& sub, bool& truth) {
        truth = IfConditionTruth(frm, *read, sub, hold);
        base.conditionTruth = truth ? 1 : 0;
        return true;
      },
      taken);
  base.conditionTruth = -1;
  if (!taken) return;
  // A clause that is one assignment running nothing is run here, as the
  // run loop would run it, without a record for it: its end goes on after
  // the もし statement. Whatever follows in the clause runs as usual.
  // A clause that is one planned assignment keeps a copy of the plan, of
  // the same reading as the one found there; when it does not run in
  // place, the clause runs as usual (one whose value runs code, entered
  // with its record and then run by the caller when it asks to).
  // The clause runs on its own line, which reading the whole statement
  // passed: its errors name that line, and what follows it the line after.
  const int lineAfter = base.currentLine;
  size_t resume = 0;  // where the clause goes on, once run in part here
  TStatementPlan* runHere = nullptr;
  if (frm.runCache.enabled && !base.quitRequested && base.runControl.Count() < TfrmPino::kMaxRecords &&
      base.args.Empty()) {
    if (TStatementPlan* assign = PlannedClause(frm, *taken, base.words.Generation())) {
      // Such an assignment neither fails nor looks at the line it is on.
      if (frm.AssignPlanned(*assign)) return;
      if (taken->line) base.currentLine = taken->line;
      if (inPlace) runHere = assign;
    } else {
      if (taken->line) base.currentLine = taken->line;
      struct LineBack {
        TPinoBase& base;
        int line;
        bool armed = true;
        ~LineBack() {
          if (armed) base.currentLine = line;
        }
      } lineBack{base, lineAfter};
      ProgPos inner(taken->blockText, 0);
      if (frm.RunPureStatement(inner) && inner.AtEnd()) return;
      lineBack.armed = false;  // the clause's record gives it back at its end
      resume = inner.offset;
    }
  } else if (taken->line) {
    base.currentLine = taken->line;
  }
  // Made where it stays. A clause's record gives back only its position
  // (the file name is a call's), so the name is not copied for every
  // clause; nothing goes back to the clause's start in the enclosing
  // text, so only its offset is kept, not the text.
  TRunControl& record = base.runControl.Frame().emplace_back();
  record.kind = kRcThen;
  record.lineAfter = lineAfter;
  record.first.offset = taken->firstOffset;
  record.blockText = taken->blockText;
  if (runHere) {
    // The run loop would find the assignment at the clause's start and run
    // it from its end (the program counter there while its value runs).
    inPlace->assign = runHere;
    inPlace->hold = *owner;
    inPlace->blockText = &taken->blockText;
    inPlace->depth = base.runControl.Frame().size();
    resume = runHere->end;
  }
  record.second = std::move(pc);
  pc.text = taken->blockText;
  pc.offset = resume;
}

void CmdIf(TfrmPino& frm) { RunIf(frm, nullptr); }

bool TfrmPino::IfWordIsBuiltin() const {
  const PHashNode& node = base.ifWord;
  return node && handlers.Get(node->id) == &CmdIf;
}

// Whether a もし may run as RunPureIf runs it (no clause record, no return
// to the run loop) here and now.
bool TfrmPino::PureIfsAllowed() {
  const PHashNode& node = base.ifWord;
  return runCache.enabled && !base.lineStopFlag && !base.quitRequested && base.runControl.Count() < kMaxRecords &&
         node && handlers.Get(node->id) == &CmdIf;
}

// What RunPlannedIf does for a もし whose conditions are pre-read and whose
// clause taken is one planned assignment running nothing: no clause record,
// no return to the run loop. The clause's own line does not show, as
// nothing in it can fail or look at it.
THashNode* TfrmPino::RunPureIf(const TStatementPlan& plan, TKnownWhole* known, bool allowed) {
  TIfRead* read = plan.ifRead.get();
  if (!read || !base.args.Empty() || !(allowed || PureIfsAllowed())) return nullptr;
  // Reading is left to the statement run as usual: where the words 違う and
  // 違えば end is checked there once a generation, as is every condition.
  if (read->checkedGeneration != base.words.Generation()) return nullptr;
  const PHashNode& node = base.ifWord;
  TClauseRead* taken = nullptr;
  if (!TakenClause(
          *read,
          [&](TIfBranchRead& sub, bool& truth) { return PureConditionTruth(*this, *read, sub, known, false, truth); },
          taken))
    return nullptr;
  // A statement that writes nothing names the word its conditions use.
  THashNode* written = &read->value;
  if (taken) {
    TStatementPlan* assign = PlannedClause(*this, *taken, base.words.Generation());
    if (assign) {
      if (!AssignPlanned(*assign, known)) return nullptr;
      written = assign->node.get();
    } else {
      written = pureClauseEntry_ ? RunPureClause(*read, *taken, known) : nullptr;
      if (!written) return nullptr;
    }
  }
  base.omittedArgument = false;
  if (currentCommand != node) currentCommand = node;
  base.conditionTruth = -1;
  return written;
}

// The もし command for a statement planned as the word もし alone: what
// calling it through the word does (CallPendingCommand, CallBuiltinCommand),
// the word not read and not looked up. False (nothing done) when もし's
// handler is another.
bool TfrmPino::RunPlannedIf(TStatementPlan& plan) {
  const PHashNode& node = base.ifWord;
  if (!node || handlers.Get(node->id) != &CmdIf) return false;
  base.pc.offset = plan.end;
  // Matching an empty pattern with nothing on the stack only says that no
  // argument was left out.
  base.omittedArgument = false;
  TClauseInPlace clause;
  try {
    if (currentCommand != node) currentCommand = node;
    RunIf(*this, &plan.ifRead, &clause);
  } catch (...) {
    RethrowAsCommandError(*node);
  }
  if (!base.args.Empty()) {
    throw EPino(FormatErrorMsg(base, "\"%s\"命令の引数に誤りがあります。引数が多いです。\"%s\"", node->name,
                               base.args.GetText()));
  }
  if (!clause.assign) return true;
  // The clause's assignment, run as the run loop's next step would run it,
  // and its record ended as the block end would end it. The clause runs
  // under its record, so whatever its value runs finds the records as it
  // would; only the trip through the run loop is saved. What the loop
  // would see differently is the step the statement began at: when the
  // clause fails, or leaves the program counter or its record elsewhere,
  // that step is the clause's start, and the loop goes on from there as it
  // would have.
  ProgPos& pc = base.pc;
  const std::string* const text = pc.text.get();
  const size_t end = pc.offset;
  auto clauseIsTheStep = [&] {
    if (stepStart_) *stepStart_ = ProgPos(*clause.blockText, 0);
  };
  try {
    RunAssignPlan(*clause.assign);
  } catch (...) {
    clauseIsTheStep();
    throw;
  }
  std::vector<TRunControl>& frame = base.runControl.Frame();
  if (pc.text.get() == text && pc.offset == end && frame.size() == clause.depth) {
    TRunControl& record = frame.back();
    if (record.kind == kRcThen && record.blockText.get() == text) {
      if (record.lineAfter) base.currentLine = record.lineAfter;
      pc = std::move(record.second);
      frame.pop_back();
      return true;
    }
  }
  clauseIsTheStep();
  return true;
}

void TfrmPino::ParseIfBranches(ProgPos& pc, bool branchWordFollows) {
  SkipBlanksAndLines(pc);
  TRunControl thenBlock, elseBlock;
  bool hasThen = false, hasElse = false;
  if (!branchWordFollows) {
    ReadClauseBlock(thenBlock, pc);
    hasThen = true;
  } else if (pc.StartsWith("ならば") || pc.StartsWith("なら")) {
    pc.Advance(pc.StartsWith("ならば") ? 6 : 4);
    SkipBlanks(pc);
    ReadClauseBlock(thenBlock, pc);
    hasThen = true;
  }
  if (pc.StartsWith("違") || pc.StartsWith("でなければ")) {
    if (pc.StartsWith("でなければ"))
      pc.Advance(10);
    else
      ReadScriptWord(pc.View(), pc.offset);
    SkipBlanks(pc);
    if (pc.StartsWith("もし"))
      throw EPino(FormatErrorMsg(base, "もしを多重構造にするときは、()で範囲を括ってください。"));
    ReadClauseBlock(elseBlock, pc);
    hasElse = true;
  }
  TRunControl* taken = nullptr;
  if (base.conditionTruth == 1 && hasThen) {
    thenBlock.kind = kRcThen;
    taken = &thenBlock;
  } else if (base.conditionTruth == 0 && hasElse) {
    elseBlock.kind = kRcElse;
    taken = &elseBlock;
  }
  base.conditionTruth = -1;
  if (taken) {
    taken->second = pc;
    ProgPos start(taken->blockText, 0);
    base.runControl.Push(*taken);
    pc = start;
  }
}

}  // namespace pino
