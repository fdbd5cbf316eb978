// What the executor and the evaluator learn from reading program text, kept
// for the next time the same text is read. Reading a statement or an argument
// text depends only on the text and on the word table (which words exist
// decides how a word splits and what a name finds), so what was read is used
// again while the text is the same and the word table's generation has not
// changed. Values are not kept here: variables are read when the text runs
// (only a loop going round in its block-end step carries the number its
// assignment just wrote to the next pass, see TKnownWhole).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/prog_pos.h"
#include "core/same_text.h"
#include "core/word_table.h"

namespace pino {

// Operators of the calculator.
enum CalcOp : uint8_t {
  kOpNone,  // a pair of operator characters that no level takes ("<<")
  kOpAnd, kOpOr,
  kOpEq, kOpNe, kOpLt, kOpGt, kOpGe, kOpLe, kOpTextEq, kOpNumberEq,
  kOpAdd, kOpSub, kOpConcat,
  kOpMul, kOpDiv, kOpMod, kOpPow,
  // Operators of one operand, in a pre-read form only: a bracket's value as
  // the calculator hands it on (a number written out and read back), and a
  // minus before a bracket, as the calculator reads it after an operator
  // (kOpNeg) and as the first term of an argument text reads it
  // (kOpNegHead: the minus of a negative number is dropped).
  kOpGroup, kOpNeg, kOpNegHead,
  // The same minus before a word's value, worked out on its text as written.
  kOpNegWord, kOpNegWordHead,
};
inline bool IsUnaryOp(CalcOp op) { return op >= kOpGroup; }

struct TExprPlan;
struct TIfRead;
struct TCallTerm;
struct TCallPlan;
struct TCommandPlan;
struct TSwitchRead;

// A literal with embedded {expressions}: its texts and its expressions
// (pre-read) in order; `value` is the literal worked out for the run in
// progress.
struct TTemplate {
  struct Part {
    std::string text;
    std::shared_ptr<TExprPlan> expr;  // null: a text part
  };
  std::vector<Part> parts;
  std::string value;
  std::string_view tag = "s";  // the value's type tag
  // An element X#i read through the pre-read form instead: the variable and
  // the index (a variable's value, else `index`).
  PHashNode table;
  PHashNode indexNode;
  long long index = -1;
  // A local table or index variable is the current call's: found again by
  // these names (see TExprPlan::boundStamp).
  bool tableLocal = false, indexLocal = false;
  std::string tableName, indexName;
  // Where those names' local words are found again (see TLocalSlot).
  TLocalSlot tableSlot, indexSlot;
  // A dictionary's entry DのK read through the pre-read form instead:
  // `table` is the dictionary, the key the text `key` or the value of the
  // variable `indexNode` (found again by `indexName` when local).
  bool possessive = false;
  std::string key;
  // A cell X#i#j: `index` and `indexNode` give the row, these the column.
  bool cell = false;
  long long column = -1;
  PHashNode columnNode;
  bool columnLocal = false;
  std::string columnName;
  TLocalSlot columnSlot;
};

// One piece of a pre-read argument text.
struct TExprPiece {
  enum Kind : uint8_t { kNumber, kLiteral, kVariable, kOperator, kCall };
  Kind kind = kNumber;
  CalcOp op = kOpNone;  // an operator's code
  std::string text;     // a number's or a literal's value; an operator as written
  long double number = 0;  // a number's or a literal's value as a number
  bool whole = false;   // … and it is a whole number (below 10^15 in size)
  int64_t integer = 0;  // … as an integer
  // A number written as the digits of `integer` as they are written again
  // (1, not 01 or 1.0 or -1).
  bool digits = false;
  PHashNode node;       // a variable
  std::shared_ptr<TTemplate> tmpl;  // a literal with embedded expressions
  // A local variable is the current call's: `node` is found again by
  // `name` when the local scopes have changed since it was found.
  bool local = false;
  std::string name;
  TLocalSlot localSlot;  // where that word is found again
  // A call term F(a,b) (only in a TCallPlan).
  std::shared_ptr<const TCallTerm> call;
};

// A step of a numeric plan worked out on whole numbers alone (see
// TExprPlan::wholeSteps): push a number, push a variable's number (its
// piece's node), or apply an operator to the two numbers on top, or to the
// number on top and the step's own number (a number written right before
// the operator, so it is not pushed first), or push what an operator gives
// for a variable's number and the step's own number (the three written in a
// row).
struct TWholeStep {
  // kElement: push an element X#i's whole number (its piece's template).
  // kNumberVariable: a variable on the right of a comparison, which compares
  // numbers only while the variable is of the number kind (else texts).
  enum Kind : uint8_t { kNumber, kVariable, kOperator, kOperatorNumber, kVariableOperatorNumber, kElement, kNumberVariable };
  Kind kind = kNumber;
  CalcOp op = kOpNone;
  // The kind and the operator in one code (Code), dispatched on at once.
  uint8_t code = 0;
  static constexpr uint8_t Code(Kind kind, CalcOp op) { return static_cast<uint8_t>(kind << 5 | op); }
  uint32_t piece = 0;  // kVariable, kVariableOperatorNumber, kElement: the piece read
  int64_t value = 0;   // kNumber, kOperatorNumber, kVariableOperatorNumber: the number
};

// An argument text read into pieces: the first term and the terms joined to
// it by "&" (the head), then the calculator's part in the order it is
// worked out (postfix: each operator after its two operands; the head is
// the first operand). Only texts whose terms run nothing and read no further
// program are read this way: numbers, literals (with their embedded
// expressions pre-read the same way), and plain variables. Everything else (commands and labels as
// terms, elements, brackets, signs, line breaks) takes the general path.
struct TExprPlan {
  uint64_t generation = 0;
  bool usable = false;
  uint32_t headCount = 0;  // pieces of the head
  uint32_t stackDepth = 0;  // operands the postfix part holds at most
  bool numeric = false;     // every operator works on the numbers alone
  bool templates = false;   // a literal has embedded expressions
  std::vector<TExprPiece> pieces;
  // Only numbers and plain literals: reading read no word, so the plan
  // holds in every generation (an argument text like "2" is read in and out
  // of calls, which see other generations).
  bool fixed = false;
  // A piece names a local variable; its node is the one found when the
  // word table's LocalStamp was `boundStamp`.
  bool locals = false;
  mutable uint64_t boundStamp = 0;
  // A numeric plan whose numbers are all whole, as flat steps: worked out
  // on 64-bit integers without a text or a long double in between while
  // every variable holds a whole number (empty: no such form).
  std::vector<TWholeStep> wholeSteps;
  // A text with call terms of user functions or commands: not `usable`
  // (it runs code), but worked out by its call plan, which never reads the
  // text again once a call has run unless the word table changed in the
  // call.
  std::shared_ptr<const TCallPlan> calls;
};

// What a call of a user word found of the frame body it runs on
// (TFrameBody), kept where the call is written: the body for the
// generation and place it was found for, or none (then the next calls
// there do not look again until `wait` have gone by).
struct TFrameBody;
struct TFrameLink {
  const TFrameBody* body = nullptr;
  uint64_t generation = ~uint64_t{0};
  const std::string* text = nullptr;
  size_t offset = 0;
  uint32_t wait = 0;
};

// A call term F(a,b) of a user function or a command as the call syntax
// reads it: the word called, the pattern it had when read (a new 関数定義
// leaves the node but changes the pattern), and its arguments pre-read: a plain word
// evaluated as the call evaluates it, or an expression worked out as the
// argument reader works it out (then given to the call as its text).
struct TCallTerm {
  PHashNode node;
  // A built-in command: its arguments are pushed for it to read (a plain
  // word as its `text`), not worked out into the call's own words.
  bool command = false;
  // … and when every argument is a plain word, what the command learns of
  // each text it reads (its `hints`, one per argument), kept from call to
  // call as a statement's plan keeps them.
  mutable std::unique_ptr<TCommandPlan> known;
  mutable TFrameLink frame;  // a user word's
  std::string word;     // as written
  std::string pattern;  // the node's pattern when read
  size_t paren = 0;     // where its "(" is in the text
  struct Arg {
    TExprPlan plan;
    bool calculated = false;
    // A number written as the digits a whole number is written as ("2",
    // not "02"): passed as that number, its text made only if read as one.
    bool whole = false;
    int64_t integer = 0;
    std::string text;  // a command's plain word, as written
    // The argument as written: a plain word is evaluated from it when the
    // word table has changed since it was read (a call before it ran).
    std::string source;
    // One call term of a user function, F(…), whose value is handed on as
    // the call syntax hands a call's value on (its call plan: plan.calls).
    bool nestedCall = false;
  };
  std::vector<Arg> args;
};

// An argument text with call terms, in the order written: a first term,
// then operators and terms in turn (`body.pieces`), with where each piece
// ends in `text`. Held by a shared pointer while it runs: the calls run
// statements that may plan other texts into the slot that holds it.
struct TCallPlan {
  std::string text;
  // The argument text is this text in one bracket: its value is handed on
  // as the calculator hands a bracket's value on.
  bool grouped = false;
  TExprPlan body;             // its pieces in written order
  std::vector<size_t> ends;   // where each piece ends in `text`
  size_t restAt = 0;          // where the operators begin (after the first term)
  bool condition = false;     // a condition's: a failure shows the text as written
  // The pieces that are variables: each must still name a variable for the
  // plan to hold (checked again after every call).
  std::vector<uint32_t> variables;
  uint64_t generation = 0;
  // The word an assignment of this text wrote, found when the word table
  // was at `assignedGeneration` (a local word: and its local scopes at
  // `assignedStamp`); it is found again when either has moved.
  mutable std::string assignedName;
  mutable PHashNode assigned;
  mutable uint64_t assignedGeneration = ~uint64_t{0};
  mutable uint64_t assignedStamp = 0;
  mutable bool assignedLocal = false;
};

// A whole number a variable is known to hold as its text (the digits of
// `value`, no sign when it is not negative), because it was written so and
// nothing has run since that could change it. Null node: nothing known.
struct TKnownWhole {
  const THashNode* node = nullptr;
  int64_t value = 0;
};

// What a handler may want of one argument text a statement's plan pushed,
// found once for the generation it holds in: the word the text names as a
// variable, and the text's pre-read form as an expression. A local word is
// the current call's own: once the local words have moved from
// `nodeStamp`, it is found again through the name's slot.
struct TArgHint {
  static constexpr uint64_t kNoGeneration = ~uint64_t{0};
  PHashNode node;
  uint64_t nodeGeneration = kNoGeneration;
  uint64_t nodeStamp = 0;
  bool nodeLocal = false;
  std::string nodeName;  // the name the text gives (a raw literal's inside)
  TLocalSlot nodeSlot;
  TExprPlan expr;
  uint64_t exprGeneration = kNoGeneration;
  // The text is an item worked out on every run (a bracket's value, a
  // literal's with its embedded expressions): it may differ from run to
  // run, so nothing found for it is kept but its pre-read form, made again
  // when the text is not `exprText`.
  bool varies = false;
  std::string exprText;
};

// "AのBは、value" as read: the owner's name (A), the key's text (B) and the
// value's text, with what their evaluations learn (held by pointer while
// it runs: the value may run statements that plan into its slot).
struct TEntryAssign {
  std::string owner, key, value;
  TArgHint keyHint, valueHint;
};

// What the planned line ends right after a planned statement did when they
// were stepped with it: where they ended, how many line marks they read
// and the current line they left. Reading a line end with nothing pending
// reads no word, so the next time the same is done in a few stores.
struct TLineEndsAfter {
  bool known = false;
  size_t end = 0;
  uint64_t marks = 0;
  int line = 0;
};

// A whole statement of items that are only pushed (plain words, numbers
// with の), ending in a built-in command word and its statement end, as it
// read and matched at its start for a generation: the texts the handler
// finds on the stack (particles stripped, in pattern order, exactly as
// matching left them), the command, and the statement end (`callAt`, where
// the command is called; `end`, the position after the statement end,
// with the current line its line mark gives).
struct TCommandPlan {
  uint64_t generation = 0;
  std::vector<std::string> texts;
  std::vector<TArgHint> hints;  // one per text
  PHashNode node;
  bool omitted = false;  // matching put それ for a missing first text
  bool bare = false;     // matched with bare arguments
  bool eitherBareness = false;  // … and matching the other way gives the same
  size_t callAt = 0;
  size_t end = 0;
  size_t step = 0;  // where the run loop's last step of the statement began
  bool lineMark = false;  // the end is a line end (its mark read)
  int line = 0;
  // The statement's own line (-1: none written there, the current line
  // then) and file, named by an error found after its command moved the
  // program counter.
  int statementLine = -1;
  uint32_t statementFile = 0;
  // Handlers running this plan now (a handler may run the same statement
  // again through a call): a busy plan is never filled again or dropped.
  uint32_t busy = 0;
  // The planned line ends after `end`, once stepped with the statement.
  TLineEndsAfter after;
  // A command whose work needs nothing its handler reads from the stack is
  // done by the plan itself: ローカル変数 of one plain name (`name`), and
  // 引数得る of a written number (`index`) into the word its first text
  // names (found through that text's hint). The texts are not pushed and
  // popped, nor read again.
  // The texts that came from bracketed items or from literals with
  // embedded expressions: each is worked out again on every run, in
  // written order before the handler or the call reads any text, as
  // reading the items would. `pushed` holds every item as it was pushed (a
  // bracket's is empty), for reading on from a bracket after which the
  // plan no longer holds.
  struct Bracket {
    size_t index = 0;  // its item's place among the items pushed
    size_t text = 0;   // its text's place in `texts`
    std::string inner, particle;  // a literal's `inner` is the literal as written
    size_t itemStart = 0, innerAt = 0, parenEnd = 0, end = 0;
    bool literal = false;
    // The inside's pre-read form for `exprGeneration`, kept here so that it
    // is not looked for by position on every run (used only when it runs
    // nothing).
    TExprPlan expr;
    uint64_t exprGeneration = ~uint64_t{0};
  };
  std::vector<Bracket> brackets;
  std::vector<std::string> pushed;
  enum Direct : uint8_t { kByHandler, kDeclareLocal, kGetArgument };
  Direct direct = kByHandler;
  std::string name;
  size_t index = 0;
  TFrameLink frame;  // a user word's
};

// The element X#i an assignment writes (X is the plan's target): its index
// as written, and as read, a number written as one (`index`) or one
// variable (`indexPlan`, a single variable piece).
struct TElementTarget {
  std::string indexText;
  long long index = -1;
  TExprPlan indexPlan;
};

// What reading found at a position of a program text, for the generation
// it was read in: an assignment "name は value" or "name = value" (the word
// assigned to, the value text and where it ends), or a plain word that is
// only pushed as an argument text (the word and where the next item
// starts), or a number with its particle that is pushed and the statement
// read on (1番目の、: the number as worked out, and where the next item
// starts), or the word もし standing alone at the start of a statement
// (where its condition starts, and the もし statement read from there), or
// a line end or the text's end with nothing pending (where the next line
// starts, and its number when a line mark was read).
struct TStatementPlan {
  // kAssignEntry: "AのBは、value", an entry of a dictionary (or a line of a
  // variable's name=value text, or a part's property) assigned (`entry`).
  // kCase: a case line of 条件分岐, its choice (`target`, without の時)
  // read; `end` is where its block starts.
  // kPushBracket: a bracketed item "(inner)particle" that is only pushed:
  // its inner text (`target`), worked out on every pass, its particle
  // (`valueText`), and where its inside and its closing bracket were; or,
  // with `literal`, a literal with embedded expressions, as written, and
  // where it begins and ends.
  enum Kind : uint8_t { kAssign, kPush, kPushThenRead, kIf, kLineEnd, kAssignEntry, kCase, kPushBracket };
  std::weak_ptr<const std::string> text;  // identity of the program text
  size_t offset = 0;                      // where the reading began
  uint64_t generation = 0;
  Kind kind = kAssign;
  // kPush or kPushThenRead at a statement's start: the whole statement has
  // been planned from here (TRunCache::CommandOf), once it ran as a command
  // statement.
  bool command = false;
  size_t end = 0;      // the position after what was read
  std::string target;  // the word assigned to, or the word pushed
  std::string valueText;
  TExprPlan value;
  // kAssign: an element of the target is assigned, not the target itself.
  std::shared_ptr<const TElementTarget> element;
  // The word the target named, for the generation it was found in.
  static constexpr uint64_t kNoGeneration = ~uint64_t{0};
  PHashNode node;
  uint64_t nodeGeneration = kNoGeneration;
  // A local word is the current call's: found again when the word table's
  // LocalStamp has moved from `nodeStamp`.
  bool nodeLocal = false;
  uint64_t nodeStamp = 0;
  // kIf: the もし statement read at `end`, once it has been read there.
  std::shared_ptr<TIfRead> ifRead;
  // A statement of 条件分岐 starting here (its value pushed from here): the
  // statement with the case lines after it, kept whole (TSwitchRead).
  std::shared_ptr<TSwitchRead> switchRead;
  // kAssignEntry: what the statement read.
  std::shared_ptr<TEntryAssign> entry;
  // kLineEnd: a line mark was read, and the current line from `end` on.
  bool lineMark = false;
  int line = 0;
  // kPushBracket: where the inside begins and the position after ")"; and
  // whether the statement is read on after the push (the particle の).
  size_t innerAt = 0;
  size_t parenEnd = 0;
  bool readOn = false;
  bool literal = false;
  // kLineEnd: no planned line end followed it, the last time one was
  // looked for there (only saves looking for one again).
  bool noLineEndAfter = false;
  // kAssign: the planned line ends after `end`, once stepped with the
  // statement. (Both are learnt for this plan: a slot filled again starts
  // without them.)
  TLineEndsAfter after;

  bool Matches(const ProgPos& pc, uint64_t gen) const { return Matches(pc.text, pc.offset, gen); }
  bool Matches(const ProgText& at, size_t off, uint64_t gen) const {
    // The weak pointer keeps the text's control block, so no other text can
    // share its identity while this plan lives.
    return offset == off && generation == gen && !text.owner_before(at) && !at.owner_before(text);
  }
};

// A block argument's text cut out of a program text (ReadArgumentText): a
// loop's, a clause's of もし, a case's. Cutting reads no word, so what was cut
// at a position holds for as long as the text lives, and the block keeps
// one text object: the plans of the statements in it are found again on the
// next pass. `marks` line marks were read on the way (the current line is
// then `line`).
struct TBlockRead {
  size_t firstOffset = 0;  // where the block starts in the enclosing text
  size_t end = 0;          // the position after the block
  ProgText blockText;
  uint64_t marks = 0;
  int line = 0;
};

// A clause of もし as read: the block's start and its text, and, once the
// clause has run as one planned assignment filling its text, that
// statement's plan (a copy, valid for the generation it holds), so the
// next pass runs it without finding it by position.
struct TPureRun;
struct TClauseRead {
  size_t firstOffset = 0;
  ProgText blockText;
  int line = 0;  // the line the clause's text begins on
  bool planned = false;
  TStatementPlan assign;
  // A clause of several statements: its statements as RunPureStatement
  // kept them whole at its start (TPureRun::block), once found there.
  std::shared_ptr<std::vector<TPureRun>> block;
};

// What RunPureStatement did from a position the last time it ran a
// planned assignment there: the planned line ends before and after it
// (how many line marks, the current line they left, where they end) and a
// copy of the assignment's plan, valid for the generation it holds. The
// next time the same is done in a few stores, the positions not looked up.
struct TPureRun {
  TStatementPlan assign;
  uint64_t marks = 0;
  int line = 0;
  size_t end = 0;
  // At the start of a block that ran to its end this way in one go: its
  // statements in order (this one first), each valid for the generation
  // its plan holds, so the next pass finds none of them by position. Held
  // by a shared pointer: a loop going round keeps it for its passes while
  // the slot may be filled again.
  std::shared_ptr<std::vector<TPureRun>> block;
  // The generation in which the statement here was planned so that it
  // cannot run this way (NeverPure): it is not tried again in it. `marks`,
  // `line` and `end` are then what the planned line ends before it do.
  uint64_t never = ~uint64_t{0};
  // … while the run cache's neverEpoch was this (a statement that learns
  // later in the generation to run so makes every such mark stale).
  uint64_t neverEpoch = 0;
};

// A run of statements from a place a nested run starts at (a function's or
// label's body), as the run loop went through it once its statements were
// planned: each step where it begins, the generation it was read in, where
// the next one begins (the line ends after it taken with it, with the line
// marks read and the current line they leave) and what it does. A step
// holds only at its place in its generation; the run loop takes over at the
// first one that does not, or where a statement goes elsewhere.
struct TStraightStep {
  // kStatement: run as the run loop runs it, which must end at `end`. The
  // others do a built-in command's work themselves while its word is the
  // same command: ローカル変数 of one plain name, 引数得る of a written
  // number into a word its text's hint finds, 戻る.
  // kAssign and kIf: a planned assignment or もし, run from a copy of its
  // plan as the run loop runs it.
  // kLineEnds: planned line ends with nothing pending.
  enum Kind : uint8_t { kStatement, kDeclareLocal, kGetArgument, kReturn, kAssign, kIf, kLineEnds };
  Kind kind = kStatement;
  size_t start = 0, end = 0;
  uint64_t generation = 0;
  uint64_t marks = 0;
  int line = 0;
  PHashNode command;
  bool bare = false, eitherBareness = false;
  std::string name;  // kDeclareLocal
  size_t index = 0;  // kGetArgument
  TArgHint hint;     // kGetArgument: the target's text
  std::unique_ptr<TStatementPlan> plan;  // kAssign, kIf
  // kDeclareLocal, kGetArgument: the steps of the same command right after
  // this one, done in its turn (a prologue's run of declarations or of
  // arguments taken), each with where it begins and the line marks read
  // from this step's start up to there, with the current line they leave
  // (`end`, `marks` and `line` above then go to the end of the last one).
  struct Next {
    std::string name;
    size_t index = 0;
    TArgHint hint;
    size_t start = 0;
    uint64_t marksBefore = 0;
    int lineBefore = 0;
  };
  std::vector<Next> next;
};
struct TStraightRun {
  uint64_t generation = 0;  // at its start
  uint32_t seen = 0;        // runs from here in that generation before it was learned
  uint32_t misses = 0;      // runs from here in another generation since
  uint32_t tries = 0;       // learning runs that stopped short of a return
  bool learned = false;
  std::vector<TStraightStep> steps;  // not changed once learned
  // Making the body into a frame of whole numbers from the learned steps
  // (TFrameBody): calls to wait before the next try, and the tries made.
  uint32_t frameWait = 0;
  uint32_t frameTries = 0;
};

// A user word's body whose every statement works on whole numbers held by
// the call itself: its local words, its arguments and それ. Such a call
// runs nothing another call could see, so it is run on a frame of slots,
// without a scope, a run-control record or a nested run, and gives what
// running its statements gives. Made from the body's learned steps (each
// statement as its plans read it in the step's generation), it holds for
// calls entered in `generation`: every step then begins in the generation
// it was learned in, since declaring the same names leads to the same
// ones. Whatever it cannot work out on whole numbers (a fraction, a
// negative argument, a clause not made into steps) ends the frame run:
// the call is then run as the statements run, from its start, which is
// sound because the frame run changed nothing.
struct TFrameCall;
struct TFrameOp {
  enum Kind : uint8_t { kNumber, kSlot, kOperator, kOperatorNumber, kSlotOperatorNumber, kCall };
  // The kind and the operator in one code, dispatched on at once.
  uint8_t code = 0;
  static constexpr uint8_t Code(Kind kind, CalcOp op) { return static_cast<uint8_t>(kind << 5 | op); }
  uint32_t slot = 0;
  int64_t value = 0;
  const TFrameCall* call = nullptr;
};
// Postfix, as TExprPlan::wholeSteps.
struct TFrameExpr {
  std::vector<TFrameOp> ops;
};
// A call term of another such word (or of the same one).
struct TFrameCall {
  const TFrameBody* callee = nullptr;
  std::vector<TFrameExpr> args;
};
struct TFrameStmt;
struct TFrameBranch {
  TFrameExpr condition;
  bool negated = false, hasThen = false, hasElse = false;
  std::vector<TFrameStmt> then, otherwise;
};
struct TFrameStmt {
  // kTake: an argument (1 on) into a slot. kAssign: a value into a slot.
  // kIf: the branches of a もし. kLeave: a clause not made into steps;
  // reaching it ends the frame run.
  enum Kind : uint8_t { kTake, kAssign, kIf, kLeave };
  Kind kind = kAssign;
  uint32_t slot = 0;
  uint32_t argument = 0;
  TFrameExpr value;
  std::vector<TFrameBranch> branches;
};
struct TFrameBody {
  static constexpr uint32_t kSoreSlot = 0;  // それ; the locals follow
  // Where the body begins (held: no other text takes its place while the
  // body is kept, so it is found by the text's address).
  ProgText text;
  size_t offset = 0;
  static constexpr uint32_t kMaxSlots = 16;
  static constexpr uint32_t kMaxArguments = 8;
  static constexpr uint32_t kMaxStack = 16;
  uint64_t generation = 0;
  uint32_t arguments = 0;  // the highest argument taken
  std::vector<TFrameStmt> stmts;
  // What running the statements leaves: the line marks read and the
  // current line at the return; whether a もし ran.
  uint64_t marks = 0;
  int endLine = 0;
  bool hasIf = false;
  // Frame runs entered here from other code, and those that ended early:
  // a body that mostly ends early is run as its statements run.
  mutable uint32_t entries = 0, leaves = 0;
  std::vector<std::unique_ptr<TFrameCall>> calls;  // its call terms' records
};

// One condition of もし (a chain of 違えば、もし has several): the
// condition with its words turned into operators, its pre-read form, and
// its clauses.
struct TIfBranchRead {
  std::string condition;
  TExprPlan value;
  TClauseRead then, otherwise;
  bool hasThen = false, hasElse = false, negated = false;
};

// A whole もし statement as read from the position after もし. The branch
// words 違う/違えば are read as words, so where they end is checked again
// in each new word-table generation (`elseWords`: offset and length).
struct TIfRead {
  std::vector<TIfBranchRead> branches;
  size_t end = 0;
  uint64_t marks = 0;
  int line = 0;
  std::vector<std::pair<size_t, size_t>> elseWords;
  uint64_t checkedGeneration = ~uint64_t{0};
  // Where a pre-read condition puts its value: evaluating one runs nothing,
  // so one word per statement serves every pass.
  THashNode value;
};

// A case line of 条件分岐 as TSwitchRead keeps it: the line ends before it
// (from the end of what came before to `start`, with the line marks they
// read and the current line they leave), its choice as read (without の時)
// and what the choice is compared by, its block as cut out (TBlockRead),
// and what is learnt of the choice and the block for a generation.
struct TSwitchCase {
  enum Kind : uint8_t { kEqual, kAtLeast, kAtMost, kOther };
  Kind kind = kEqual;
  size_t start = 0;
  uint64_t marksBefore = 0;
  int lineBefore = 0;
  std::string choice;
  // The text worked out: the choice, or for 以上/以下 the choice without them.
  std::string valueText;
  // Its pre-read form for `planGeneration`. A choice that reads no word
  // (a number, a plain literal) has one value in every pass: kept with its
  // tag and its number once worked out (`fixedKnown`).
  TExprPlan plan;
  uint64_t planGeneration = ~uint64_t{0};
  bool fixedKnown = false;
  std::string fixedValue;
  std::string fixedTag;
  double fixedNumber = 0;
  bool fixedNumberFails = false;  // the number cannot be read (a lone ".")
  // The value is a whole number written as the calculator writes one.
  bool fixedIsWhole = false;
  int64_t fixedWhole = 0;
  // The choice is worked out from what is kept here in `planGeneration`
  // (else the case line is left to the run loop).
  bool kept = false;
  // The block: where it starts in the enclosing text, where the case line
  // ends, its text, and the line marks cutting it read.
  size_t firstOffset = 0, end = 0;
  ProgText blockText;
  uint64_t marks = 0;
  int line = 0;
  // The block's statement when it is one planned assignment filling the
  // block (a copy of its plan, valid for the generation it holds).
  bool bodyPlanned = false;
  uint64_t bodyGeneration = ~uint64_t{0};
  TStatementPlan body;
};

// A statement of 条件分岐 and the case lines that follow it (with nothing
// but line ends between them), as read in one word-table generation: the
// statement's value (a bracket's inside, worked out and handed on as the
// bracket hands it on, or the argument text the command reads), where the
// statement ends, and the case lines in order, learnt as the run loop
// plans them. A pass works the value out, compares it with the cases in
// turn and enters the block of the one taken, with no text read, hashed or
// looked up by position; what it cannot do (a case not planned yet, a
// choice that runs code) is left to the run loop from that case on.
struct TSwitchRead {
  uint64_t generation = 0;
  PHashNode node;  // the word 条件分岐
  bool bare = false, eitherBareness = false;
  bool bracket = false;
  std::string inner;       // bracket: its inside
  size_t innerAt = 0, parenEnd = 0;
  std::string particle;    // bracket: the particle after it
  size_t itemEnd = 0;      // bracket: where the command word is read from
  std::string text;        // otherwise: the argument text as matched
  TExprPlan value;         // the pre-read form of `inner` or `text`
  uint64_t valueGeneration = ~uint64_t{0};
  // The statement end: where the command is called and where it ends,
  // the line mark read there and the current line it gives.
  size_t callAt = 0, end = 0;
  bool lineMark = false;
  int line = 0;
  std::vector<TSwitchCase> cases;
  // Every case line is known: what follows the last one is something else.
  bool complete = false;
  // Once complete: the whole construct from the statement's start to the
  // last case line's end (`endAll`), its line marks and the current line
  // it leaves.
  size_t endAll = 0;
  uint64_t marksAll = 0;
  int lineAll = 0;
  // A pass cannot run as one that runs nothing in this generation (a case
  // or the value is read by the reader or runs code, a block is more than
  // one assignment).
  bool neverPure = false;
  // Runs of it in progress: the cases are not added to while one runs (a
  // choice or a value may call a function that runs the same statement).
  uint32_t busy = 0;
  // The value worked out in a pass, and a word for what a pass writes when
  // it writes nothing else.
  std::string valueTextNow;
  THashNode scratch;
};

// The condition of a ループ as its block end works it out on each pass,
// pre-read: kept by the loop's block text (one text per loop statement),
// with the condition text it was read from.
struct TLoopCondition {
  std::string text;
  TExprPlan plan;
  THashNode value;  // where a value that is not a whole number goes
};

// Where a position of a program text is looked for: a set of a few slots
// chosen from the text's identity and the offset (no hashing of the text
// itself). A set holds several positions, so two statements that meet in
// one set (a loop body and a clause's text, say) do not keep putting each
// other out; which depends on where the allocator placed the texts.
constexpr size_t kPositionWays = 4;
inline size_t PositionSet(const void* text, size_t offset, size_t slots) {
  uint64_t h = (reinterpret_cast<uintptr_t>(text) >> 4) ^ (uint64_t{offset} * 0x9E3779B1u);
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 32) & (slots - 1) & ~(kPositionWays - 1);
}
inline bool SameProgText(const std::weak_ptr<const std::string>& a, const std::shared_ptr<const std::string>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}
// The slot of a set that a new position takes: the one that held it
// already, else one whose text is gone, else each in turn.
template <class Slot, class Holds>
Slot& TakeWay(Slot* set, uint8_t& next, Holds holds) {
  for (size_t w = 0; w < kPositionWays; ++w)
    if (holds(set[w])) return set[w];
  for (size_t w = 0; w < kPositionWays; ++w)
    if (set[w].text.expired()) return set[w];
  next = static_cast<uint8_t>((next + 1) % kPositionWays);
  return set[next];
}

// N slots made kPositionWays at a time on first use (TLazySlots), with the
// way each set takes next.
template <class T, size_t N>
class TSlotSets {
 public:
  // The set starting at `first`, null when it has not been made.
  T* Find(size_t first) const { return slots_.Find(first); }
  // The same, made now when it was not.
  T* Make(size_t first) { return &slots_[first]; }
  // The slot of the set starting at `first` that a new position takes
  // (TakeWay: `holds` tells the slot that holds it already).
  template <class Holds>
  T& Take(size_t first, Holds&& holds) {
    T* set = Make(first);
    if (!nextWay_) nextWay_ = std::make_unique<uint8_t[]>(N / kPositionWays);
    return TakeWay(set, nextWay_[first / kPositionWays], holds);
  }
  size_t IndexOf(const T* item) const { return slots_.IndexOf(item); }

 private:
  TLazySlots<T, N, kPositionWays> slots_;
  std::unique_ptr<uint8_t[]> nextWay_;  // per set: the way taken last in turn
};

// Slots for what was read at a position of a program text, found by the
// text's identity and the offset.
template <class T, size_t N>
class TPositionSlots {
  static_assert(N % kPositionWays == 0 && (N & (N - 1)) == 0);

 public:
  T* Find(const ProgPos& pc) { return Find(pc.text, pc.offset); }
  T* Find(const ProgText& text, size_t offset) {
    Slot* set = slots_.Find(PositionSet(text.get(), offset, N));
    if (!set) return nullptr;
    // The weak pointer keeps the text's control block, so no other text
    // can share its identity while the slot holds it.
    for (size_t w = 0; w < kPositionWays; ++w)
      if (set[w].offset == offset && SameProgText(set[w].text, text)) return &set[w].value;
    return nullptr;
  }
  T& Put(const ProgText& text, size_t offset) {
    Slot& slot = slots_.Take(PositionSet(text.get(), offset, N),
                             [&](const Slot& s) { return s.offset == offset && SameProgText(s.text, text); });
    slot.text = text;
    slot.offset = offset;
    slot.value = T();
    return slot.value;
  }

 private:
  struct Slot {
    std::weak_ptr<const std::string> text;
    size_t offset = ~size_t{0};
    T value;
  };
  TSlotSets<Slot, N> slots_;
};

// Sets a type tag. Tags are a character or two, so they are copied here
// rather than through a library call; a tag of the same length is written
// over in place, which costs no more than comparing it. Set after every
// value worked out, so it is always written in place in the caller.
[[gnu::always_inline]] inline void SetTag(std::string& tag, std::string_view value) {
  const size_t n = value.size();
  if (tag.size() == n && n <= 2) {
    char* out = tag.data();
    if (n > 0) out[0] = value[0];
    if (n > 1) out[1] = value[1];
    return;
  }
  tag.assign(value);
}

// The same for a one-character tag ("e", "s").
[[gnu::always_inline]] inline void SetTag(std::string& tag, char value) {
  if (tag.size() == 1)
    tag[0] = value;
  else
    tag.assign(1, value);
}

class TRunCache {
 public:
  // The statement planned at the position, valid for the generation; null
  // when there is none.
  TStatementPlan* FindStatement(const ProgPos& pc, uint64_t generation) {
    return FindStatement(pc.text, pc.offset, generation);
  }
  TStatementPlan* FindStatement(const ProgText& text, size_t offset, uint64_t generation) {
    TStatementPlan* set = statements_.Find(PositionSet(text.get(), offset, kStatementSlots));
    if (!set || !enabled) return nullptr;
    for (size_t w = 0; w < kPositionWays; ++w)
      if (set[w].Matches(text, offset, generation)) return &set[w];
    return nullptr;
  }
  // The slot for a plan at a position (it replaces what was there).
  TStatementPlan& StatementSlot(const ProgText& text, size_t offset) {
    return statements_.Take(PositionSet(text.get(), offset, kStatementSlots), [&](const TStatementPlan& p) {
      return p.offset == offset && SameProgText(p.text, text);
    });
  }

  // Records that reading at the position pushed `target` as an item and
  // stopped at `end` (a kPush or kPushThenRead plan), or, with another
  // kind, what else reading found there (the plan is given back for the
  // fields of that kind).
  TStatementPlan& PlanPush(const ProgText& text, size_t offset, uint64_t generation, TStatementPlan::Kind kind,
                           size_t end, const std::string& target) {
    TStatementPlan& plan = StatementSlot(text, offset);
    plan.text = text;
    plan.offset = offset;
    plan.generation = generation;
    plan.kind = kind;
    plan.end = end;
    plan.target = target;
    plan.valueText.clear();
    plan.value = TExprPlan();
    plan.node.reset();
    plan.nodeGeneration = TStatementPlan::kNoGeneration;
    plan.ifRead.reset();
    plan.switchRead.reset();
    plan.element.reset();
    plan.entry.reset();
    plan.command = false;
    plan.noLineEndAfter = false;
    plan.after = TLineEndsAfter();
    return plan;
  }

  // Records that reading at the position found the word もし alone, to be
  // run as the command with its condition starting at `end` (a kIf plan).
  void PlanIf(const ProgText& text, size_t offset, uint64_t generation, size_t end) {
    PlanPush(text, offset, generation, TStatementPlan::kIf, end, std::string());
  }

  // The pre-read form of an argument text, made by `make` when the text has
  // none or one of an older generation.
  template <class Make>
  const TExprPlan& Expression(std::string_view text, uint64_t generation, Make&& make) {
    auto it = expressions_.find(text);
    if (it != expressions_.end() && (it->second.generation == generation || it->second.fixed)) return it->second;
    if (it == expressions_.end()) {
      if (expressions_.size() >= kMaxExpressions) expressions_.clear();
      it = expressions_.emplace(std::string(text), TExprPlan()).first;
    }
    make(it->second);
    it->second.generation = generation;
    return it->second;
  }

  // The pre-read form of the argument text read at a position of a program
  // text: found by the text's identity and the offset, so the argument
  // text is not hashed (only compared: two readers may read different
  // texts from one position).
  template <class Make>
  const TExprPlan& ExpressionAt(const ProgText& text, size_t offset, std::string_view argText, uint64_t generation,
                                Make&& make) {
    TPositionedExpr* kept = expressionsAt_.Find(text, offset);
    if (kept && kept->plan.generation == generation && kept->text == argText) return kept->plan;
    if (!kept) kept = &expressionsAt_.Put(text, offset);
    make(kept->plan);
    kept->plan.generation = generation;
    kept->text.assign(argText);
    return kept->plan;
  }

  // Where a run of word characters ends the word read from it (how many
  // bytes), made by `split` when not known for the generation.
  template <class Split>
  size_t SplitOf(std::string_view run, uint64_t generation, Split&& split) {
    if (!enabled) return split();
    SplitEntry& entry = splits_[std::hash<std::string_view>()(run) & (kSplitSlots - 1)];
    if (entry.generation == generation && entry.run == run) return entry.length;
    entry.length = split();
    entry.run.assign(run);
    entry.generation = generation;
    return entry.length;
  }

  // The items of a command's argument pattern, split by `split` the first
  // time. Found by the command's word (`owner`) and checked against its
  // pattern text, so the text is compared, not hashed. The reference stays
  // valid until the next call.
  template <class SplitPattern>
  const std::vector<std::string>& PatternOf(const void* owner, const std::string& pattern, SplitPattern&& split) {
    const auto id = reinterpret_cast<uintptr_t>(owner);
    PatternEntry& entry = patterns_[((id >> 4) ^ (id >> 12)) & (kPatternSlots - 1)];
    if (entry.owner == owner && entry.pattern == pattern) return entry.items;
    entry.items = split(pattern);
    entry.owner = owner;
    entry.pattern = pattern;
    return entry.items;
  }
  // A buffer for the texts argument matching takes off the stack.
  std::vector<std::string> matchedTexts;

  // The statement planned whole from where a statement plan found here
  // starts (its `command` set). It is kept in the slot of the same index as
  // the statement plan, so it is found with it: a statement plan is marked
  // `command` only when its whole statement is planned, and planning at
  // another position into the same index replaces the statement plan
  // first, which unmarks it.
  TCommandPlan* CommandOf(const TStatementPlan& plan) {
    const size_t index = statements_.IndexOf(&plan);
    const std::unique_ptr<TCommandPlan>* slot = commandPlans_.Find(index);
    return slot ? slot->get() : nullptr;
  }
  // The plan to fill for the statement plan's whole statement: the one kept
  // there, or a new one when none is kept or the one kept is busy (then
  // it is kept aside until its handlers are done with it).
  TCommandPlan& CommandSlot(const TStatementPlan& plan) {
    std::unique_ptr<TCommandPlan>& slot = commandPlans_[statements_.IndexOf(&plan)];
    if (!retiredPlans_.empty())
      std::erase_if(retiredPlans_, [](const std::unique_ptr<TCommandPlan>& p) { return p->busy == 0; });
    if (slot && slot->busy) retiredPlans_.push_back(std::move(slot));
    if (!slot) slot = std::make_unique<TCommandPlan>();
    return *slot;
  }

  // Block texts and もし statements read at a position.
  TPositionSlots<TBlockRead, 1024> blocks;
  // Held by pointer: a condition may run code that reads another もし into
  // the same slot while the statement is still in use.
  TPositionSlots<std::shared_ptr<TIfRead>, 512> ifs;
  // Nested runs from a place (RunStraight). Held by pointer: a step may
  // call the same body, which may learn it again in another generation.
  TPositionSlots<std::shared_ptr<TStraightRun>, 256> straightRuns;
  // ループ conditions, by the loop's block text (at kLoopConditionAt).
  TPositionSlots<std::shared_ptr<TLoopCondition>, 128> loopConditions;
  static constexpr size_t kLoopConditionAt = ~size_t{0} - 1;
  // Planned assignments run with their line ends (RunPureStatement).
  TPositionSlots<TPureRun, 256> pureRuns;

  // Texts longer than this are not worth keeping.
  static constexpr size_t kMaxExpressionText = 256;

  // Off: everything is read afresh (tests compare the two ways).
  bool enabled = true;

  // Moved on when a statement learns in a generation that it may run as one
  // that runs nothing (TPureRun::neverEpoch).
  uint64_t neverEpoch = 0;

  // Counts the line marks read, so that a reader can tell whether it
  // crossed a line (which moves the current line: not something to skip).
  uint64_t lineMarks = 0;

  // The frame bodies made (TFrameBody), which refer to each other by
  // pointer: kept until the cache goes, up to a bound (a script that
  // redefines its words in a loop makes a body per definition). Found by
  // where they begin and the generation they hold in: a body called from
  // two places (a recursion and its first call) has one for each.
  const TFrameBody* FrameBody(const std::string* text, size_t offset, uint64_t generation) const {
    auto it = frameIndex_.find(FrameKey{text, offset, generation});
    return it == frameIndex_.end() ? nullptr : it->second.get();
  }
  bool FrameBodiesFull(size_t more) const { return frameIndex_.size() + more > kMaxFrameBodies; }
  void KeepFrameBody(std::unique_ptr<TFrameBody> body) {
    const FrameKey key{body->text.get(), body->offset, body->generation};
    frameIndex_.emplace(key, std::move(body));
  }

  // The statement plans' slots (PositionSet picks a set of them).
  static constexpr size_t kStatementSlots = 1024;

 private:
  static constexpr size_t kMaxExpressions = 4096;
  static constexpr size_t kMaxFrameBodies = 1024;
  struct FrameKey {
    const std::string* text;
    size_t offset;
    uint64_t generation;
    bool operator==(const FrameKey&) const = default;
  };
  struct FrameKeyHash {
    size_t operator()(const FrameKey& k) const {
      return std::hash<const void*>()(k.text) ^ (k.offset * 0x9E3779B97F4A7C15ull) ^ (k.generation * 0xC2B2AE3D27D4EB4Full);
    }
  };
  std::unordered_map<FrameKey, std::unique_ptr<TFrameBody>, FrameKeyHash> frameIndex_;

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  };

  TSlotSets<TStatementPlan, kStatementSlots> statements_;
  // Beside statements_, index for index (CommandOf).
  TLazySlots<std::unique_ptr<TCommandPlan>, kStatementSlots, 64> commandPlans_;
  // Plans replaced while a handler was running them.
  std::vector<std::unique_ptr<TCommandPlan>> retiredPlans_;
  struct TPositionedExpr {
    TExprPlan plan;
    std::string text;  // the argument text
  };
  TPositionSlots<TPositionedExpr, 1024> expressionsAt_;
  struct SplitEntry {
    std::string run;
    uint64_t generation = ~uint64_t{0};
    size_t length = 0;
  };
  static constexpr size_t kSplitSlots = 512;
  TLazySlots<SplitEntry, kSplitSlots> splits_;
  std::unordered_map<std::string, TExprPlan, Hash, Equal> expressions_;
  struct PatternEntry {
    const void* owner = nullptr;
    std::string pattern;
    std::vector<std::string> items;
  };
  static constexpr size_t kPatternSlots = 256;
  TLazySlots<PatternEntry, kPatternSlots> patterns_;

 public:
  // What a command word or a label name found among the global words, for
  // the generation it was looked up in (normalised lookup). The same few
  // names are looked up at every statement, so they are placed here by
  // their length and their first and last characters and then compared,
  // not hashed whole again by the word table. A local word is never kept:
  // each call has its own.
  struct TWordHit {
    std::string name;
    uint64_t generation = ~uint64_t{0};
    PHashNode node;  // null: no word of that name
    bool Is(std::string_view word, uint64_t gen) const { return generation == gen && SameText(name, word); }
  };
  TWordHit& WordHit(std::string_view name, uint64_t generation) {
    // The generation takes part, so a name looked up both inside a call
    // with locals and outside it keeps both answers.
    uint64_t h = generation * 0x9E3779B97F4A7C15ull + name.size();
    if (!name.empty()) {
      const auto front = static_cast<unsigned char>(name[0]);
      const auto back = static_cast<unsigned char>(name[name.size() - 1]);
      const auto beforeBack = static_cast<unsigned char>(name[name.size() > 1 ? name.size() - 2 : 0]);
      h = (h ^ (front | (back << 8) | (beforeBack << 16))) * 0x100000001B3ull;
    }
    return wordHits_[(h ^ (h >> 23)) & (kWordHitSlots - 1)];
  }

 private:
  static constexpr size_t kWordHitSlots = 256;
  TLazySlots<TWordHit, kWordHitSlots> wordHits_;
};

}  // namespace pino
