// The runtime's root object. TfrmPino owns the interpreter state, the handler
// table of the built-in commands and the last-result tag, and reaches the
// window layer, the dialogs and the event loop only through narrow
// interfaces, so the interpreter builds and runs without Qt.
//
// The methods are grouped by the file that implements them:
//   executor.cpp     the run loop and statements, assignments, block ends
//   word_reader.cpp  how a word ends (particle boundaries, known words)
//   expressions.cpp  argument texts, terms, literals and the calculator
//   arguments.cpp    argument matching and the handler calling convention
//   registry.cpp     registration of the built-in words, the handler table
//   commands/function_commands.cpp  calls of declared library functions
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/builtin_words.h"
#include "core/machine_stack.h"
#include "core/pino_base.h"
#include "core/prog_pos.h"
#include "core/run_cache.h"
#include "core/word_table.h"

namespace pino {

class TfrmPino;
class IClipboard;
class IDebugWindows;
class IDialogHost;
class IEventLoop;
class IPrintTarget;
class IWindowSystem;
class IWindowList;
class TMediaSession;

// A command handler: takes its arguments from the argument stack, the last
// pattern item first, and writes its result with SetResult.
using CommandHandler = void (*)(TfrmPino&);

// One slot per command id 0..600. A slot without a handler raises an error
// that names the command; it never succeeds silently.
class HandlerTable {
 public:
  HandlerTable() { slots_.fill(nullptr); }
  void Set(int id, CommandHandler handler) {
    if (id >= 0 && id < kHandlerSlotCount) slots_[static_cast<size_t>(id)] = handler;
  }
  CommandHandler Get(int id) const {
    return id >= 0 && id < kHandlerSlotCount ? slots_[static_cast<size_t>(id)] : nullptr;
  }

 private:
  std::array<CommandHandler, kHandlerSlotCount> slots_;
};

// A point and a rectangle read from script text.
struct TPinoPoint {
  int32_t x = 0, y = 0;
};
struct TPinoRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The argument values of a user-word call. Each is kept the way a word
// keeps its value, in both forms: a number passed as a number reaches the
// local it is read into as that number, and is written as digits only when
// something reads it as text. The words are kept from call to call.
class TCallArguments {
 public:
  TCallArguments() = default;
  TCallArguments(TCallArguments&& other) noexcept { swap(other); }
  TCallArguments& operator=(TCallArguments&& other) noexcept {
    swap(other);
    return *this;
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear() { count_ = 0; }
  // `count` values; the caller gives each its value.
  void resize(size_t count) {
    // The words are there from an earlier call nearly always.
    if (words_.size() < count) [[unlikely]] Grow(count);
    count_ = count;
  }
  void push_back(std::string text) {
    resize(count_ + 1);
    words_[count_ - 1]->SetText(std::move(text));
  }
  THashNode& operator[](size_t i) { return *words_[i]; }
  const THashNode& operator[](size_t i) const { return *words_[i]; }
  void swap(TCallArguments& other) noexcept {
    words_.swap(other.words_);
    std::swap(count_, other.count_);
  }

 private:
  [[gnu::noinline]] void Grow(size_t count) {
    while (words_.size() < count) words_.push_back(std::make_unique<THashNode>());
  }
  std::vector<std::unique_ptr<THashNode>> words_;
  size_t count_ = 0;
};

class TfrmPino {
 public:
  // More run-control records than this mean a runaway program.
  static constexpr int kMaxRecords = 65535;
  TfrmPino();
  ~TfrmPino();
  TfrmPino(const TfrmPino&) = delete;
  TfrmPino& operator=(const TfrmPino&) = delete;

  TPinoBase base;
  HandlerTable handlers;
  // Type tag of the most recent result or evaluation: "s" text, "e" number,
  // "hs" the text form of a whole dictionary, empty for no value.
  std::string lastTag;
  // The built-in command being executed (its name is used in messages).
  // Not owned: whoever runs a handler holds the command's word while it
  // runs, and a command word lives as long as the word table, so setting
  // it on every statement costs no count kept on the word.
  class TCurrentCommand {
   public:
    TCurrentCommand& operator=(const PHashNode& node) {
      node_ = node.get();
      return *this;
    }
    TCurrentCommand& operator=(const THashNode* node) {
      node_ = node;
      return *this;
    }
    const THashNode* get() const { return node_; }
    const THashNode* operator->() const { return node_; }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const PHashNode& node) const { return node_ == node.get(); }

   private:
    const THashNode* node_ = nullptr;
  };
  TCurrentCommand currentCommand;
  std::string appTitle = "ぴのたる";
  // The argument array of the last user-word call (引数取得, 引数得る).
  TCallArguments callArguments;

  // Services (not owned; null where a test does without them).
  IDialogHost* dialogs = nullptr;
  IEventLoop* loop = nullptr;
  IWindowSystem* windows = nullptr;
  IWindowList* windowList = nullptr;  // the desktop's windows (process and key commands)
  IClipboard* clipboard = nullptr;
  const IPlatformValues* platform = nullptr;
  // The error and debug windows; null in headless runs (the error window
  // then goes to the dialog host and answers 終了, the debug window is not
  // shown).
  IDebugWindows* debugWindows = nullptr;
  // Sound and media (the window layer's; null where a test does without).
  TMediaSession* media = nullptr;
  // The printer of the printing commands (the window layer's; null where a
  // test does without).
  IPrintTarget* printer = nullptr;
  // Asked when a command's handler slot is empty, before that is reported:
  // the runtime loads the handler areas it keeps in a module and refills the
  // table. True when the table may have changed.
  std::function<bool()> loadHandlerModule;

  // ---- registry.cpp -------------------------------------------------------
  // Fills the handler table and enters every built-in word into the (cleared)
  // word table; keeps the held system words in `base`.
  void RegisterBuiltinWords();

  // ---- executor.cpp -------------------------------------------------------
  // Runs statements from the program counter until it is nil, the text ends
  // with no record left in the current frame, or a quit is requested.
  // `lastStep`: where the step before began, for a caller that ran it.
  void RunProgram(const ProgPos* lastStep = nullptr);
  // RunProgram for a nested run, which goes through the steps it learned
  // from the same place while they hold. With `inLoop`, the body of a call
  // in command form entered by the run loop's step: the steps stop when
  // the call returns or where they stop holding, and the run loop goes on
  // from there (it runs the whole body while none are learned).
  struct StraightInLoop {
    ProgPos* outerStep;  // the run loop's step start, told where the last step began
    int records;         // the frame's records with the call's own
  };
  void RunStraight(StraightInLoop* inLoop = nullptr);
  // The run loop's step at the program counter: false when the loop ends.
  bool RunLoopStep(ProgPos& previous, bool& hasPrevious);
  // A failure in a step (in flight), handled as the run loop handles one.
  void HandleStepFailure(const ProgPos& start);
  // Reads and acts on one item at `pc`.
  void ExecuteStatement(ProgPos& pc);
  // ExecuteStatement where no plan holds: the item read from the text.
  void ReadStatement(ProgPos& pc);
  // Ends a statement: pops the command word and runs it.
  void CallPendingCommand() { CallPendingCommand(nullptr); }
  // Error dispatch of the run loop: error label, error window or ignore.
  void HandleRunError(const std::string& message, bool isPinoError, const ProgPos& statementStart);
  // Assignments: "X は Y", "X = Y", "部品の、項目名は、値", table cells.
  void ExecAssignment(std::string target, ProgPos& pc);
  void AssignPartProperty(std::string target, ProgPos& pc);
  // The assignment "owner の target は valueText" once read; with `hints`,
  // the key and the value are worked out with what they keep.
  void AssignEntry(const std::string& owner, const std::string& target, const std::string& valueText,
                   TEntryAssign* hints);
  void AssignEntry(TEntryAssign& entry) { AssignEntry(entry.owner, entry.key, entry.value, &entry); }
  // Block statements: N回, case lines of 条件分岐, "?" conditions.
  void ExecRepeatCount(const std::string& countText, ProgPos& pc);
  void ExecSwitch(const std::string& caseText, ProgPos& pc);
  void ExecQuestionIf(ProgPos& pc);
  // The branch parser of もし and "?" (conditions.cpp).
  void ParseIfBranches(ProgPos& pc, bool branchWordFollows);
  // もし: the condition up to its end word, its rewrite into operators, the
  // truth of a value, and the clause reader (conditions.cpp).
  std::string ScanConditionEnd(ProgPos& pc);
  std::string TranslateConditionWords(std::string_view condition);
  bool ConditionTruth(const std::string& value);
  // A もし condition pre-read: usable only when it is one term followed by
  // operators, where the pre-read form gives what the calculator gives.
  void PlanCondition(std::string_view condition, TExprPlan& plan);
  // The value goes into a word of its own: a number stays a number.
  bool RunConditionPlan(const TExprPlan& plan, THashNode& value) { return RunPlanInto(plan, nullptr, &value, nullptr); }
  // A condition with call terms, by its call plan (plan.calls); false
  // (nothing run) when the plan no longer holds.
  bool RunConditionCalls(const TExprPlan& plan, THashNode& value) { return RunCallPlan(plan, nullptr, &value); }
  // A numeric plan worked out on whole numbers by its whole steps, lastTag
  // "e": false (nothing done) when it has none or a value is not a whole
  // number (RunPlanInto then decides). The plan is of this generation.
  bool RunWholePlan(const TExprPlan& plan, const TKnownWhole* known, int64_t& result);
  // StackNearlyFull for code that asks at the same depths again and again:
  // the stack has room at a depth no deeper than one found to have room.
  bool RoomOnStack() {
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (here >= stackRoomFrom) return true;
    if (StackNearlyFull()) return false;
    stackRoomFrom = here;
    return true;
  }
  uintptr_t stackRoomFrom = ~uintptr_t{0};
  // Reads a clause of もし into `record`; gives the line its text begins on.
  int ReadClauseBlock(TRunControl& record, ProgPos& pc);
  // A planned assignment whose value runs nothing, run (false: not one).
  bool AssignPlanned(TStatementPlan& plan, TKnownWhole* known = nullptr);
  bool AssignElementPlanned(const TStatementPlan& plan, THashNode& table, TKnownWhole* known);
  std::string elementValue_;  // the text AssignElementPlanned writes
  void FindPlannedTarget(TStatementPlan& plan);
  // A planned assignment that runs nothing, run to its end (null: not one).
  // With `leadingLineEnds`, when the statement is known not to run so, the
  // planned line ends before it are stepped (pc then stands after them).
  // `ifsAsked` keeps what PureIfsAllowed said for the caller's next call
  // (-1: not asked yet).
  // `wholeBlock`, when given, gets the block kept whole at pc when it ran
  // to its end that way (RunPureBlock runs it again).
  THashNode* RunPureStatement(ProgPos& pc, TKnownWhole* known = nullptr, bool leadingLineEnds = false,
                              int* ifsAsked = nullptr, std::shared_ptr<std::vector<TPureRun>>* wholeBlock = nullptr);
  THashNode* RunPureAgain(ProgPos& pc, TPureRun& last, TKnownWhole* known, int& ifsAllowed);
  bool RunPureBlock(ProgPos& pc, std::vector<TPureRun>& block, TKnownWhole* known, int& ifsAllowed,
                    THashNode*& written);
  void MarkNeverPure(const ProgPos& pc, TPureRun& at);
  // The last place RunPureStatement found a statement that cannot run as
  // one that runs nothing in its generation, with the planned line ends
  // before it: a loop whose block starts with such a statement (a call)
  // steps them from here on every pass without finding the place again.
  // The text is held so that its address names it while kept.
  struct TNeverPureAt {
    ProgText text;
    size_t start = 0, end = 0;
    uint64_t generation = 0, marks = 0;
    int line = 0;
  } neverPureAt_;
  // Steps the line ends before the statement at pc as RunPureStatement
  // would when neverPureAt_ names it; false when it does not.
  bool StepBeforeNeverPure(ProgPos& pc);
  // Moves past planned line ends, as reading them would: to `end`, with the
  // line marks they read and the current line they leave.
  [[gnu::always_inline]] void PassLineEnds(ProgPos& pc, size_t end, uint64_t marks, int line) {
    pc.offset = end;
    if (marks) {
      runCache.lineMarks += marks;
      base.currentLine = line;
    }
  }
  THashNode* RunPureStep(ProgPos& pc, TKnownWhole* known, bool* never = nullptr);
  static bool NeverPure(const TStatementPlan& plan);
  THashNode* RunPureOne(ProgPos& pc, TStatementPlan& plan, TKnownWhole* known);
  // A planned もし that runs nothing (conditions pre-read, the clause taken
  // one planned assignment), its clause run; pc and the lines are left to
  // the caller. Null (nothing done) when it is not one. `allowed`: what
  // PureIfsAllowed says is known to hold (nothing between the statements
  // of one RunPureStatement changes it).
  THashNode* RunPureIf(const TStatementPlan& plan, TKnownWhole* known, bool allowed = false);
  // A clause of several statements run by RunPureIf from its kept block.
  THashNode* RunPureClause(TIfRead& read, TClauseRead& clause, TKnownWhole* known);
  // Set (to the program counter) while a loop runs its kept block in place
  // (CheckRunControl): a clause of several statements that stops after
  // some of them ran is then entered as the run loop enters a clause, and
  // the loop goes on from the statement that did not run.
  ProgPos* pureClauseEntry_ = nullptr;
  bool PureIfsAllowed();
  // The もし command run from a statement planned as the word もし alone.
  bool RunPlannedIf(TStatementPlan& plan);
  // A statement of 条件分岐 kept whole with its case lines (TSwitchRead,
  // switch_statement.cpp): run from the plan at its start (false: nothing
  // done), or as one that runs nothing (its value and the choices compared
  // pre-read, the block taken one planned assignment running nothing; pc
  // and the lines left to the caller; null: not one, nothing done).
  bool RunPlannedSwitch(ProgPos& pc, TStatementPlan& plan);
  THashNode* RunPureSwitch(const TStatementPlan& plan, TKnownWhole* known);
  // A planned line end (or text end) with nothing pending, stepped over.
  void StepLineEnd(ProgPos& pc, const TStatementPlan& plan);
  void StepLineEnds(ProgPos& pc);
  // After a planned statement run as one step of the run loop: nothing the
  // loop checks between steps stops the planned line ends after it from
  // being stepped in the same step, by StepLineEndsAfter (which does what
  // they did the last time when that is known).
  bool LineEndsMayFollow(const ProgPos& pc) const;
  void StepLineEndsAfter(ProgPos& pc, TLineEndsAfter& after);
  void LearnLineEndsAfter(ProgPos& pc, TLineEndsAfter& after);
  THashNode* RunPureAfterLineEnds(ProgPos& pc, TStatementPlan& first, TKnownWhole* known,
                                  TStatementPlan** ran = nullptr, bool* never = nullptr);
  void SkipBlanksAndLines(ProgPos& pc);
  // Calls a declared DLL function with the arguments on the stack; the
  // result goes into それ with its tag (commands/function_commands.cpp).
  void CallDllFunction(const PHashNode& node);
  // Part values and properties (the window layer supplies them).
  void AssignPartValue(const PHashNode& node, const std::string& value);
  void SetPartProperty(const PHashNode& node, const std::string& property, const std::string& valueText);
  // Called at each line break when "-linestop" is given (the debug window).
  std::function<void()> lineStopHook;
  // Runs a word by its kind (command, label or user word, DLL function).
  void RunWord(const PHashNode& node);
  // The block-end step: pops the top run-control record and repeats a loop,
  // returns from a call or leaves a block. From the run loop
  // (`runPureBlocks`), a loop whose block is one assignment that runs
  // nothing goes round without returning to it for each pass.
  void CheckRunControl(bool runPureBlocks = false);
  // At a line break: reads the line mark that follows into the current line.
  void ReadLineMark(std::string_view text, size_t& pos);
  // Runs from a position in a fresh run-control frame until the program
  // counter comes back to nil (labels used as terms, the exit label, timers);
  // the program counter and the frame are restored afterwards.
  void RunNested(const ProgPos& target);
  // The same for a run that `start(*this, context)` begins from a nil
  // program counter (a user function called with name(…) pushes its call
  // record). Every nested run goes through here: past kMaxNestedRuns open
  // runs (as deep as 呼ぶ goes), or when the machine stack is nearly full,
  // it raises the stack-full error, so a runaway recursion ends soon and
  // never overflows the stack.
  void RunNestedCore(void (*start)(TfrmPino&, const void*), const void* context);
  static constexpr int kMaxNestedRuns = 20000;
  int nestedRuns = 0;
  // What a nested run puts back when it ends: the program counter, and the
  // texts of the interrupted statement when any were waiting.
  struct NestedRun {
    ProgPos saved;
    std::vector<std::string> outerArgs;
    bool started = false, argsAside = false;
  };
  void SetOuterArgsAside(NestedRun& run);
  void LeaveNestedRun(NestedRun& run);
  // Argument stacks of finished nested runs, emptied, kept for the next.
  std::vector<std::vector<std::string>> spareArgStacks;
  static constexpr size_t kSpareArgStacks = 64;
  // Buffers of a call's argument texts and values, kept from call to call
  // (one set of values for each call being set up at a time).
  std::vector<std::string> spareCallTexts;
  std::vector<TCallArguments> spareCallValues;
  static constexpr size_t kSpareCallValues = 64;
  TCallArguments TakeCallValues() {
    if (spareCallValues.empty()) return TCallArguments();
    TCallArguments values = std::move(spareCallValues.back());
    spareCallValues.pop_back();
    values.clear();
    return values;
  }
  void GiveBackCallValues(TCallArguments&& values) {
    if (spareCallValues.size() < kSpareCallValues) spareCallValues.push_back(std::move(values));
  }
  // The values of calls used as terms, one set for each such call being set
  // up, by nesting depth: taken and given back without moving them.
  std::vector<std::unique_ptr<TCallArguments>> termCallValues;
  size_t termCallDepth = 0;
  // Pushes the call record and moves into the word's body (its arguments
  // already in callArguments).
  void EnterUserWord(const THashNode& node);
  // A call's body runs under its label's file name; a return puts the
  // caller's name back (its number is in the call record). The names are
  // written into the same buffer, so a long path allocates nothing.
  // Most calls return into the file they ran in: nothing to write then.
  void RestoreFileName(uint32_t callerFile) {
    const std::string& name = base.runControl.FileName(callerFile);
    if (!SameText(base.fileName, name)) base.fileName.assign(name);
  }
  // それ's value (both forms) and tag, kept around a call used as a term;
  // one per open call, taken and given back in nesting order.
  struct KeptValue {
    std::unique_ptr<THashNode> node;
    std::string tag;
  };
  // Each stays where it is while a deeper call takes its own.
  std::vector<std::unique_ptr<KeptValue>> keptValues;
  size_t keptDepth = 0;
  [[gnu::always_inline]] KeptValue& TakeKeptValue() {
    if (keptDepth == keptValues.size()) keptValues.push_back(std::make_unique<KeptValue>());
    return *keptValues[keptDepth++];
  }
  void GiveBackKeptValue() { --keptDepth; }
  [[gnu::always_inline]] void KeepSore(KeptValue& kept) {
    THashNode& sore = Sore();
    if (!kept.node) kept.node = std::make_unique<THashNode>();
    // Both forms are kept: a number is not written out only to be put back.
    if (sore.table)
      kept.node->SetText(sore.GetValue());
    else
      kept.node->CopyValue(sore);
    CopyTag(kept.tag, sore.typeTag);
  }
  // The kept value is moved back, not copied: what それ held after the
  // call has been read.
  void RestoreSore(KeptValue& kept) {
    THashNode& sore = Sore();
    sore.table.reset();
    sore.TakeValue(*kept.node);
    CopyTag(sore.typeTag, kept.tag);
  }
  // A tag is a character or two, and a call's tag often differs in length
  // from the one kept ("" before, "e" after): it is cut or grown by the
  // characters missing and written over, not assigned anew.
  static void CopyTag(std::string& tag, const std::string& value) {
    const size_t n = value.size();
    if (tag.size() > n) tag.resize(n);
    while (tag.size() < n) tag.push_back(value[tag.size()]);
    for (size_t i = 0; i < n; ++i) tag[i] = value[i];
  }
  // Runs a call used as a term (`call`, with bare arguments) with それ kept
  // around it: `read` takes the call's result from それ, whose tag becomes
  // lastTag, before それ is put back (`read` may take its text away).
  template <class Call, class Read>
  void CallKeepingSore(Call&& call, Read&& read) {
    KeptValue& kept = TakeKeptValue();
    KeepSore(kept);
    base.bareArguments = true;
    try {
      call();
    } catch (...) {
      base.bareArguments = false;
      GiveBackKeptValue();
      throw;
    }
    base.bareArguments = false;
    THashNode& sore = Sore();
    read(sore);
    SetTag(lastTag, sore.typeTag);
    RestoreSore(kept);
    GiveBackKeptValue();
  }
  // Calls a label or user word: binds its arguments when it has a pattern,
  // pushes a call record and moves the program counter to the label.
  void CallUserWord(const PHashNode& node);
  // The call syntax word(a,b) for the word just read; `pos` is at "(".
  // Returns the value (それ's value after the call); lastTag is set.
  std::string CallUserFunction(const std::string& word, std::string_view text, size_t& pos);
  // True when the item is one of the loop words that take the following
  // text as their block (繰り返す, 反復, ループ).
  static bool IsBlockWord(std::string_view item);
  // A command, label or DLL word of that name: exact name first, then the
  // normalised one.
  PHashNode FindCallable(std::string_view name);
  // The one-shot script timer (タイマー設定): its pending timer (0: none)
  // and the file of its label.
  int scriptTimer = 0;
  std::string timerLabelFile;
  void StartScriptTimer(int milliseconds);
  void StopScriptTimer();
  // The timer fired: runs its label now (idle) or redirects the running
  // executor to it.
  void ScriptTimerFired();
  // Runs the code bound to an event slot (0 イベント, 1 click …) of the
  // part of that id: to its end when the script is idle, else by
  // redirecting the running statement to it.
  void RunPartEvent(int id, int slot = 0);
  // The runner every event shares (part events, the timer, DDE macros,
  // sockets): an idle script (nil program counter or the end of its text)
  // runs the label to its end in a frame of its own; a running one is
  // redirected there by a kind-5 record that brings it back. A non-empty
  // `labelFile` names the file of the label's text in error lines.
  void RunEventLabel(const ProgPos& target, const std::string& labelFile = std::string());
  // Set when an error stopped the program (the process then exits non-zero).
  bool stoppedByError = false;
  // Shows the warning and error window for the error log. 終了 stops the
  // program (quit requested, program counter cleared, main window closed);
  // 実行を続ける returns and the run goes on; デバッグする shows the debug
  // window first.
  void ShowErrorWindow();
  // Shows the debug window (a non-empty `findText` is searched for); its
  // answer switches line-stop mode or closes the main window.
  void ShowDebugWindow(const std::string& findText = std::string());

  // ---- word_reader.cpp ----------------------------------------------------
  // Reads a word at `pos` the way the executor splits words: particle
  // boundaries, known words read whole (see docs/language.md).
  std::string ReadScriptWord(std::string_view text, size_t& pos);
  // The particle after a value (a number, a literal, a bracket): ends where
  // the rest names a command (3秒待つ, 「…」のどれか尋ねる).
  std::string ReadParticle(std::string_view text, size_t& pos);
  // True when the name, normalised, names a word of the word table.
  bool NamesWord(std::string_view name);

  // ---- expressions.cpp ----------------------------------------------------
  // Evaluates an argument text; sets lastTag (an empty text leaves it).
  std::string EvalArgText(std::string_view text);
  // Reads and evaluates one term at pos; sets lastTag.
  std::string EvalTerm(std::string_view text, size_t& pos);
  // Evaluates the expression at pos to the end of the text.
  std::string Calculate(std::string_view text, size_t& pos);
  std::string Calculate(std::string_view text) {
    size_t pos = 0;
    return Calculate(text, pos);
  }
  // Expands a literal text (literals joined by "&", embedded {expressions}).
  std::string ReadStringLiteral(std::string_view text);
  // A backquote, the text with every backquote doubled, a backquote.
  static std::string QuoteRawLiteral(std::string_view text);
  // A call term's result written back into an argument text: the value it
  // is, whatever tag the call left. A plain number is a number unless the
  // call said it is text; anything else is a raw literal, so a result such
  // as 0A, 1,234,567, text with line breaks or leading blanks is never read
  // again as program text.
  static std::string CallValueAsArgText(const std::string& value, std::string_view tag);
  // Reads an argument text as a reference to a known word (AのB, a variable
  // naming another word); true with the value when it is one.
  bool ResolvePossessive(std::string_view text, std::string& value);
  // A word ResolvePossessive did not read, as a statement's argument reads
  // it when it is evaluated: AのB whose A is a word is read as a term (the
  // name=value lines a variable holds), anything else is its own text.
  std::string PossessiveOrText(const std::string& word);
  // Cuts the text of a block argument at pc into the record (start, end,
  // text, file name).
  void ReadArgumentText(TRunControl& record, ProgPos& pc);
  // After a literal the executor has read: appends the "&" continuation and
  // the particle to the argument text.
  void ReadConcatArgument(std::string_view text, size_t& pos, std::string& argText);
  // The rest of the statement up to ";" or the line end, literals and
  // brackets kept whole.
  std::string ReadStatementText(std::string_view text, size_t& pos);
  // Text to number as expressions read it: StrToNumber, which also takes an
  // exponent after an integer ("2E15"), so a printed number reads back.
  static double TextToNumber(std::string_view text);
  // The same in the calculator's extended precision.
  static long double TextToExtended(std::string_view text);
  // "e" for a non-empty value starting with "$" or a digit, "s" for other
  // non-empty values; an empty value keeps the tag.
  static void SetTypeTagFromValue(THashNode& node);
  // A dictionary's words as name=value lines; lastTag "hs".
  std::string HashAsText(const THashNode& node);

  // ---- arguments.cpp ------------------------------------------------------
  // Matches the argument stack to the command's pattern and calls its
  // handler; a handler failure becomes one error line.
  void CallBuiltinCommand(const PHashNode& node);
  // The handler part of CallBuiltinCommand, for a stack already matched.
  void RunCommandHandler(const PHashNode& node);
  // Called in a catch block around a command's own work: the failure as the
  // command's error line ("『name』命令の実行中にエラー。…").
  [[noreturn]] void RethrowAsCommandError(const THashNode& node);
  // Rearranges the argument stack to the word's pattern; raises on mismatch.
  bool MatchArguments(const THashNode& node);
  // The particles of the word's pattern items, in order.
  const std::vector<std::string>& PatternItemsOf(const THashNode& node);
  static bool ParticleMatches(std::string_view tail, std::string_view particle);
  // The text ends in the particle or one that stands for it, on a character
  // boundary (an empty particle: always).
  static bool EndsInParticle(std::string_view text, std::string_view particle);
  void JoinSplitParticles(const std::vector<std::string>& items);
  bool JoinsSplitParticles(const std::vector<std::string>& items) const;
  // The last matching would have left the same texts with bare arguments
  // as without.
  bool matchedEitherWay_ = false;
  // … and it found every text in pattern order where it stood.
  bool matchedInOrder_ = false;
  // … after joining each text at these places with the one after it, in
  // turn (JoinSplitParticles).
  std::vector<size_t> joinedAt_;
  // The word a command word or a label name finds (normalised lookup), as
  // THashPn::Find gives it; kept per generation (run_cache.h).
  PHashNode FindCommandWord(std::string_view name) {
    if (runCache.enabled) {
      const uint64_t generation = base.words.Generation();
      const TRunCache::TWordHit& hit = runCache.WordHit(name, generation);
      if (hit.Is(name, generation)) return hit.node;
    }
    return LookUpCommandWord(name);
  }
  PHashNode LookUpCommandWord(std::string_view name);
  std::string PopArgText() { return base.args.PopArgText(); }
  std::string GetArgStr();
  // The same into `out`, whose room is used again when the top text's
  // pre-read form gives its value (a handler run on every pass of a loop
  // then makes no new text for it).
  void GetArgStrInto(std::string& out);
  // The same without a copy when the value is a text held as it stands (a
  // plain variable's, a literal's): a view of it, good until that word
  // changes; otherwise the value is made in `room` and the view is of it.
  std::string_view GetArgView(std::string& room);
  double GetArgNum();
  // The top text's value when what is kept of it knows it for a whole
  // number below 10^15 in size, written as its digits: popped, with the tag
  // reading it leaves. False (nothing popped) otherwise.
  bool PopArgWhole(int64_t& whole);
  // 引数得る's work once its number and word are known: argument `number`
  // (from 1) of the last call, both forms, into the word.
  void TakeCallArgument(THashNode& word, double number);
  // … with the argument found (null: the call has no such argument).
  void TakeArgumentValue(THashNode& word, const THashNode* value);
  // The same for the word a planned text's hint finds (the number written
  // as digits): false (nothing done) when the hint cannot vouch for it.
  bool TakeHintedArgument(TArgHint& hint, size_t number);
  PHashNode GetArgVar(bool createIfMissing);
  // The word the top text names as the running statement's plan learned it
  // on an earlier run (the text itself is not looked at): null when the
  // plan cannot vouch for it. Nothing is popped.
  const PHashNode* KnownTopWord();
  // What a handler found the top text to name (`name`: the name it looked
  // up), so KnownTopWord answers next time. Nothing is popped.
  void RememberTopWord(const PHashNode& node, std::string_view name);
  // Pops the top text as written into `raw`: the word it names as written
  // (THashPn::Find), null when none.
  PHashNode PopArgWordAsWritten(std::string& raw);
  void SetResult(std::string value, std::string_view tag);
  void ValueTypeTag(std::string_view value);
  TPinoPoint ParsePoint(std::string_view text);
  TPinoRect ParseRect(std::string_view text);
  // Splits a text at its top-level commas and pushes the pieces on the
  // argument stack; the number pushed.
  int ParseCallArguments(std::string_view text);

  // Convenience for handlers and the executor.
  THashNode& Sore() { return *base.Held(HeldWord::Sore); }

  // What reading statements and argument texts found, kept per text and
  // word-table generation (run_cache.h).
  TRunCache runCache;

 private:
  // Where a statement started, and the word-table generation then.
  struct StatementStart {
    size_t offset;
    uint64_t generation;
  };
  void AfterItem(ProgPos& pc, std::string item, const StatementStart* plainWord);
  bool PushConstantItem(ProgPos& pc, std::string& item, const StatementStart& start, uint64_t marks);
  bool PushBracketItem(ProgPos& pc, std::string& item, const StatementStart& start, const std::string& inner,
                       size_t innerAt, size_t parenEnd, const std::string& particle, bool literal = false);
  // The text a bracketed item (`inner` read at `innerAt`) or a literal with
  // embedded expressions (`literal`: `inner` is the literal) pushes, without
  // its particle, worked out as reading the item works it out.
  std::string WorkOutItem(const std::string& inner, const ProgText& text, size_t innerAt, bool literal);
  // A handler's argument text that was such an item, worked out as
  // EvalArgText works it out, with what its hint keeps.
  std::string EvalWorkedOutText(std::string_view text, TArgHint& hint);
  bool RunBracketPush(ProgPos& pc, TStatementPlan& plan);
  // With `wholes` (a user word's call), an item worked out on whole numbers
  // alone is kept as that number: its text in `values` is left empty and
  // its flag in `isWhole` set.
  bool RunPlannedBrackets(ProgPos& pc, TCommandPlan& made, std::vector<std::string>& values,
                          std::vector<int64_t>* wholes = nullptr, std::vector<char>* isWhole = nullptr);
  // A bracketed item's inner text worked out on whole numbers alone by its
  // pre-read form (false: nothing done, it is worked out as usual).
  bool WorkOutWholeItem(const std::string& inner, const ProgText& text, size_t innerAt, int64_t& whole);
  [[gnu::noinline]] bool PushWorkedOutTexts(ProgPos& pc, TCommandPlan& made);
  void WorkOutBracket(TCommandPlan::Bracket& b, const ProgText& text, std::string& value);
  std::deque<std::vector<std::string>> workedOutValues_;  // references stay as it grows
  size_t workedOutDepth_ = 0;
  // Items pushed by their plans since the stack was last empty, in a row
  // from `start` up to `next` in one text, in one generation with no line
  // mark read: a statement that then ends in a built-in command can be
  // planned whole (TCommandPlan).
  struct PushRun {
    const std::string* text = nullptr;
    size_t start = 0, next = 0;
    uint64_t generation = 0, marks = 0;
    int pushes = 0;
    bool active = false;
  };
  PushRun pushRun_;
  void NotePlannedPush(const ProgPos& pc, const TStatementPlan& plan);
  // A statement end reached right after such a run: where its statement
  // began, where the command is called, and where the statement end ends.
  struct StatementEnd {
    size_t start = 0, callAt = 0, end = 0;
    bool lineMark = false;
    int line = 0;
  };
  bool EndsPushRun(const ProgPos& pc, size_t at) const;
  void CallPendingCommand(const StatementEnd* end);
  // Arguments left on the stack after a command: the error names the
  // statement's own line and file (`line`, `file`) when the command moved
  // the program counter, else where the counter stands.
  [[noreturn]] void FailLeftOverArguments(const THashNode& node, bool moved, int line, uint32_t file);
  // 条件分岐 kept whole (switch_statement.cpp): learnt from a statement of
  // one planned push just run (the text pushed, and as matching left it).
  void LearnSwitch(const StatementEnd& end, const PHashNode& node, const std::string& pushed,
                   const std::string& matched);
  bool SwitchRunsHere(const TSwitchRead& sw) const;
  void ExtendSwitchCases(const ProgText& text, TSwitchRead& sw);
  bool PrepareSwitchCase(TSwitchCase& c, uint64_t generation);
  const std::string* SwitchChoice(const TSwitchCase& c, std::string& scratch);
  bool PureSwitchValue(TSwitchRead& sw, const TKnownWhole* known, bool& isWhole, int64_t& whole);
  TStatementPlan* SwitchBody(TSwitchRead& sw, TSwitchCase& c, uint64_t generation);
  void RunSwitchCases(ProgPos& pc, TSwitchRead& sw);
  void PlanCommandStatement(const StatementEnd& end, const PHashNode& node);
  bool RunCommandPlan(ProgPos& pc, TStatementPlan& plan);
  bool RunDirectCommand(TCommandPlan& made);
  bool RunUserWordPlan(ProgPos& pc, TCommandPlan& made);
  TLoopCondition* PlannedLoopCondition(const TRunControl& loop);
  // The ループ condition found last, with the block text it was found by
  // (held, so no other text can take its identity): a loop going round
  // finds its own again without looking it up by position.
  ProgText lastLoopBlock_;
  std::shared_ptr<TLoopCondition> lastLoopCondition_;
  bool LoopConditionTruth(TLoopCondition& condition, const TKnownWhole& known, bool& truth);
  void EvalHintedInto(std::string_view text, TArgHint& hint, THashNode& out);
  // The number of arguments a pattern takes (its "?").
  static int PatternArgumentCount(std::string_view pattern);
  // The matched texts on top of the stack worked out into callArguments
  // (nothing for a word without a pattern).
  void TakeCallArguments(const THashNode& node);
  void RunPlannedAssignment(ProgPos& pc, TStatementPlan& plan, bool own);
  void LearnStraight(TStraightRun& run, StraightInLoop* inLoop);
  void RunStraightSteps(TStraightRun& run, StraightInLoop* inLoop);
  // Where straight steps end: a nested run's run loop goes on from the last
  // one, else the run loop whose step began the call is told where it began.
  void FinishStraight(StraightInLoop* inLoop, ProgPos* last);
  // Command-form calls whose bodies run as straight steps inside their
  // caller's step, one inside the other; past kMaxStraightInLoop the body
  // runs in the run loop (no deeper machine stack).
  int straightInLoop_ = 0;
  static constexpr int kMaxStraightInLoop = 64;
  bool StraightCommandHolds(const TStraightStep& step) const;
  bool RunStraightStatement(ProgPos& previous, bool& hasPrevious, bool& ended);
  void EndCommandPlan(ProgPos& pc, TCommandPlan& made);
  void PassCommandEnd(ProgPos& pc, const TCommandPlan& made);
  const TCommandPlan* PlannedCommand(const TStatementPlan& plan);
  [[noreturn]] void FailCommandPlan(const TCommandPlan& made, const std::string* text, bool inHandler,
                                    int currentLine);
  // Where the run loop's current step began (RunProgram's own).
  ProgPos* stepStart_ = nullptr;
  // The command plan whose handler runs now, its texts pushed on the empty
  // stack, which then stood at `argPlanEdits_`: until the stack is changed
  // otherwise, the GetArg helpers find the top text's hint by its place.
  TCommandPlan* argPlan_ = nullptr;
  uint64_t argPlanEdits_ = 0;
  // Texts below the plan's own on the stack (a call term's, read while a
  // statement's items stand pushed).
  size_t argPlanBelow_ = 0;
  // A handler about to read the texts just pushed with what `plan` knows
  // of them; the outer plan is back when it ends, however it ends.
  struct ArgPlanInUse {
    TfrmPino& frm;
    TCommandPlan* outerPlan;
    uint64_t outerEdits;
    size_t outerBelow;
    ArgPlanInUse(TfrmPino& f, TCommandPlan* plan, size_t below = 0)
        : frm(f), outerPlan(std::exchange(f.argPlan_, plan)), outerEdits(std::exchange(f.argPlanEdits_, f.base.args.Edits())),
          outerBelow(std::exchange(f.argPlanBelow_, below)) {}
    ~ArgPlanInUse() {
      frm.argPlan_ = outerPlan;
      frm.argPlanEdits_ = outerEdits;
      frm.argPlanBelow_ = outerBelow;
    }
    ArgPlanInUse(const ArgPlanInUse&) = delete;
    ArgPlanInUse& operator=(const ArgPlanInUse&) = delete;
  };
  // The word a pushed text names, as its hint knows it without the text:
  // null when the hint cannot vouch for it.
  const PHashNode* HintedWord(TArgHint& hint);
  TArgHint* TopArgHint() {
    if (!argPlan_ || base.args.Edits() != argPlanEdits_) return nullptr;
    const size_t count = static_cast<size_t>(base.args.Count());
    if (count <= argPlanBelow_) return nullptr;
    return &argPlan_->hints[count - 1 - argPlanBelow_];
  }
  std::string EvalHintedText(std::string_view text, TArgHint& hint);
  bool RunHintedText(std::string_view text, TArgHint& hint, std::string& value);
  TExprPlan& HintPlan(std::string_view text, TArgHint& hint);
  void RememberHintWord(TArgHint& hint, const PHashNode& node, std::string_view name);
  const std::string* HintedTermText(TArgHint& hint);
  const std::string* HeldTermText(TArgHint& hint);
  // The line mark at a line end: where it ends and the current line it
  // gives, read without moving anything.
  static size_t ScanLineMark(std::string_view text, size_t pos, int& line);
  std::string ReadTypedItem(ProgPos& pc);
  // An element item read right after a planned push of its table's name,
  // which was the statement's only text: where the statement began and
  // where the item ended (see AssignStatement). Null text: none.
  struct TypedItemRead {
    const std::string* text = nullptr;
    size_t start = 0, end = 0;
    uint64_t generation = 0, marks = 0;
    std::string item;  // as read, its particle included
  };
  TypedItemRead typedItem_;
  // A plain word ending in の read at a statement's start and pushed, with
  // nothing on the stack before it: where the statement began and where
  // the next item starts (see AssignStatement). Null text: none.
  struct PossessiveRead {
    const std::string* text = nullptr;
    size_t start = 0, next = 0;
    uint64_t generation = 0, marks = 0;
  };
  PossessiveRead possessiveRead_;
  // A number or a literal item that read the same every time, handed from
  // ReadStatement to AfterItem (a case line's choice is planned from it):
  // where its statement began and the line marks then. Null: none.
  struct ConstantItem {
    const StatementStart* start = nullptr;
    uint64_t marks = 0;
  };
  ConstantItem constantItem_;
  // Assignments: `start` is set for a statement that began with a plain
  // word, whose reading can be planned for its next run.
  void AssignStatement(std::string target, ProgPos& pc, const StatementStart* start);
  std::shared_ptr<const TElementTarget> PlanElementTarget(std::string_view index);
  // Assigns a value to the element `target` (X#i or X#i#j) as written.
  void AssignElement(const std::string& target, const std::string& value);
  bool RunPlannedStatement(ProgPos& pc);
  void RunAssignPlan(TStatementPlan& plan);
  void AssignValue(const std::string& target, std::string value);

  // expressions.cpp: argument texts read by hand, and pre-read.
  std::string EvalArgTextRead(std::string_view text);
  // As EvalArgText, for a text read at a position of a program text (its
  // pre-read form is found by the position).
  std::string EvalArgTextAt(std::string_view text, const ProgText& prog, size_t offset);
  bool PlanTerm(std::string_view text, size_t& pos, TExprPiece& out);
  bool PlanQuotedLiteral(std::string_view text, size_t& pos, TExprPiece& out);
  bool PlanElement(std::string_view text, size_t& pos, PHashNode table, std::string tableName, TExprPiece& out);
  bool PlanPossessive(std::string_view text, size_t& pos, const std::string& word, TExprPiece& out);
  bool BindLocals(const TExprPlan& plan) {
    return !plan.locals || plan.boundStamp == base.words.LocalStamp() || RebindLocals(plan);
  }
  bool RebindLocals(const TExprPlan& plan);
  bool FillTemplates(const TExprPlan& plan);
  bool AppendEmbedded(const TExprPlan& plan, std::string& value);
  static long long ElementIndex(const THashNode& at);
  bool ElementRow(const TTemplate& element, long long& index);
  bool ElementColumn(const TTemplate& element, long long& index);
  bool ElementText(const TTemplate& element, std::string& value);
  bool ElementWhole(const TTemplate& element, int64_t& out);
  void PlanExpression(std::string_view text, TExprPlan& plan);
  // An operand of a pre-read expression (a term, a bracket, a minus before
  // a number or a bracket) and a run of operands and operators, added to
  // the plan's pieces in postfix order. `head`: the operand is the first
  // term of an argument text, not one the calculator reads.
  bool PlanOperand(std::string_view text, size_t& pos, TExprPlan& plan, bool head, int nesting);
  bool PlanOperators(std::string_view text, size_t& pos, TExprPlan& plan, int nesting, bool firstRead = false);
  bool RunExpressionPlan(const TExprPlan& plan, std::string& out) { return RunPlanInto(plan, &out, nullptr, nullptr); }
  // The value written into a variable: a number stays a number. `known`,
  // when given, is a variable's whole number known without reading it, and
  // is set to `target`'s when the result is one.
  bool RunExpressionPlan(const TExprPlan& plan, THashNode& target, TKnownWhole* known) {
    return RunPlanInto(plan, nullptr, &target, known);
  }
  bool RunPlanInto(const TExprPlan& plan, std::string* out, THashNode* target, TKnownWhole* known);
  // Texts with call terms of user functions (see TCallPlan).
  // `calculated`: the whole text is read by the calculator (a condition),
  // its first term too.
  void PlanPureExpression(std::string_view text, TExprPlan& plan, bool calculated = false);
  bool PlanCallExpression(std::string_view text, TCallPlan& plan);
  bool PlanCallTerm(std::string_view text, size_t& pos, TExprPiece& out);
  bool PlanWholeArgument(std::string_view arg, bool command, TCallTerm::Arg& planned);
  // Works out a text by its call plan; false (nothing done) when the plan
  // does not hold. Once a call has run it always finishes the text.
  bool RunCallPlan(const TExprPlan& plan, std::string& out) { return RunCallPlan(plan, &out, nullptr); }
  // The same with the value written into a word (`target`, not null) in
  // both forms: a number result stays a number.
  bool RunCallPlan(const TExprPlan& plan, std::string* out, THashNode* target);
  bool RunCalls(const TCallPlan& plan, std::string* out, THashNode* target);
  bool RunCallsInText(const TCallPlan& plan, std::string* out, THashNode* target);
  [[noreturn]] void FailCallPlan(const TCallPlan& plan, const std::exception& e, const std::string& head,
                                 std::string_view headTag);
  [[noreturn]] void FailCalculation(const std::exception& e, const std::string& head, bool numberHead,
                                   std::string_view rest);
  bool CallPlanHolds(const TCallPlan& plan, uint64_t generation);
  void ReadOnAfterCall(const TCallPlan& plan, std::string& value, std::string* textOut, THashNode* target);
  bool RunCallsOnNumbers(const TCallPlan& plan, std::string* out, THashNode* target);
  // One call term: its value as text, or as a whole number only (then in
  // `whole` alone when that is asked for, else in `number`); lastTag is its
  // tag.
  void RunCallTerm(const TCallPlan& plan, const TCallTerm& term, std::string& text, long double& number,
                   bool& numberOnly, int64_t* whole = nullptr);
  void RunCommandTerm(const TCallPlan& plan, const TCallTerm& term, std::string& text, long double& number,
                      bool& numberOnly, int64_t* whole);
  // A call of a user word with these argument values, run on a frame of
  // whole numbers when its body has been made into one (TFrameBody): true
  // with the value its それ ends with, everything else left as the call
  // and its return would leave it, but それ itself (the caller keeps or
  // sets it). False: nothing was changed, the call is to be run as usual.
  bool RunFrameCall(const THashNode& node, TCallArguments& values, int64_t& result, TFrameLink& link);
  const TFrameBody* FrameBodyFor(const THashNode& node);
  int frameTooDeepAt_ = kMaxNestedRuns;
  // The built-in もし is the word もし (a frame body's もし runs as it).
  bool IfWordIsBuiltin() const;
  friend struct FrameCompiler;
  // The rest of an argument text after its first term, whose value is
  // `value` (lastTag its tag).
  std::string ContinueArgText(std::string_view text, size_t pos, std::string& value);
  // The assignment of an argument text with its pre-read form at hand to
  // the word `target` names, as
  // AssignValue makes it: a number worked out by the call plan stays a
  // number in the word. `callResult` holds the value on the way.
  void AssignPlannedText(const TExprPlan& plan, std::string_view text, const std::string& target);
  THashNode callResult;
  bool AppendPlanned(const TExprPlan& plan, THashNode& node);

  // expressions.cpp: a word as a term is looked up exactly, then normalised.
  PHashNode FindTermWord(std::string_view name);
  std::string GetTableElement(THashNode& node, std::string_view text, size_t& pos);
  long long ReadTableIndex(std::string_view text, size_t& pos);
  std::string GetHashElement(PHashNode owner, std::string_view text, size_t& pos);
  std::string ReadEvaluatedKey(std::string_view text, size_t& pos);
  // A value written back into an argument text: a number as it is, any
  // other value as a raw literal, so a value is never read as program text.
  static std::string ValueAsArgText(const std::string& value, std::string_view tag);

};

// Defined here: a function body finds and takes its arguments this way on
// every call.
inline const PHashNode* TfrmPino::HintedWord(TArgHint& hint) {
  if (hint.nodeGeneration != base.words.Generation()) return nullptr;
  const uint64_t stamp = base.words.LocalStamp();
  if (hint.nodeStamp == stamp || !hint.nodeLocal) return &hint.node;
  // Each call has its own local word: it is read where the word table
  // lists it, not copied into the hint (a recursion would copy it back and
  // forth on every call).
  return base.words.InnermostLocal(hint.nodeName, hint.nodeSlot);
}

inline const PHashNode* TfrmPino::KnownTopWord() {
  TArgHint* hint = TopArgHint();
  if (!hint || hint->varies) return nullptr;
  const PHashNode* word = HintedWord(*hint);
  return word && *word ? word : nullptr;
}

inline void TfrmPino::RememberTopWord(const PHashNode& node, std::string_view name) {
  TArgHint* hint = TopArgHint();
  if (hint && !hint->varies && node) RememberHintWord(*hint, node, name);
}

inline bool TfrmPino::TakeHintedArgument(TArgHint& hint, size_t number) {
  const PHashNode* word = HintedWord(hint);
  if (!word) return false;
  SetTag(lastTag, 'e');  // what reading the written number leaves
  TakeArgumentValue(**word, number >= 1 && number <= callArguments.size() ? &callArguments[number - 1] : nullptr);
  return true;
}

inline void TfrmPino::TakeCallArgument(THashNode& word, double number) {
  const size_t count = callArguments.size();
  const THashNode* value = nullptr;
  if (number >= 1 && number < static_cast<double>(count) + 1) value = &callArguments[static_cast<size_t>(number) - 1];
  TakeArgumentValue(word, value);
}

inline void TfrmPino::TakeArgumentValue(THashNode& word, const THashNode* value) {
  if (word.table) word.table.reset();
  if (!value) {
    word.SetText(std::string_view());
    word.UpdateTypeTag();
    return;
  }
  // Both forms are taken: a number passed as one stays a number. The tag
  // is the one its text gives, found without writing the text.
  word.CopyValue(*value);
  if (bool negative; value->HoldsWholeOnly(negative))
    SetTag(word.typeTag, negative ? 's' : 'e');
  else
    word.UpdateTypeTag();
}

}  // namespace pino
