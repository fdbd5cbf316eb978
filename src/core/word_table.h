// The word table: one record (THashNode) for every named thing of a script
// (commands, labels and user functions, variables and system words, GUI part
// words, DLL functions, dictionaries), kept in hashes of 256 buckets
// (THash); the interpreter's table (THashPn) adds a list of local scopes.
//
// Nodes are shared (PHashNode). The interpreter keeps some nodes itself
// (それ and the other held system words, the branch words it compares by
// identity); so that such a holder never ends up with a stale node, THash::Add
// replaces a word of the same name in place: the node already in the table
// takes over the new node's contents and the caller's pointer is redirected
// to it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/dictionary.h"
#include "core/prog_pos.h"
#include "textdata/number_text.h"

namespace pino {

class THash;
class THashNode;
struct TObjNode;
using PHashNode = std::shared_ptr<THashNode>;

// Word kinds. No other kind is created (1 and 7 are unused).
enum WordKind : uint8_t {
  kWordCommand = 0,     // built-in command
  kWordLabel = 2,       // label or user function
  kWordVariable = 3,    // variable, system variable, system constant
  kWordPart = 4,        // GUI part word
  kWordDllFunction = 5, // declared DLL function
  kWordDictionary = 6,  // dictionary (its own TDictionary)
};

// Drops the okurigana of a word name so that inflected forms find one word:
// 言う → 言, 書き込む → 書込, ファイルを開く → ファイル開. A run of
// hiragana that follows a double-byte non-hiragana character (kanji, katakana,
// full-width symbol; single bytes in between do not count) is dropped.
// Hiragana here is the codes 0x82A0 (あ) to 0x833E; the small ぁ (0x829F) is
// not. A name that would become empty stays as it is.
std::string NormalizeWordName(std::string_view name);

// Something a word can own: an attached table, a dictionary. Copying a word
// deep-copies it through Clone.
class TWordObject {
 public:
  virtual ~TWordObject() = default;
  virtual std::unique_ptr<TWordObject> Clone() const = 0;
};

// The table view of a word's value (the table engine's two-dimensional table
// of text cells, CSV text in and out). Rows and columns count from 0.
class TWordTable : public TWordObject {
 public:
  virtual std::string GetCsvText() const = 0;
  virtual void SetCsvText(std::string_view text) = 0;
  virtual std::string GetRowText(int row) const = 0;
  virtual void SetRowText(int row, std::string_view line) = 0;
  virtual std::string GetCell(int col, int row) const = 0;
  virtual void SetCell(int col, int row, std::string_view text) = 0;
  // What SetRowText with the digits of a whole number does, with the number
  // kept as it is where the table can (no text made or read).
  virtual void SetRowWhole(int row, int64_t whole);
  // The whole number of a row that SetRowWhole set and nothing changed
  // since; false when the row is not known to be one (its text tells).
  virtual bool RowWhole(int /*row*/, int64_t& /*out*/) const { return false; }
  // Rows up to the last one present; -1 when not known.
  virtual int RowCount() const { return -1; }
  // SetRowWhole for a row at most `ahead` rows past RowCount(); false
  // (nothing done) for a row further on.
  virtual bool SetRowWholeNear(int row, int64_t whole, int ahead) {
    if (row > static_cast<int64_t>(ahead) + RowCount()) return false;
    SetRowWhole(row, whole);
    return true;
  }
  // A deep copy; must return a TWordTable.
  std::unique_ptr<TWordTable> CloneTable() const;
};

// Where new word tables come from. The table engine installs its factory at
// start-up; until one is installed, making a table fails with std::logic_error.
using WordTableFactory = std::unique_ptr<TWordTable> (*)();
void SetWordTableFactory(WordTableFactory factory);
std::unique_ptr<TWordTable> NewWordTable();

// While one is open on a thread, the words made there by THashNode::Create,
// CreateVariable and NewCommand (a local word's NewVariable is not) take
// their records from one block with room for `words` of them, freed when
// the last of those words is dropped: the built-in words are made and
// dropped together, not each from the heap on its own. Batches nest; one
// closes in the reverse order of opening.
class TWordBatch {
 public:
  explicit TWordBatch(size_t words);
  ~TWordBatch();
  TWordBatch(const TWordBatch&) = delete;
  TWordBatch& operator=(const TWordBatch&) = delete;

 private:
  void* block_ = nullptr;
  void* outer_ = nullptr;  // the batch open before this one
};

// One word. Fields are public: the executor and the handlers read and write
// them directly. A node owns its attached table and its dictionary; copying
// deep-copies them (Assign), a rename moves them (TakeAttributes).
class THashNode {
 public:
  std::string name;     // as stored (commands: normalised)
  std::string pattern;  // argument pattern ("?と", "?から,?へ"), else empty
  // "s" text, "e" number, empty for an empty value; "hs" a dictionary's text
  // form; for a label the file that defines it; for a DLL function its types.
  std::string typeTag;
  uint8_t kind = kWordVariable;
  // Command: handler id. DLL function: its index. Variable: the number its
  // creator gives (declaration level; system words -1).
  int32_t id = 0;
  ProgPos pos;                    // label or user function: its body
  TObjNode* part = nullptr;       // part word: its record (owned by the part list)
  void* entry = nullptr;          // DLL function: entry point
  std::unique_ptr<TDictionary> dict;  // dictionary: its keys
  std::unique_ptr<TWordTable> table;  // attached table: the value as a table
  bool reserved = false;  // commands, labels, system constants: Add refuses to replace

  THashNode();
  ~THashNode();
  THashNode(const THashNode&) = delete;
  THashNode& operator=(const THashNode&) = delete;

  static PHashNode Create(std::string name, bool reserved, ProgPos pos, uint8_t kind, int32_t id,
                          std::string typeTag, std::string value, std::string pattern);
  // Kind 3, empty pattern and tag, no position, table or dictionary.
  static PHashNode CreateVariable(std::string name, bool reserved, int32_t id, std::string value);
  // The same, empty and not reserved, with the name copied once.
  static PHashNode NewVariable(std::string_view name, int32_t id);
  // A reserved built-in command (kind 0) stored under the normalised
  // name, with its handler id and argument pattern.
  static PHashNode NewCommand(std::string_view name, std::string_view pattern, int32_t id);
  // Makes this word of the same name what NewVariable(name, id) makes, in
  // place (a local word's record taken again by the next call at the same
  // depth).
  void ResetAsVariable(int32_t newId) {
    // What only a few commands change is looked at in one test.
    if ((reinterpret_cast<uintptr_t>(part) | reinterpret_cast<uintptr_t>(entry) |
         reinterpret_cast<uintptr_t>(dict.get()) | reinterpret_cast<uintptr_t>(table.get()) |
         reinterpret_cast<uintptr_t>(pos.text.get()) | pattern.size() | (text_.capacity() > kKeptTextRoom)) != 0) {
      ResetAttributes();
    }
    kind = kWordVariable;
    reserved = false;
    typeTag.clear();
    text_.clear();
    id = newId;
    form_ = kTextOnly;
  }
  // Lets go of a large value (a long text's room, a table, a dictionary)
  // of a word no scope holds any more, so a kept record holds no memory.
  void ReleaseLargeValue() {
    if (text_.capacity() > kKeptTextRoom || table || dict) ResetAttributes();
  }

  // The value has two forms: its text, and the number it reads as. A value
  // worked out as a number keeps that number and is written as text only
  // when something reads it as text; a value read as a number is parsed
  // once and its number kept until the text changes. Both forms always
  // agree: the number is the one the text reads as, and the text is the one
  // the number is written as. Neither form is used while a table is
  // attached (use GetValue, SetValue).

  // The attached table's CSV text when a table is attached, else the value.
  std::string GetValue() const;
  // Drops an attached table, then stores the text. The tag is not changed.
  void SetValue(std::string text);
  // The value's text, written from the kept number when there is no text
  // yet; the reference holds until the value changes.
  const std::string& Text() const {
    if (form_ == kNumberOnly || form_ == kWholeOnly) MakeText();
    return text_;
  }
  // The text for a change in place (a buffer lent out, digits counted up):
  // the kept number is dropped.
  std::string& EditText() {
    if (form_ == kNumberOnly || form_ == kWholeOnly) MakeText();
    form_ = kTextOnly;
    return text_;
  }
  // Stores the text; an attached table and the tag are not changed.
  void SetText(std::string text) {
    text_ = std::move(text);
    form_ = kTextOnly;
  }
  void SetText(std::string_view text) {
    text_.assign(text);
    form_ = kTextOnly;
  }
  // The value's room, emptied, for a text to be written into it in place
  // (a number it held is not written out first). The tag is not changed.
  std::string& EmptyTextRoom() {
    text_.clear();
    form_ = kTextOnly;
    return text_;
  }
  // The value's text where it is held, null while only a number is held.
  const std::string* HeldText() const {
    return form_ == kNumberOnly || form_ == kWholeOnly ? nullptr : &text_;
  }
  // Takes the other word's value in both its forms (no table: the other
  // word holds none).
  void CopyValue(const THashNode& other) {
    if (other.form_ != kNumberOnly && other.form_ != kWholeOnly) {  // else not written yet
      if (other.text_.empty())
        text_.clear();
      else
        text_ = other.text_;
    }
    CopyNumbers(other);
    form_ = other.form_;
  }
  // Takes the other word's value in both its forms (no table: the other
  // word holds none); the other's text is left to be written over.
  void TakeValue(THashNode& other) {
    if (other.form_ != kNumberOnly && other.form_ != kWholeOnly) {
      if (other.text_.empty())
        text_.clear();
      else
        text_ = std::move(other.text_);
    }
    CopyNumbers(other);
    form_ = other.form_;
  }
  // Stores a number worked out by the calculator: the value is the text it
  // is written as, so what is kept is the number that text reads back as
  // (see NumberAsWritten); the text is written when it is read. An
  // attached table and the tag are not changed.
  void SetNumber(long double number);
  // A whole number below 10^15 in size (what prints as its digits).
  void SetWhole(int64_t whole) {
    whole_ = whole;
    form_ = kWholeOnly;
  }
  // The number the value reads as (TfrmPino::TextToExtended of its text),
  // kept so that the text is read once.
  long double Number() const;
  // True with the number when the value reads as a whole number below 10^15
  // in size.
  bool Whole(int64_t& out) const {
    if (form_ == kWholeOnly || form_ == kWholeText) {
      out = whole_;
      return true;
    }
    return WholeOfNumber(Number(), out);
  }
  // The value is a whole number kept without its text.
  bool HoldsWholeOnly() const { return form_ == kWholeOnly; }
  // The value is a whole number whose text is (or will be) its digits.
  bool WholeWithDigits(int64_t& out) const {
    if (form_ != kWholeOnly && form_ != kWholeText) return false;
    out = whole_;
    return true;
  }
  // The same, and whether that number is below 0.
  bool HoldsWholeOnly(bool& negative) const {
    if (form_ != kWholeOnly) return false;
    negative = whole_ < 0;
    return true;
  }
  static bool WholeOfNumber(long double n, int64_t& out) {
    if (!(n > -1e15L && n < 1e15L)) return false;
    const auto w = static_cast<int64_t>(n);
    if (static_cast<long double>(w) != n) return false;
    out = w;
    return true;
  }
  // "s" with a table; empty for an empty value; "e" when the value starts
  // with "$" or a digit; else "s".
  void UpdateTypeTag();

  // Copies every attribute of another word but its name: value (through
  // GetValue), pattern, tag, kind, id, position, part, entry point, reserved
  // flag; its table and dictionary are deep-copied.
  void Assign(const THashNode& other);
  // As Assign, but the other word's table and dictionary move here (for a
  // rename; the other word is about to be dropped).
  void TakeAttributes(THashNode& other);
  // A new word of the same name with a deep copy of everything.
  PHashNode Clone() const;

  // Attaches a copy of the given table (nullptr drops the attached one).
  void AssignTable(const TWordTable* source);
  // Row and cell access through the table view; attaches a table parsed from
  // the value first when none is attached. The cell numbers are passed to the
  // table as given.
  std::string GetTableRow(int row);
  std::string GetTableCell(int a, int b);
  void SetTableRow(int row, std::string_view text);
  void SetTableCell(int a, int b, std::string_view text);
  // SetTableRow with the digits of a whole number, kept as the number.
  void SetTableRowWhole(int row, int64_t whole) { EnsureTable().SetRowWhole(row, whole); }
  bool SetTableRowWholeNear(int row, int64_t whole, int ahead) {
    return EnsureTable().SetRowWholeNear(row, whole, ahead);
  }
  // The whole number a row holds when it was written as one (false: its
  // text tells); the rows of the attached table (attached first as above).
  bool TableRowWhole(int row, int64_t& out) { return EnsureTable().RowWhole(row, out); }
  int TableRowCount() { return EnsureTable().RowCount(); }

 private:
  TWordTable& EnsureTable();
  void MakeText() const;
  // Everything but the name and id as a new variable has it.
  void ResetAttributes();

  // Which forms of the value are at hand.
  enum Form : uint8_t {
    kTextOnly,    // the text; its number not read yet
    kTextNumber,  // the text and the number it reads as
    kNumberOnly,  // a number that reads back from its 15-digit text as
                  // itself, the text not written yet
    kWholeOnly,   // a whole number below 10^15 in size, no text yet
    kWholeText,   // such a number and its digits
  };
  static constexpr size_t kKeptTextRoom = 256;
  mutable std::string text_;  // the value; unused while a table is attached
  // The number of kTextNumber and kNumberOnly. The whole forms keep theirs
  // as an integer: an extended number written and soon read back costs
  // the FPU a stall each time, and turning it into an integer a change of
  // its rounding mode.
  mutable long double number_ = 0;
  mutable int64_t whole_ = 0;  // kWholeOnly, kWholeText
  // Both numbers of another word, copied as they lie (no FPU load).
  void CopyNumbers(const THashNode& other) {
    std::memcpy(&number_, &other.number_, sizeof number_);
    whole_ = other.whole_;
  }
  mutable Form form_ = kTextOnly;
};

// The number a computed value stands for once it is a value of the
// language: the one its 15-digit text (FormatExtended) reads back as, worked
// out without writing the text where it can be. A whole number below 10^15
// in size (-0 included) comes back as it is.
long double NumberAsWrittenByText(long double value);
inline long double NumberAsWritten(long double value) {
  if (WrittenNumber written; ReadBackWithoutText(value, written)) return written.number;
  return NumberAsWrittenByText(value);
}

// Words a table counts as held before it has made them: the built-in
// commands are many and a script uses a few, so each command's word is made
// when a lookup first reaches its name. A source numbers its words; a table
// asks it for the number of a stored name and has it make the word.
class TPendingWords {
 public:
  virtual ~TPendingWords() = default;
  virtual size_t Count() const = 0;
  // The number of the word stored under this name; -1 when none is.
  virtual int Find(std::string_view name) const = 0;
  // The name a word is stored under.
  virtual std::string_view Name(size_t number) const = 0;
  virtual PHashNode Make(size_t number) const = 0;
};

// A hash of words: the word table's global words, a local scope, a
// dictionary. A name's bucket is the sum of its bytes modulo 256; names are
// compared byte for byte within the bucket. Enumeration goes bucket by bucket
// and, within a bucket, in insertion order.
class THash : public TWordObject {
 public:
  THash() = default;
  THash(const THash&) = delete;
  THash& operator=(const THash&) = delete;

  // Adds a node; returns the count (-1 for a null node). A word of the same
  // name is replaced in place: the stored node takes over the new node's
  // contents (its name kept), `node` is redirected to the stored node and the
  // count is unchanged. Replacing a reserved word raises EPino with
  // ""name"は予約語なので、登録できません。" and leaves the table unchanged.
  int Add(PHashNode& node);
  int Add(PHashNode&& node) { return Add(node); }
  // An empty name finds nothing. With `normalized`, the normalised name is
  // tried first, then (always) the name itself.
  PHashNode Find(std::string_view name, bool normalized) const;
  // With `normalized`, removes the word of the normalised name when present,
  // then the word of the name itself. The count after the last removal, or -1
  // when nothing was removed.
  int Delete(std::string_view name, bool normalized);
  void Clear();
  int Count() const { return count_; }
  // Makes room for this many words in all (a table about to be filled
  // with many words at once).
  void Reserve(size_t words);
  // The source's words join the table as if added now, in its order (the
  // table is empty): each is made when a lookup, an addition, a removal or
  // an enumeration first reaches it, and takes the place in its bucket that
  // adding them all now would have given it. The source outlives the table's
  // use of it (until Clear).
  void AddPending(const TPendingWords& source);

  // The found word's value, else empty text.
  std::string GetValue(std::string_view name, bool normalized) const;
  // Each "name=value" line (split at the first "=", the name trimmed) becomes
  // a variable word. Lines without a name are skipped.
  void LoadFromText(std::string_view text);
  // "name=value" lines in enumeration order, joined by CR LF, trimmed.
  std::string GetAsText() const;
  // The names in enumeration order, joined by CR LF, trimmed.
  std::string GetNames() const;
  std::vector<PHashNode> ToArray() const;

  // Bucket by bucket, each in the order its words were added.
  template <class F>
  void ForEach(F&& f) const {
    if (pending_) MakeAllPending();
    if (buckets_) {
      const Buckets& b = *buckets_;
      for (uint32_t first : b.head)
        for (uint32_t i = first; i != kNoEntry; i = b.entries[i].next) f(b.entries[i].node);
      return;
    }
    // The few words in the order the buckets would give them.
    const PHashNode* order[kFewWords];
    size_t n = 0;
    for (const auto& node : few_) {
      size_t at = n++;
      const uint8_t b = BucketOf(node->name);
      while (at > 0 && BucketOf((*order[at - 1])->name) > b) {
        order[at] = order[at - 1];
        --at;
      }
      order[at] = &node;
    }
    for (size_t i = 0; i < n; ++i) f(*order[i]);
  }

  std::unique_ptr<TWordObject> Clone() const override;
  std::unique_ptr<THash> CloneHash() const;

  static uint8_t BucketOf(std::string_view name);

  // True when a word whose name normalises to `normalizedName` is here
  // (a system variable stored as written, タブ文字の個数, is found by the
  // normalised form of タブ文字の個数は).
  bool HasNormalizedName(const std::string& normalizedName) const;

  // Lookup with the normalised name already made (`normalizedName` empty:
  // exact lookup only). Used by THashPn so a name is normalised once.
  PHashNode FindPrepared(std::string_view name, std::string_view normalizedName) const;

  // Counts every change of what a lookup can find: a name added or removed,
  // the table cleared, a word replaced in place by one of another kind. The
  // interpreter's table watches its own hashes this way (null: not watched).
  void WatchChanges(uint64_t* generation) { generation_ = generation; }

 private:
  friend class THashPn;  // keeps emptied scope tables for the next call

  // The stored pointer of a word (no count taken), null when absent.
  const PHashNode* Slot(std::string_view name) const;
  // The same in a bucket already worked out (any, without buckets).
  const PHashNode* SlotAt(std::string_view name, uint8_t bucket) const;
  const PHashNode* PreparedSlot(std::string_view name, std::string_view normalizedName) const;
  PHashNode FindExact(std::string_view name) const;
  bool RemoveExact(std::string_view name);

  void CountNormalized(std::string_view name);
  void ForgetNormalized(std::string_view name);
  void Changed() {
    if (generation_) ++*generation_;
  }
  // Drops every word, unwatched, keeping the short list's room.
  void ResetForReuse();

  // A table of few words (a local scope holds one or two) keeps them in one
  // short list; the buckets are made when it grows past kFewWords, so a
  // deep recursion does not pay for a whole bucket array per level. The
  // normalised names are counted only with the buckets: the few words are
  // normalised when asked for, which is seldom.
  static constexpr size_t kFewWords = 8;
  // Past the short list the words are kept in one list in the order they
  // were added, each bucket chaining its own words through `next` (so the
  // chain's order is the order of adding): adding a word grows one list,
  // not one of 256, and dropping the table frees one block of entries. A
  // removed word leaves an empty entry, unlinked, until the list is packed.
  static constexpr uint32_t kNoEntry = ~0u;
  struct Entry {
    PHashNode node;  // null: removed
    uint32_t next = kNoEntry;
    uint32_t prev = kNoEntry;  // the entry before it in its bucket's chain
  };
  // The buckets give the listing order, but their chains grow with the
  // table (a name's bucket is the sum of its bytes, so names that differ in
  // their last digits share few buckets). Past kIndexFrom words an index
  // open-addressed by a full hash of the name finds a word's entry at once;
  // the chains still give the order.
  static constexpr size_t kIndexFrom = 512;
  struct IndexSlot {
    uint32_t entry = kNoEntry;  // kNoEntry: free
    uint32_t hash = 0;
  };
  struct Buckets {
    Buckets() {
      head.fill(kNoEntry);
      tail.fill(kNoEntry);
    }
    std::array<uint32_t, 256> head;
    std::array<uint32_t, 256> tail;
    std::vector<Entry> entries;
    uint32_t removed = 0;  // empty entries
    std::vector<IndexSlot> index;  // empty below kIndexFrom words; a power of two
  };
  static uint32_t FullHash(std::string_view name);
  // The entry of the name through the index (kNoEntry: absent).
  uint32_t IndexedEntry(std::string_view name) const;
  // The entry of the name, through the index or its bucket's chain.
  uint32_t EntryAt(std::string_view name, uint8_t bucket) const;
  // (Re)builds the index for the live entries, with room for twice as many.
  void Reindex();
  void IndexAdd(uint32_t entry);
  void IndexRemove(uint32_t entry);
  void MakeBuckets(size_t room);
  void Append(PHashNode node, uint8_t bucket);
  void Pack();
  // Keeps the index in step with an entry just put in the list.
  void IndexAdded(uint32_t at);

  // The words of AddPending not made yet. `nodes` holds each made word by
  // its number (null: not made, or removed since), so a word made later
  // finds its place after those of smaller numbers in its bucket.
  struct Pending {
    const TPendingWords* source = nullptr;
    std::vector<const THashNode*> nodes;
    std::vector<uint8_t> made;
    size_t left = 0;
  };
  // The entry of a pending word of this name, made now; kNoEntry when no
  // word of the source has the name or it was made already.
  uint32_t MakePending(std::string_view name, uint8_t bucket) const;
  void MakeAllPending() const;
  // The source's number of a word it made that is still held here; -1 else.
  int PendingNumberOf(const THashNode* node) const;
  mutable std::unique_ptr<Pending> pending_;
  std::vector<PHashNode> few_;
  std::unique_ptr<Buckets> buckets_;
  // With buckets_: normalised name -> words, for the words whose name is
  // not its own normalised form (a stored name that is, is looked up
  // itself: see HasNormalizedName).
  std::unordered_map<std::string, int> normalized_;
  int count_ = 0;
  uint64_t* generation_ = nullptr;
};

// A table of N slots made kSet at a time, when a slot of the set is first
// used: a short script touches a few sets, not the whole table (fresh
// memory is slow to touch the first time, and start-up pays for it). A
// slot never moves once made.
template <class T, size_t N, size_t kSet = 8>
class TLazySlots {
  static_assert(N % kSet == 0);

 public:
  TLazySlots() = default;
  TLazySlots(const TLazySlots&) = delete;
  TLazySlots& operator=(const TLazySlots&) = delete;
  ~TLazySlots() {
    if (!items_) return;
    for (size_t set = 0; set < kSets; ++set)
      if (made_[set])
        for (size_t i = set * kSet; i < (set + 1) * kSet; ++i) items_[i].~T();
    std::allocator<T>().deallocate(items_, N);
  }
  // The slot, made (with its set) now when it was not.
  T& operator[](size_t index) {
    if (!made_[index / kSet]) [[unlikely]]
      Make(index / kSet);
    return items_[index];
  }
  // The slot; null when it has not been made.
  T* Find(size_t index) const { return index < N && made_[index / kSet] ? items_ + index : nullptr; }
  size_t IndexOf(const T* item) const { return static_cast<size_t>(item - items_); }

 private:
  static constexpr size_t kSets = N / kSet;
  [[gnu::noinline]] void Make(size_t set) {
    if (!items_) items_ = std::allocator<T>().allocate(N);
    for (size_t i = set * kSet; i < (set + 1) * kSet; ++i) new (items_ + i) T();
    made_[set] = 1;
  }
  T* items_ = nullptr;
  std::array<uint8_t, kSets> made_{};
};

// Where a pre-read text finds the innermost local word of a name again
// without hashing the name: the name's number among the local names, for the
// numbering it was taken in (see THashPn::InnermostLocal).
struct TLocalSlot {
  uint32_t number = ~0u;
  uint64_t numbering = 0;
};

// The interpreter's word table: the global words and a list of local scopes
// (the innermost is the last).
class THashPn {
 public:
  THashPn();
  THashPn(const THashPn&) = delete;
  THashPn& operator=(const THashPn&) = delete;

  // What is cached from reading program text (how a word splits, whether a
  // name is a local or a global word, which global word it finds) holds
  // while this is the same. It counts changes of the global words (a name
  // added or removed, a word replaced in place by one of another kind) and
  // names the set of local names in sight, so a call that declares the
  // same locals as the last one, and the return from it, come back to the
  // same generation: the function's statements are not read again on every
  // call. Replacing a word in place keeps the node, so a global node found
  // stays the right one while the generation is the same; its kind and
  // value may still change, so a holder reads them when it uses the node.
  // A local word is the current call's own: a holder finds it again
  // whenever LocalStamp has moved (IsLocal tells which words those are),
  // by name or through a TLocalSlot.
  uint64_t Generation() const { return (epoch_ << kShapeBits) | shape_; }
  // Moves whenever a name may find another local node: a local word added,
  // a scope that held words dropped.
  uint64_t LocalStamp() const { return stamp_; }
  // True when the node is a word of a local scope.
  bool IsLocal(const THashNode* node) const;
  // A word was changed in place in what reading a statement depends on (a
  // command's argument pattern, a word copied over another): what was read
  // in earlier generations is read afresh.
  void WordChangedInPlace() { ++epoch_; }

  // Whether a local word of exactly this name is in sight in a generation
  // of the current numbering (`known` false: the generation is not one,
  // or the names in sight were not followed).
  bool LocalNameInSight(uint64_t generation, std::string_view name, bool& known) const;

  THash& Global() { return global_; }
  const THash& Global() const { return global_; }

  void PushScope();
  // Drops the innermost scope and its words; nothing without scopes.
  void PopScope();
  // Adds to the innermost scope, or to the global words without scopes.
  int AddLocal(PHashNode& node);
  int AddLocal(PHashNode&& node) { return AddLocal(node); }
  // The same for a new empty variable (CreateVariable(name, false, id, "")):
  // the name is copied once, into a word made only when the scope does not
  // hold the name yet.
  int DeclareLocal(std::string_view name, int32_t id);
  size_t ScopeCount() const { return scopes_.size(); }
  // The scope at an index (0 = the outermost); null while it holds no word.
  // A scope handed out may be changed behind the table's back, so from
  // then until the last scope is dropped lookups search every scope and
  // every change of a scope starts a new generation.
  THash* ScopeAt(size_t index);
  // The same for reading only (the debug window's list of words).
  const THash* ScopeView(size_t index) const;

  bool HasNormalizedName(const std::string& normalizedName) const;
  // Innermost scope first, then the global words; the first hit wins.
  PHashNode Find(std::string_view name, bool normalized) const;

  // The innermost local word of exactly this name, found through the slot
  // (filled in on first use and whenever the names were numbered afresh):
  // what Find(name, false) gives when a local word has the name. Null when
  // no local word in sight has it, and while the scopes are not followed by
  // name (after ScopeAt): then Find answers.
  const PHashNode* InnermostLocal(std::string_view name, TLocalSlot& slot) const {
    if (!localNamesKnown_) return nullptr;
    if (slot.numbering != numbering_) {
      const uint32_t number = FindNameNumber(name);
      if (number == kNoName) return nullptr;  // asked again: it may be numbered later
      slot.number = number;
      slot.numbering = numbering_;
    }
    const uint32_t top = names_[slot.number].top;
    return top == kNoWord ? nullptr : &words_[top].node;
  }

  // Global words only.
  int Add(PHashNode& node) { return global_.Add(node); }
  int Add(PHashNode&& node) { return global_.Add(node); }
  int Delete(std::string_view name, bool normalized) { return global_.Delete(name, normalized); }
  void Clear() { global_.Clear(); }

 private:
  PHashNode FindInScopes(std::string_view name, std::string_view norm) const;
  // The same while the names are known, by name number.
  const PHashNode* FindLocal(uint32_t nameId, uint32_t normId) const;
  // Where a scope's entries in words_ end.
  size_t ScopeWordsEnd(size_t index) const {
    return index + 1 < scopes_.size() ? scopes_[index + 1].firstWord : words_.size();
  }

  THash global_;
  // While the names are followed (localNamesKnown_), a scope's words are
  // only listed in words_: most calls declare a word or two, and a table
  // per call would be made, filled and emptied for nothing. A scope gets
  // its table when it is handed out or viewed, and every scope that holds
  // a word has one while the names are not followed.
  // (The records of the lists below are 64 bytes, so finding one by its
  // index is a shift.)
  struct alignas(64) Scope {
    mutable std::unique_ptr<THash> hash;  // null: not made (see above)
    size_t firstWord = 0;         // its words' entries in words_ start here
    // The shape in sight when it was pushed, which dropping it brings back
    // (while the shapes are numbered as then).
    uint32_t shape = 0;
    uint64_t shapesVersion = 0;
    uint64_t stamp = 0;   // LocalStamp when it was pushed, which dropping it brings back
    bool filled = false;  // holds a word (listed in filled_)
  };
  std::vector<Scope> scopes_;
  std::vector<size_t> filled_;  // indexes of scopes that hold a word
  // Emptied scope tables kept for the next scope that needs one.
  mutable std::vector<std::unique_ptr<THash>> spareScopes_;
  static constexpr size_t kMaxSpareScopes = 256;
  uint64_t epoch_ = 0;       // changes of the global words (see Generation)
  uint64_t stamp_ = 0;       // see LocalStamp
  uint64_t lastStamp_ = 0;   // the last stamp given out; each new one is new for good
  void NewStamp() { stamp_ = ++lastStamp_; }
  uint64_t scopeEdits_ = 0;  // what the scopes' own watch counts

  // Every name a local word has had, and every normalised form of one,
  // numbered when first seen, with the number of words of the scopes so
  // named (exact) and whose names normalise to it, and the innermost such
  // word: a name no scope holds goes straight to the global words, however
  // deep a recursion has stacked its scopes, and one a scope holds is found
  // without searching the scopes. The scopes' words are listed with their
  // numbers in words_, so dropping a scope hashes no name.
  static constexpr uint32_t kNoName = ~0u;
  static constexpr uint32_t kNoWord = ~0u;
  struct alignas(64) LocalName {
    std::string name;
    size_t hash = 0;
    uint32_t norm = kNoName;  // the number of its normalised form, once asked
    int32_t words = 0;        // scope words of this name
    int32_t normWords = 0;    // scope words whose names normalise to this
    uint32_t top = kNoWord;   // the innermost word of this name in words_
  };
  struct LocalWord {
    PHashNode node;
    uint32_t name = kNoName;  // its number
    uint32_t scope = 0;       // its scope's index
    uint32_t outer = kNoWord;  // the word of the same name it hides
    bool kept = false;         // a record of kept_
  };
  std::vector<LocalName> names_;
  std::vector<uint32_t> nameSlots_;  // open addressing by hash; kNoName: free
  uint64_t namesVersion_ = 0;         // moves when a number is given or all are dropped
  uint64_t numbering_ = 1;            // moves when all are dropped (TLocalSlot)
  std::vector<LocalWord> words_;      // each word added while the names are known

  // The words ローカル変数 declares are records kept per scope depth and
  // taken again, emptied, by the next call at that depth that declares the
  // same name: a call does not make and free its words, and a call that
  // declares what the last one at its depth declared, from the same local
  // words in sight, comes to the same words: LocalStamp then comes back to
  // what it was (`from` -> `to`), so what was found in that call holds in
  // this one. A stamp is given out once: it always means the same local
  // words, because dropping a scope brings back the stamp of before it,
  // and a declaration leads from a stamp to the one it led to before only
  // with the same record (which is kept as long as the step is).
  struct alignas(64) KeptWord {
    PHashNode node;
    uint32_t name = kNoName;  // its number
    uint64_t from = 0, to = 0;
    // The same for the shapes, while they are numbered as then.
    uint32_t shapeFrom = kUnknownShape, shapeTo = kUnknownShape;
    uint64_t shapesVersion = 0;
  };
  static constexpr size_t kMaxKeptDepth = 4096;
  static constexpr size_t kMaxKeptPerScope = 32;
  std::vector<std::vector<KeptWord>> kept_;  // by scope index
  bool localNamesKnown_ = true;       // false: the counts may be stale (ScopeAt)
  // The numbers are dropped only when many and no scope holds a word (the
  // same names come back with the next call).
  static constexpr size_t kMaxNameEntries = 4096;
  uint32_t NameNumber(std::string_view name);        // numbers a new name
  uint32_t FindNameNumber(std::string_view name) const;  // kNoName: never seen
  uint32_t FindNameNumber(std::string_view name, size_t hash) const;
  uint32_t NormNumber(uint32_t id) { return names_[id].norm != kNoName ? names_[id].norm : NewNormNumber(id); }
  uint32_t NewNormNumber(uint32_t id);
  // The innermost scope's number for a name about to be added to it, and
  // the word of that name it holds already (kNoWord: none).
  uint32_t NumberForInnermost(std::string_view name, uint32_t& next, uint32_t& held);
  // Lists a word new to the innermost scope (`next`: the shape it leads
  // to, when known).
  void AddNewLocal(PHashNode node, uint32_t id, uint32_t next);
  void NoteLocalWord(PHashNode node, uint32_t id, uint32_t next);
  void MarkFilled(Scope& scope) {
    if (scope.filled) return;
    scope.filled = true;
    filled_.push_back(static_cast<size_t>(&scope - scopes_.data()));
  }
  // Makes the table of a scope that holds words from its entries in words_.
  void MakeScopeTable(size_t index) const;
  void ForgetNames();

  // Sets of local names in sight ("shapes"), numbered as they are first
  // seen; the current one is part of the generation. A shape remembers
  // where adding or dropping a name leads, so a call does not sort names.
  static constexpr unsigned kShapeBits = 20;
  static constexpr uint32_t kUnknownShape = (1u << kShapeBits) - 1;  // while !localNamesKnown_
  static constexpr size_t kMaxShapes = 4096;
  static constexpr size_t kMaxMoves = 16;
  struct ShapeMove {
    uint32_t name = 0;  // its number in names_
    bool add = false;
    uint32_t next = 0;
  };
  struct Shape {
    std::vector<std::string> names;  // sorted
    std::vector<ShapeMove> moves;
  };
  std::vector<Shape> shapes_;
  std::map<std::vector<std::string>, uint32_t> shapeIds_;
  uint32_t shape_ = 0;  // 0: no local name
  uint64_t shapesVersion_ = 0;  // moves when the shapes are numbered afresh
  void MoveShape(uint32_t id, bool add);
  uint32_t KnownNameNumber(const Scope& scope, std::string_view name, uint32_t& next) const;
  void ResetShapes();
  void ForgetScopeKnowledge();

  // Answers of Find for the current global words (a name is looked up
  // again and again: command words, labels, variables of a loop): what the
  // global words give, and the numbers of the name and its normalised form
  // among the local names, to ask whether a scope may hold it.
  struct Lookup {
    std::string name;
    std::string norm;  // the normalised name (normalised lookups)
    PHashNode global;  // null: the global words do not have it
    uint32_t nameId = kNoName;
    uint32_t normId = kNoName;
    uint64_t namesVersion = ~0ull;  // the numbers are those of this version
    bool normalized = false;
    bool filled = false;
  };
  static constexpr size_t kLookupSlots = 512;
  mutable TLazySlots<Lookup, kLookupSlots> lookups_;
  mutable std::vector<uint32_t> lookupUsed_;  // slots filled for this epoch
  mutable uint64_t lookupEpoch_ = 0;
};

// Trims bytes up to 0x20 (spaces, tabs, line breaks, control bytes) at both
// ends.
inline std::string_view TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  return text.substr(b, e - b);
}

}  // namespace pino
