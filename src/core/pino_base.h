// The interpreter state (TPinoBase) and the structures it holds: the
// argument stack (TStack), the part list (TObjList of TObjNode), the
// run-control stack (TRunControlStack of TRunControl, with saved frames) and
// the table-search state (TFindCsv). The word table is in word_table.h.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/builtin_words.h"
#include "core/prog_pos.h"
#include "core/same_text.h"
#include "core/word_table.h"
#include "textdata/csv_db.h"
#include "textdata/random_gen.h"

namespace pino {

class IFileMixReader;
class IPinoServices;

// ---------------------------------------------------------------------------
// Argument stack: the argument texts of the current statement (unevaluated
// source text with its particle). The top is the last item.
//
// Every change but taking texts off the top counts as an edit (handing out
// the items for changing counts as one), so a holder of what it knows of
// the texts at given places can tell that they still stand there.
class TStack {
 public:
  // Removes and returns the top item; empty text on an empty stack. Every
  // handler pops its arguments, so this is kept where it can be inlined.
  std::string PopArgText() {
    if (items_.empty()) return {};
    std::string top = std::move(items_.back());
    items_.pop_back();
    return top;
  }
  // Removes the top item (there is one).
  void Drop() { items_.pop_back(); }
  // Removes and returns the bottom item; empty text on an empty stack.
  std::string PopFirst();
  // The item at an index from the bottom; empty text beyond the end.
  std::string GetAt(int index) const;

  // A text pushed from where it is kept (a statement's plan) is copied once,
  // into its place.
  void Add(const std::string& text) { Push(text); }
  void Add(std::string&& text) { Push(std::move(text)); }
  void Push(const std::string& text) {
    ++edits_;
    items_.push_back(text);
  }
  void Push(std::string&& text) {
    ++edits_;
    items_.push_back(std::move(text));
  }
  // Texts pushed in order from where they are kept, each copied once.
  void PushCopies(const std::vector<std::string>& texts) {
    ++edits_;
    for (const std::string& text : texts) items_.emplace_back(text);
  }
  // Inserts at an index from the bottom (clamped to 0..Count).
  void Insert(int index, std::string text);
  // Removes the item at an index from the bottom; nothing outside the stack.
  void Delete(int index);
  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  void Clear() {
    ++edits_;
    items_.clear();
  }
  // Every item followed by CR LF, bottom first.
  std::string GetText() const;

  std::vector<std::string>& Items() {
    ++edits_;
    return items_;
  }
  const std::vector<std::string>& Items() const { return items_; }
  uint64_t Edits() const { return edits_; }

 private:
  std::vector<std::string> items_;
  uint64_t edits_ = 0;
};

// ---------------------------------------------------------------------------
// GUI parts. The control belongs to the GUI layer; the core sees it only as
// an opaque object.
class IPartControl {
 public:
  virtual ~IPartControl() = default;
};

constexpr int kPartEventSlots = 12;

struct TObjNode {
  std::string name;
  std::array<std::string, kPartEventSlots> eventLabels;  // label names, empty when unset
  int32_t kind = 0;                                      // part kind 0..23
  std::array<ProgPos, kPartEventSlots> eventPositions;   // nil when unset
  int32_t id = 0;                                        // index in the part list
  IPartControl* control = nullptr;                       // owned by its window
  std::string pocket;                                    // free text of ポケット
};

// The part list; it owns its records.
class TObjList {
 public:
  void Add(std::unique_ptr<TObjNode> record) { items_.push_back(std::move(record)); }
  int Count() const { return static_cast<int>(items_.size()); }
  // nullptr outside the list.
  TObjNode* GetItem(int index) const;
  // Puts a record at an index inside the list and hands the old record back
  // to the caller (the list no longer owns it); outside the list nothing
  // changes and the given record comes back.
  std::unique_ptr<TObjNode> SetItem(int index, std::unique_ptr<TObjNode> record);
  // First record of exactly that name (case-sensitive), or nullptr / -1.
  TObjNode* FindByName(std::string_view name) const;
  int IndexOfName(std::string_view name) const;
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TObjNode>> items_;
};

// ---------------------------------------------------------------------------
// Run control.
enum RunControlKind : uint8_t {
  kRcThen = 0,     // then-block of もし or of "?"
  kRcElse = 1,     // else-block of "?"
  kRcFor = 2,      // 繰り返す
  kRcCount = 3,    // N回
  kRcCall = 4,     // call of a label or user word
  kRcEvent = 5,    // part event, script timer, DDE
  kRcForEach = 6,  // 反復
  kRcCase = 8,     // case block of 条件分岐
  kRcLoop = 9,     // ループ
  kRcScope = 10,   // ここから
};

// The kind's name as the debug window lists it.
std::string RunControlKindName(int kind);

// The items of 反復: the lines of a text as a string list splits them (a
// final line break adds no empty item), kept as the text itself and where
// each line ends, not as a text per line: a list of many short lines costs
// a few bytes a line.
class TLineList {
 public:
  explicit TLineList(std::string text);
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](size_t index) const {
    size_t begin = 0;
    if (index > 0) {
      begin = ends_[index - 1] + 1;  // past the line break (CR LF: two bytes)
      if (text_[begin - 1] == '\r' && begin < text_.size() && text_[begin] == '\n') ++begin;
    }
    return std::string_view(text_).substr(begin, ends_[index] - begin);
  }

 private:
  std::string text_;
  std::vector<size_t> ends_;
};

// One run-control record, copied by value into and out of the stack.
struct TRunControl {
  // Every member starts as written below. Provided (not defaulted), so that
  // a record made in place (emplace_back) is not first zero-filled whole:
  // a call makes one each time.
  TRunControl() {}
  // Call or event: the return position. Block: the block's start in the
  // enclosing text.
  ProgPos first;
  // Event: the target (the label). Block: the position just after the whole
  // construct (where the block returns to). Call: nil (nothing returns
  // there; the label is where the call went).
  ProgPos second;
  int32_t counter = 0;
  int32_t limit = 0;
  uint8_t kind = kRcThen;
  // The block's text; the program counter runs in it (ProgPos{blockText, 0}).
  ProgText blockText;
  // The file name current when the record was made, by its number in the
  // run-control stack's names (FileNumber); 0 is the empty name.
  uint32_t fileNumber = 0;
  // A clause of もし: the current line after the whole statement, given back
  // when the clause ends (the clause itself runs on its own line); 0: none.
  int32_t lineAfter = 0;
  std::string condition;  // ループ: its condition
  PHashNode counterWord;  // 繰り返す: the counter variable
  std::shared_ptr<const TLineList> items;  // 反復: the items
};

class TRunControlStack {
 public:
  TRunControlStack() {
    frames_.push_back(std::make_unique<std::vector<TRunControl>>());
    frame_ = frames_.front().get();
  }
  TRunControlStack(const TRunControlStack&) = delete;
  TRunControlStack& operator=(const TRunControlStack&) = delete;
  // Appends a copy to the current frame.
  void Push(const TRunControl& record) { frame_->push_back(record); }
  // False on an empty frame; else moves the top record out and removes it.
  bool Pop(TRunControl& out);
  // Copies the record at an index from the bottom when it exists.
  bool Peek(int index, TRunControl& out) const;
  int Count() const { return static_cast<int>(frame_->size()); }
  void Clear() { frame_->clear(); }
  // Saves the current frame and starts an empty one (around a nested run).
  // Every call of a user function does this, so it is a few stores: the
  // frames stay where they are and the one above is an emptied one kept
  // from an earlier run.
  void PushFrame() {
    if (++depth_ == frames_.size()) frames_.push_back(std::make_unique<std::vector<TRunControl>>());
    frame_ = frames_[depth_].get();
  }
  // Drops the current frame and makes the last saved frame current; nothing
  // without a saved frame.
  void PopFrame() {
    if (depth_ == 0) return;
    frame_->clear();
    // A deep recursion leaves many frames: only the first ones keep their
    // room for the next calls.
    if (depth_ > kSpareFrames) std::vector<TRunControl>().swap(*frame_);
    frame_ = frames_[--depth_].get();
  }
  // Clears the current frame and every saved frame.
  void ClearAll();
  int SavedFrameCount() const { return static_cast<int>(depth_); }

  // File names are kept in records by number, so a record is made and
  // dropped without copying a text: a script has a few files, and a name
  // keeps its number for the whole run.
  uint32_t FileNumber(const std::string& name) {
    if (SameText(name, fileNames_[lastFile_])) return lastFile_;
    return FindFileNumber(name);
  }
  const std::string& FileName(uint32_t number) const { return fileNames_[number]; }

  std::vector<TRunControl>& Frame() { return *frame_; }
  const std::vector<TRunControl>& Frame() const { return *frame_; }

 private:
  // Frames 0..depth_ are the saved ones and the current one; those above
  // are emptied and kept for the next nested runs (past kSpareFrames
  // without their memory). Each stays in its place as more are added.
  std::vector<std::unique_ptr<std::vector<TRunControl>>> frames_;
  size_t depth_ = 0;
  std::vector<TRunControl>* frame_;
  static constexpr size_t kSpareFrames = 64;
  uint32_t FindFileNumber(const std::string& name);
  std::vector<std::string> fileNames_{std::string()};
  uint32_t lastFile_ = 0;
};

// ---------------------------------------------------------------------------
// State of the table search commands.
struct TFindCsv {
  TCsvDb table;
  std::string searchText;
  int32_t column = 0;
  int32_t nextRow = 0;
  bool exact = false;
};

// ---------------------------------------------------------------------------
// One text logged by ログる: how often it was logged since the log was last
// shown, the interval it is shown at, and the values collected (each
// "(count)=value", preceded by CR LF).
struct TLogEntry {
  std::string text;
  int32_t count = 0;
  int32_t every = 0;
  std::string log;
};

// ---------------------------------------------------------------------------
// The interpreter state, owned by the main window object.
class TPinoBase {
 public:
  static constexpr int kSourceSlots = 50;

  TPinoBase();
  ~TPinoBase();
  TPinoBase(const TPinoBase&) = delete;
  TPinoBase& operator=(const TPinoBase&) = delete;

  // Start-up and files.
  std::string fileName;  // running script's name, shown in error lines
  ProgText source;       // the running program text (after start: converted)
  bool runtimeFlag = false;
  bool packedFlag = false;
  bool defaultScriptFlag = false;
  bool debugFlag = false;      // "-debug"
  bool lineStopFlag = false;   // "-linestop", 改行で実行を止める

  // Execution.
  ProgPos pc;            // program counter; nil when idle
  int currentLine = 0;   // current line, from 1 (line marks, CurrentLineNumber)
  bool centering = false;  // display flag of the drawing commands
  THashPn words;
  int cursorX = 0, cursorY = 0;
  TStack args;
  TRunControlStack runControl;
  TObjList parts;
  std::vector<void*> dllModules;  // loaded DLL handles, closed with the state
  int32_t conditionTruth = -1;
  bool conditionFlag = false;
  int32_t conditionValue = -1;
  bool quitRequested = false;
  bool bareArguments = false;
  bool omittedArgument = false;
  std::string switchValue = "\\~未定義";
  ProgPos timerLabelPos;  // the script timer's label; nil when none

  // Error handling.
  uint8_t errorMode = 1;      // 1 show errors, 0 ignore
  PHashNode errorLabel;       // エラー処理設定
  ProgPos errorReturnPos;     // where the last error left the program
  int errorReturnLine = 0;    // the current line there
  // Where the last error that jumped to the error label happened, and where
  // エラーから復帰 resumed since; together they stop an error label that
  // fails again at the same place from looping.
  ProgPos lastErrorPos;
  ProgPos resumePos;
  PHashNode exitLabel;        // 終了処理設定
  std::vector<TLogEntry> logList;  // ログる entries
  // Shows the warning and error window; called by ReportWarning when the
  // debug option is set. Installed by the window layer.
  std::function<void()> showWarningWindow;

  // The system words the interpreter keeps (それ, エラー行, 回数 …), indexed
  // by HeldWord; set by registration, null before.
  std::array<PHashNode, kHeldWordCount> heldWords;
  PHashNode& Held(HeldWord word) { return heldWords[static_cast<size_t>(word)]; }
  const PHashNode& Held(HeldWord word) const { return heldWords[static_cast<size_t>(word)]; }
  // Branch words the executor recognises by node identity.
  PHashNode ifWord;         // もし
  PHashNode thenWord;       // ならば
  PHashNode thenShortWord;  // なら
  PHashNode elseWord;       // 違えば
  PHashNode elseAltWord;    // でなければ

  // Other parts' state.
  TFindCsv findCsv;
  std::vector<std::shared_ptr<void>> formObjects;   // created on first use by the main window
  std::vector<std::shared_ptr<void>> ownedObjects;  // freed with the state
  std::vector<std::shared_ptr<void>> extraObjects;
  std::shared_ptr<void> mediaValue;
  std::shared_ptr<void> registry;
  std::shared_ptr<void> iniFile;
  int32_t securityLevel = -1;
  int32_t penStyle = 0;
  int32_t brushStyle = 0;
  std::unique_ptr<IFileMixReader> containerReader;
  std::string containerTempCopy;           // temporary copy of the container, deleted with the state
  std::vector<std::string> extractedFiles; // extracted packed files, deleted with the state
  std::array<ProgText, kSourceSlots> sourceSlots;
  int slotCount = 0;
  std::string baseFolder;
  std::string programPath;
  bool taskTrayShown = false;
  std::vector<std::string> callArgTexts;  // arguments of the last user-word call
  int32_t propertyValue = 0;

  // Services of the files-and-system layer (not owned; may be null in tests).
  IPinoServices* services = nullptr;

  // The random generator: seeded from the clock when the state is created.
  TRandomGen& Random() { return random_; }
  void SeedRandom(uint32_t seed) { random_.Seed(seed); }

 private:
  TRandomGen random_;
};

}  // namespace pino
