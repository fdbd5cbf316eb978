// User words run on a frame of whole numbers (TFrameBody in run_cache.h):
// how a body's learned steps are made into one, and how a call runs on it.
#include <algorithm>
#include <cstring>

#include "core/builtin_words.h"
#include "core/calc_ops.h"
#include "core/machine_stack.h"
#include "core/pino.h"

namespace pino {

namespace {

using Op = TFrameOp;
constexpr uint32_t kAllSlots = ~0u;  // what a path that never ends assigns

}  // namespace

// Makes a body's learned steps into a frame body, with the bodies of the
// words it calls; nothing is kept unless all of them could be made.
struct FrameCompiler {
  FrameCompiler(TfrmPino& f, bool last) : frm(f), sore(f.Sore()), lastTries(last) {}

  TfrmPino& frm;
  const THashNode& sore;
  // Late tries make a clause never taken a step that ends the frame run.
  const bool lastTries;
  std::vector<std::unique_ptr<TFrameBody>> made;
  // A word called has no body learned in the generation of the call yet.
  bool waiting = false;
  // Calls whose callee was still being made: it must take no argument
  // beyond those the call gives.
  std::vector<std::pair<const TFrameBody*, size_t>> argumentChecks;

  static constexpr int kMaxCallees = 16;

  // A body's names as declared so far (slot = index + 1) and the slots set
  // on every path so far (a bit each; それ is bit 0).
  struct Scope {
    std::vector<std::string> names;
    uint32_t assigned = 0;
    uint32_t SlotOf(std::string_view name) const {
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<uint32_t>(i + 1);
      return 0;
    }
  };

  const TFrameBody* Make(const THashNode& node, uint64_t generation) {
    const TFrameBody* body = Body(node, generation, 0);
    if (!body || waiting) return nullptr;
    for (const auto& [callee, count] : argumentChecks)
      if (callee->arguments > count) return nullptr;
    if (frm.runCache.FrameBodiesFull(made.size())) return nullptr;
    for (std::unique_ptr<TFrameBody>& one : made) frm.runCache.KeepFrameBody(std::move(one));
    return body;
  }

  // The frame body of a word whose body begins in `generation`: the one
  // made already, or one made now from its learned steps.
  const TFrameBody* Body(const THashNode& node, uint64_t generation, int depth) {
    if (depth > kMaxCallees || node.kind != kWordLabel || !node.pos.text) return nullptr;
    if (const TFrameBody* kept = frm.runCache.FrameBody(node.pos.text.get(), node.pos.offset, generation)) return kept;
    for (const std::unique_ptr<TFrameBody>& body : made)
      if (body->text == node.pos.text && body->offset == node.pos.offset && body->generation == generation)
        return body.get();
    std::shared_ptr<TStraightRun>* slot = frm.runCache.straightRuns.Find(node.pos);
    if (!slot || !*slot || !(*slot)->learned || (*slot)->generation != generation) {
      // Not learned in that generation yet (the place learns one at a
      // time): tried again later.
      waiting = true;
      return nullptr;
    }
    made.push_back(std::make_unique<TFrameBody>());
    TFrameBody& body = *made.back();
    body.text = node.pos.text;
    body.offset = node.pos.offset;
    body.generation = generation;
    return Steps(**slot, body, depth) ? &body : nullptr;
  }

  // A step that does a built-in command's work itself, as the steps run it
  // in a body (no bare arguments).
  bool CommandHolds(const TStraightStep& step) const {
    return step.command && step.command->kind == kWordCommand && (!step.bare || step.eitherBareness);
  }

  bool Steps(const TStraightRun& run, TFrameBody& body, int depth) {
    const std::vector<TStraightStep>& steps = run.steps;
    if (steps.size() < 2 || steps.back().kind != TStraightStep::kReturn || !CommandHolds(steps.back()) ||
        !frm.handlers.Get(kReturnId))
      return false;
    Scope scope;
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
      const TStraightStep& step = steps[i];
      if (step.end != steps[i + 1].start) return false;
      const uint64_t generation = step.generation;
      switch (step.kind) {
        case TStraightStep::kDeclareLocal:
          if (!CommandHolds(step) || !Declare(scope, step.name)) return false;
          for (const TStraightStep::Next& next : step.next)
            if (!Declare(scope, next.name)) return false;
          break;
        case TStraightStep::kGetArgument:
          if (!CommandHolds(step) || !Take(scope, body, step.hint, step.index, generation)) return false;
          for (const TStraightStep::Next& next : step.next)
            if (!Take(scope, body, next.hint, next.index, generation)) return false;
          break;
        case TStraightStep::kLineEnds:
          break;
        case TStraightStep::kAssign:
          if (!step.plan || !Assign(scope, body, *step.plan, generation, depth, body.stmts)) return false;
          break;
        case TStraightStep::kIf:
          if (!step.plan || !If(scope, body, *step.plan, generation, depth, body.stmts)) return false;
          break;
        default:
          return false;
      }
      body.marks += step.marks;
    }
    body.endLine = steps[steps.size() - 2].line;
    // The call's value is its own それ, set on every path.
    return (scope.assigned & 1u) != 0;
  }

  bool Declare(Scope& scope, const std::string& name) {
    // A local それ would leave the value read after the call elsewhere.
    if (name == "それ" || scope.SlotOf(name) || scope.names.size() + 1 >= TFrameBody::kMaxSlots) return false;
    scope.names.push_back(name);
    return true;
  }

  bool Take(Scope& scope, TFrameBody& body, const TArgHint& hint, size_t index, uint64_t generation) {
    if (hint.nodeGeneration != generation || !hint.nodeLocal || index < 1 || index > TFrameBody::kMaxArguments)
      return false;
    const uint32_t slot = scope.SlotOf(hint.nodeName);
    if (!slot) return false;
    TFrameStmt& stmt = body.stmts.emplace_back();
    stmt.kind = TFrameStmt::kTake;
    stmt.slot = slot;
    stmt.argument = static_cast<uint32_t>(index);
    body.arguments = std::max(body.arguments, stmt.argument);
    scope.assigned |= 1u << slot;
    return true;
  }

  // The slot a variable piece reads: a local of this body, or それ, set
  // on every path to here.
  bool Read(const Scope& scope, const TExprPiece& piece, uint32_t& slot) const {
    if (piece.kind != TExprPiece::kVariable) return false;
    if (piece.local)
      slot = scope.SlotOf(piece.name);
    else if (piece.node.get() == &sore)
      slot = TFrameBody::kSoreSlot;
    else
      return false;
    return (slot || !piece.local) && (scope.assigned & (1u << slot)) != 0;
  }

  static void Push(TFrameExpr& out, TFrameOp::Kind kind, CalcOp op, uint32_t slot = 0, int64_t value = 0,
                   const TFrameCall* call = nullptr) {
    TFrameOp& step = out.ops.emplace_back();
    step.code = TFrameOp::Code(kind, op);
    step.slot = slot;
    step.value = value;
    step.call = call;
  }

  // An operator the frame works out as the whole-number steps do.
  static bool WholeOperator(CalcOp op) {
#define PINO_FRAME_CASE(op) case op:
    switch (op) {
      PINO_WHOLE_BINARY_OPERATORS(PINO_FRAME_CASE)
        return true;
      default:
        return false;
    }
#undef PINO_FRAME_CASE
  }

  // A numeric plan's whole-number steps on the frame's slots.
  bool WholeSteps(const Scope& scope, const TExprPlan& plan, TFrameExpr& out) const {
    if (plan.wholeSteps.empty()) return false;
    uint32_t depth = 0, most = 0;
    for (const TWholeStep& step : plan.wholeSteps) {
      uint32_t slot = 0;
      switch (step.kind) {
        case TWholeStep::kNumber:
          Push(out, Op::kNumber, kOpNone, 0, step.value);
          ++depth;
          break;
        case TWholeStep::kVariable:
        case TWholeStep::kNumberVariable:
          // Every value of a frame is of the number kind.
          if (!Read(scope, plan.pieces[step.piece], slot)) return false;
          Push(out, Op::kSlot, kOpNone, slot);
          ++depth;
          break;
        case TWholeStep::kOperator:
          if (step.op == kOpNeg || step.op == kOpNegHead) {
            if (depth < 1) return false;
          } else if (!WholeOperator(step.op) || depth < 2) {
            return false;
          } else {
            --depth;
          }
          Push(out, Op::kOperator, step.op);
          break;
        case TWholeStep::kOperatorNumber:
          if (!WholeOperator(step.op) || depth < 1) return false;
          Push(out, Op::kOperatorNumber, step.op, 0, step.value);
          break;
        case TWholeStep::kVariableOperatorNumber:
          if (!WholeOperator(step.op) || !Read(scope, plan.pieces[step.piece], slot)) return false;
          Push(out, Op::kSlotOperatorNumber, step.op, slot, step.value);
          ++depth;
          break;
        default:
          return false;
      }
      most = std::max(most, depth);
    }
    return depth == 1 && most <= TFrameBody::kMaxStack;
  }

  // A text of call terms joined by operators that work on numbers alone,
  // worked out as the call plan works it out (each operator when the next
  // one binds no tighter).
  bool Calls(const Scope& scope, TFrameBody& body, const TCallPlan& plan, uint64_t generation, int depth,
             TFrameExpr& out) {
    const std::vector<TExprPiece>& pieces = plan.body.pieces;
    if (plan.generation != generation || pieces.empty() || pieces.size() % 2 == 0 || plan.body.headCount > 1 ||
        pieces.size() > 2 * TFrameBody::kMaxStack)
      return false;
    auto term = [&](const TExprPiece& piece) {
      uint32_t slot = 0;
      switch (piece.kind) {
        case TExprPiece::kCall: {
          const TFrameCall* call = Call(scope, body, *piece.call, generation, depth);
          if (!call) return false;
          Push(out, Op::kCall, kOpNone, 0, 0, call);
          return true;
        }
        case TExprPiece::kVariable:
          if (!Read(scope, piece, slot)) return false;
          Push(out, Op::kSlot, kOpNone, slot);
          return true;
        case TExprPiece::kNumber:
          if (!piece.whole) return false;
          Push(out, Op::kNumber, kOpNone, 0, piece.integer);
          return true;
        default:
          return false;
      }
    };
    if (pieces.size() == 1) return pieces[0].kind == TExprPiece::kCall && term(pieces[0]);
    CalcOp pending[TFrameBody::kMaxStack];
    size_t held = 0;
    if (!term(pieces[0])) return false;
    for (size_t i = 1; i < pieces.size(); i += 2) {
      const CalcOp op = pieces[i].op;
      if (!NumbersOnlyOperator(op) || !WholeOperator(op)) return false;
      while (held > 0 && OperatorLevel(pending[held - 1]) >= OperatorLevel(op))
        Push(out, Op::kOperator, pending[--held]);
      pending[held++] = op;
      if (!term(pieces[i + 1])) return false;
    }
    while (held > 0) Push(out, Op::kOperator, pending[--held]);
    return true;
  }

  // A call term F(…) of a word whose body can be made a frame body too,
  // with its arguments as the call term works them out.
  const TFrameCall* Call(const Scope& scope, TFrameBody& body, const TCallTerm& term, uint64_t generation, int depth) {
    const THashNode* node = term.node.get();
    if (term.command || !node || node->kind != kWordLabel || term.pattern.empty() ||
        !SameText(node->pattern, term.pattern) || term.args.size() > TFrameBody::kMaxArguments)
      return nullptr;
    // The call's body begins in the generation the term is read in.
    const TFrameBody* callee = Body(*node, generation, depth + 1);
    if (!callee) return nullptr;
    argumentChecks.emplace_back(callee, term.args.size());
    auto call = std::make_unique<TFrameCall>();
    call->callee = callee;
    for (const TCallTerm::Arg& arg : term.args) {
      TFrameExpr& value = call->args.emplace_back();
      if (arg.whole && !arg.calculated) {
        Push(value, Op::kNumber, kOpNone, 0, arg.integer);
      } else if (arg.calculated && arg.nestedCall) {
        if (!arg.plan.calls || !Calls(scope, body, *arg.plan.calls, generation, depth, value)) return nullptr;
      } else if (arg.calculated) {
        if (arg.plan.generation != generation || !arg.plan.usable || !WholeSteps(scope, arg.plan, value)) return nullptr;
      } else {
        uint32_t slot = 0;
        if (arg.plan.generation != generation || arg.plan.pieces.size() != 1 || !Read(scope, arg.plan.pieces[0], slot))
          return nullptr;
        Push(value, Op::kSlot, kOpNone, slot);
      }
    }
    body.calls.push_back(std::move(call));
    return body.calls.back().get();
  }

  // The slot an assignment writes: a local of this body, or それ, the
  // global word, when no local それ is in sight in its generation.
  bool Target(const Scope& scope, const TStatementPlan& plan, uint64_t generation, uint32_t& slot) const {
    slot = scope.SlotOf(plan.target);
    if (slot) return true;
    bool known = false;
    return plan.target == "それ" && !frm.base.words.LocalNameInSight(generation, plan.target, known) && known &&
           frm.base.words.Global().Find(plan.target, false).get() == &sore && sore.kind == kWordVariable &&
           !sore.reserved;
  }

  bool Assign(Scope& scope, TFrameBody& body, const TStatementPlan& plan, uint64_t generation, int depth,
              std::vector<TFrameStmt>& out) {
    const TExprPlan& expr = plan.value;
    uint32_t slot = 0;
    if (plan.kind != TStatementPlan::kAssign || plan.element || expr.generation != generation ||
        !Target(scope, plan, generation, slot))
      return false;
    TFrameStmt stmt;
    stmt.kind = TFrameStmt::kAssign;
    stmt.slot = slot;
    if (expr.usable && !expr.wholeSteps.empty()) {
      if (!WholeSteps(scope, expr, stmt.value)) return false;
    } else if (expr.usable) {
      // One variable, or one number written as its digits (its text is
      // what the number is written as).
      if (expr.pieces.size() != 1 || expr.headCount != 1) return false;
      const TExprPiece& only = expr.pieces[0];
      uint32_t from = 0;
      if (only.kind == TExprPiece::kNumber && only.whole && only.digits)
        Push(stmt.value, Op::kNumber, kOpNone, 0, only.integer);
      else if (Read(scope, only, from))
        Push(stmt.value, Op::kSlot, kOpNone, from);
      else
        return false;
    } else if (!expr.calls || !Calls(scope, body, *expr.calls, generation, depth, stmt.value)) {
      return false;
    }
    out.push_back(std::move(stmt));
    scope.assigned |= 1u << slot;
    return true;
  }

  // A clause of もし: its one planned assignment, else a step that ends
  // the frame run when the clause is taken. The slots set on its path.
  uint32_t Clause(const Scope& scope, TFrameBody& body, TClauseRead& clause, uint64_t generation, int depth,
                  std::vector<TFrameStmt>& out) {
    Scope inner = scope;
    if (clause.planned && clause.assign.generation == generation &&
        clause.assign.end == clause.blockText->size() && Assign(inner, body, clause.assign, generation, depth, out))
      return inner.assigned;
    // A clause not taken yet in this generation may still be planned: the
    // first tries wait for it.
    if (!(clause.planned && clause.assign.generation == generation) && !lastTries) waiting = true;
    out.clear();
    out.emplace_back().kind = TFrameStmt::kLeave;
    return kAllSlots;
  }

  bool If(Scope& scope, TFrameBody& body, const TStatementPlan& plan, uint64_t generation, int depth,
          std::vector<TFrameStmt>& out) {
    TIfRead* read = plan.ifRead.get();
    if (plan.kind != TStatementPlan::kIf || !read || read->checkedGeneration != generation || read->branches.empty() ||
        !frm.IfWordIsBuiltin())
      return false;
    TFrameStmt stmt;
    stmt.kind = TFrameStmt::kIf;
    uint32_t assigned = kAllSlots;
    const size_t count = read->branches.size();
    for (size_t i = 0; i < count; ++i) {
      TIfBranchRead& branch = read->branches[i];
      TFrameBranch& made = stmt.branches.emplace_back();
      if (branch.value.generation != generation || !branch.value.usable ||
          !WholeSteps(scope, branch.value, made.condition))
        return false;
      made.negated = branch.negated;
      made.hasThen = branch.hasThen;
      assigned &= made.hasThen ? Clause(scope, body, branch.then, generation, depth, made.then) : scope.assigned;
      if (i + 1 == count) {
        made.hasElse = branch.hasElse;
        assigned &= made.hasElse ? Clause(scope, body, branch.otherwise, generation, depth, made.otherwise)
                                 : scope.assigned;
      }
    }
    out.push_back(std::move(stmt));
    scope.assigned = assigned;
    body.hasIf = true;
    return true;
  }
};

namespace {

// What a frame run carries from call to call, and leaves behind.
struct FrameRun {
  uint32_t depth = 0, limit = 0;
  uint64_t marks = 0;
  uint32_t calls = 0;  // calls begun inside the first one
  // The arguments of the last call begun: a call's arguments stay the
  // current ones after it returns.
  uint32_t lastCount = 0;
  int64_t lastArgs[TFrameBody::kMaxArguments];
  bool ranIf = false;
  bool tooDeep = false;  // it ended at the nesting limit
};

bool RunBody(const TFrameBody& body, const int64_t* args, FrameRun& run, int64_t& result);

bool RunCall(const TFrameCall& call, const int64_t* slots, FrameRun& run, int64_t& result);

bool Eval(const TFrameExpr& expr, const int64_t* slots, FrameRun& run, int64_t& out) {
  int64_t stack[TFrameBody::kMaxStack];
  size_t depth = 0;
#define PINO_FRAME_OPERATOR(op)                                                               \
  case Op::Code(Op::kOperator, op):                                                           \
    --depth;                                                                                  \
    if (!CombineWholes(op, stack[depth - 1], stack[depth], stack[depth - 1])) return false;   \
    break;                                                                                    \
  case Op::Code(Op::kOperatorNumber, op):                                                     \
    if (!CombineWholes(op, stack[depth - 1], step.value, stack[depth - 1])) return false;     \
    break;                                                                                    \
  case Op::Code(Op::kSlotOperatorNumber, op):                                                 \
    if (!CombineWholes(op, slots[step.slot], step.value, stack[depth])) return false;         \
    ++depth;                                                                                  \
    break;
  for (const TFrameOp& step : expr.ops) {
    switch (step.code) {
      case Op::Code(Op::kNumber, kOpNone):
        stack[depth++] = step.value;
        break;
      case Op::Code(Op::kSlot, kOpNone):
        stack[depth++] = slots[step.slot];
        break;
      case Op::Code(Op::kCall, kOpNone):
        if (!RunCall(*step.call, slots, run, stack[depth])) return false;
        ++depth;
        break;
      PINO_WHOLE_BINARY_OPERATORS(PINO_FRAME_OPERATOR)
      case Op::Code(Op::kOperator, kOpNeg):
      case Op::Code(Op::kOperator, kOpNegHead):
        if (!UnaryWhole(static_cast<CalcOp>(step.code & 31), stack[depth - 1])) return false;
        break;
      default:
        return false;
    }
  }
#undef PINO_FRAME_OPERATOR
  out = stack[0];
  return true;
}

// Most values are one step: a number, a slot, a slot and a number,
// a call. Those are worked out here, the rest by Eval.
[[gnu::always_inline]] inline bool EvalValue(const TFrameExpr& expr, const int64_t* slots, FrameRun& run,
                                             int64_t& out) {
  if (expr.ops.size() == 1) {
    const TFrameOp& step = expr.ops[0];
    switch (step.code >> 5) {
      case Op::kNumber:
        out = step.value;
        return true;
      case Op::kSlot:
        out = slots[step.slot];
        return true;
      case Op::kSlotOperatorNumber:
        return CombineWholes(static_cast<CalcOp>(step.code & 31), slots[step.slot], step.value, out);
      case Op::kCall:
        return RunCall(*step.call, slots, run, out);
      default:
        break;
    }
  }
  return Eval(expr, slots, run, out);
}

bool RunStmts(const std::vector<TFrameStmt>& stmts, int64_t* slots, const int64_t* args, FrameRun& run) {
  for (const TFrameStmt& stmt : stmts) {
    switch (stmt.kind) {
      case TFrameStmt::kTake:
        slots[stmt.slot] = args[stmt.argument - 1];
        break;
      case TFrameStmt::kAssign:
        if (!EvalValue(stmt.value, slots, run, slots[stmt.slot])) return false;
        break;
      case TFrameStmt::kIf: {
        run.ranIf = true;
        const std::vector<TFrameStmt>* taken = nullptr;
        const size_t count = stmt.branches.size();
        for (size_t i = 0; i < count; ++i) {
          const TFrameBranch& branch = stmt.branches[i];
          int64_t truth;
          if (!Eval(branch.condition, slots, run, truth)) return false;
          if ((truth != 0) != branch.negated) {
            if (branch.hasThen) taken = &branch.then;
            break;
          }
          if (i + 1 == count && branch.hasElse) taken = &branch.otherwise;
        }
        if (taken && !RunStmts(*taken, slots, args, run)) return false;
        break;
      }
      case TFrameStmt::kLeave:
        return false;
    }
  }
  return true;
}

bool RunBody(const TFrameBody& body, const int64_t* args, FrameRun& run, int64_t& result) {
  if (run.depth >= run.limit || StackNearlyFull()) {
    run.tooDeep = true;
    return false;
  }
  int64_t slots[TFrameBody::kMaxSlots];
  ++run.depth;
  const bool done = RunStmts(body.stmts, slots, args, run);
  --run.depth;
  if (!done) return false;
  run.marks += body.marks;
  result = slots[TFrameBody::kSoreSlot];
  return true;
}

bool RunCall(const TFrameCall& call, const int64_t* slots, FrameRun& run, int64_t& result) {
  int64_t args[TFrameBody::kMaxArguments];
  const size_t count = call.args.size();
  for (size_t i = 0; i < count; ++i) {
    // A negative argument is of the text kind in the call (its text does
    // not begin with a digit): not a frame's value.
    if (!EvalValue(call.args[i], slots, run, args[i]) || args[i] < 0) return false;
  }
  // All of them: a copy of a fixed size is a few moves.
  std::memcpy(run.lastArgs, args, sizeof run.lastArgs);
  run.lastCount = static_cast<uint32_t>(count);
  ++run.calls;
  return RunBody(*call.callee, args, run, result);
}

// An argument a frame takes: a whole number of the number kind in the
// call, which is one not below 0 (a negative one is a text there: its text
// does not begin with a digit), kept as a number or written as its digits
// ("7", not "07" or "7.0", which the call would keep as written).
bool ArgumentWhole(const THashNode& value, int64_t& out) {
  if (value.WholeWithDigits(out)) return out >= 0;
  if (value.table) return false;
  const std::string& text = value.Text();
  if (text.empty() || text.size() > 15 || (text[0] == '0' && text.size() > 1)) return false;
  int64_t whole = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    whole = whole * 10 + (c - '0');
  }
  out = whole;
  return true;
}

// Calls a place with no frame body lets go by before it looks again.
constexpr uint32_t kFrameLinkWait = 32;
// Frame runs of a body are tried again while at most this share of them
// end early.
constexpr uint32_t kLeavesToGiveUp = 4;
// Tries at making a body, the calls waited between them doubling.
constexpr uint32_t kMaxFrameTries = 10;
// … the first of them waiting for every clause to be planned.
constexpr uint32_t kFrameTriesWaiting = 4;

}  // namespace

const TFrameBody* TfrmPino::FrameBodyFor(const THashNode& node) {
  const uint64_t generation = base.words.Generation();
  if (const TFrameBody* kept = runCache.FrameBody(node.pos.text.get(), node.pos.offset, generation)) return kept;
  std::shared_ptr<TStraightRun>* slot = runCache.straightRuns.Find(node.pos);
  if (!slot || !*slot) return nullptr;
  TStraightRun& run = **slot;
  if (!run.learned || run.generation != generation) return nullptr;
  if (run.frameWait > 0 || run.frameTries >= kMaxFrameTries) {
    if (run.frameWait > 0) --run.frameWait;
    return nullptr;
  }
  FrameCompiler compiler(*this, run.frameTries >= kFrameTriesWaiting);
  const TFrameBody* body = compiler.Make(node, generation);
  // A clause not planned yet, or a word called not learned yet: tried
  // again later.
  if (!body) run.frameWait = 8u << run.frameTries++;
  return body;
}

bool TfrmPino::RunFrameCall(const THashNode& node, TCallArguments& values, int64_t& result, TFrameLink& link) {
  if (!runCache.enabled || base.lineStopFlag || base.quitRequested || nestedRuns >= kMaxNestedRuns) return false;
  // Inside a recursion that a frame run found too deep, every call nests
  // deeper still: none is tried on a frame until it has unwound.
  if (nestedRuns > frameTooDeepAt_) return false;
  frameTooDeepAt_ = kMaxNestedRuns;
  const uint64_t generation = base.words.Generation();
  const TFrameBody* body = link.body;
  if (link.generation != generation || link.text != node.pos.text.get() || link.offset != node.pos.offset) {
    body = FrameBodyFor(node);
    link = TFrameLink{body, generation, node.pos.text.get(), node.pos.offset, kFrameLinkWait};
  } else if (!body) {
    if (link.wait > 0) {
      --link.wait;
      return false;
    }
    body = link.body = FrameBodyFor(node);
    link.wait = kFrameLinkWait;
  }
  if (!body || (body->entries >= 64 && body->leaves * kLeavesToGiveUp > body->entries)) return false;
  const size_t count = values.size();
  if (count < body->arguments || count > TFrameBody::kMaxArguments) return false;
  int64_t args[TFrameBody::kMaxArguments];
  for (size_t i = 0; i < count; ++i)
    if (!ArgumentWhole(values[i], args[i])) return false;
  ++body->entries;
  FrameRun run;
  // As deep as the calls would nest as nested runs.
  run.limit = static_cast<uint32_t>(kMaxNestedRuns - nestedRuns);
  int64_t value = 0;
  if (!RunBody(*body, args, run, value)) {
    if (run.tooDeep) frameTooDeepAt_ = nestedRuns;
    ++body->leaves;
    return false;
  }
  // What the calls and their returns leave, but それ.
  runCache.lineMarks += run.marks;
  base.currentLine = body->endLine;
  base.omittedArgument = false;
  pushRun_.active = false;
  SetTag(lastTag, 'e');
  if (run.ranIf && currentCommand != base.ifWord) currentCommand = base.ifWord;
  if (run.calls == 0) {
    callArguments.swap(values);
  } else {
    callArguments.resize(run.lastCount);
    for (uint32_t i = 0; i < run.lastCount; ++i) callArguments[i].SetWhole(run.lastArgs[i]);
  }
  result = value;
  return true;
}

}  // namespace pino
