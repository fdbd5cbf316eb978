#include "core/word_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "core/errors.h"
#include "core/pino.h"
#include "core/same_text.h"
#include "core/word_name.h"
#include "textdata/number_text.h"
#include "textdata/sjis_string.h"

namespace pino {
namespace {

// Where the first okurigana of `name` starts (a hiragana right after a
// double-byte non-hiragana character), or the name's size when it has none:
// such a name is its own normalised form.
size_t OkuriganaAt(std::string_view name) {
  const size_t n = name.size();
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  bool afterKanji = false;  // a double-byte non-hiragana character came last
  // A lead byte at the very end is a single byte, which changes nothing.
  for (size_t i = 0; i + 1 < n;) {
    if (!IsLeadByte(p[i])) {
      ++i;
      continue;
    }
    const bool hiragana = IsWordHiragana(p[i] * 256u + p[i + 1]);
    if (hiragana && afterKanji) return i;
    afterKanji = !hiragana;
    i += 2;
  }
  return n;
}

// A name with no okurigana: what it normalises to is itself.
bool IsOwnNormalForm(std::string_view name) { return !name.empty() && OkuriganaAt(name) == name.size(); }

// Writes the normalised form of `name` into `out` (cleared first). Most
// names have no okurigana (commands are stored normalised): those are
// copied whole once the scan finds none.
void NormalizeInto(std::string_view name, std::string& out) {
  if (OkuriganaAt(name) == name.size()) {
    out.assign(name);
    return;
  }
  // The result is never longer than the name: written in place, then cut.
  out.resize(name.size());
  out.resize(WriteNormalName(name, out.data()));
}

WordTableFactory g_tableFactory = nullptr;

// Words are made and dropped on every call that declares a local word: the
// blocks of dropped words (record and share count together) wait in a short
// list of this thread for the next word instead of going back to the heap.
struct FreeBlocks {
  void* head = nullptr;
  size_t count = 0;
  bool owned = false;   // the thread's end empties the list
  bool closed = false;  // the list is gone: blocks go to the heap
};
// Under the address sanitizer every block goes back to the heap, so that a
// word used after it was dropped is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMaxFreeBlocks = 0;
#else
constexpr size_t kMaxFreeBlocks = 256;
#endif

template <class T>
struct NodeAllocator {
  using value_type = T;
  static_assert(sizeof(T) >= sizeof(void*) && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static inline thread_local FreeBlocks blocks;
  struct ListOwner {
    ~ListOwner() {
      while (blocks.head) {
        void* next = *static_cast<void**>(blocks.head);
        ::operator delete(blocks.head);
        blocks.head = next;
      }
      blocks.count = 0;
      blocks.closed = true;
    }
  };

  NodeAllocator() = default;
  template <class U>
  NodeAllocator(const NodeAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n == 1 && blocks.head) {
      void* block = blocks.head;
      blocks.head = *static_cast<void**>(block);
      --blocks.count;
      return static_cast<T*>(block);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (n == 1 && blocks.count < kMaxFreeBlocks && !blocks.closed) {
      if (!blocks.owned) {
        thread_local ListOwner owner;
        blocks.owned = true;
      }
      *reinterpret_cast<void**>(p) = blocks.head;
      blocks.head = p;
      ++blocks.count;
      return;
    }
    ::operator delete(p);
  }
  template <class U>
  bool operator==(const NodeAllocator<U>&) const {
    return true;
  }
};

PHashNode NewNode() { return std::allocate_shared<THashNode>(NodeAllocator<THashNode>()); }

// The room of a word batch: a count of the records made while it was open
// and not dropped yet (and one for the batch itself while open), then the
// records one after another. It is freed when the count comes to 0, so it
// lives as long as the last word made from it.
struct BatchBlock {
  std::atomic<size_t> live{1};
  size_t used = 0;  // bytes of `room` handed out
  size_t size = 0;  // bytes of `room`
  unsigned char* room = nullptr;

  void Drop() {
    if (live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      this->~BatchBlock();
      ::operator delete(static_cast<void*>(this));
    }
  }
};

thread_local BatchBlock* g_openBatch = nullptr;

template <class T>
struct BatchAllocator {
  using value_type = T;
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  BatchBlock* block;

  explicit BatchAllocator(BatchBlock* b) : block(b) {}
  template <class U>
  BatchAllocator(const BatchAllocator<U>& other) : block(other.block) {}

  static constexpr size_t Rounded(size_t bytes) {
    constexpr size_t a = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    return (bytes + a - 1) / a * a;
  }
  // A record past the room comes from the heap, but counts too: its copy
  // of this allocator reads the block when it is dropped.
  T* allocate(size_t n) {
    block->live.fetch_add(1, std::memory_order_relaxed);
    const size_t bytes = Rounded(n * sizeof(T));
    if (block->size - block->used >= bytes) {
      void* p = block->room + block->used;
      block->used += bytes;
      return static_cast<T*>(p);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) {
    const auto* at = reinterpret_cast<const unsigned char*>(p);
    if (!(at >= block->room && at < block->room + block->size)) ::operator delete(p);
    block->Drop();
  }
  template <class U>
  bool operator==(const BatchAllocator<U>& other) const {
    return block == other.block;
  }
};

// A word made outside the hot paths: from the open batch when there is one.
PHashNode NewBatchedNode() {
  if (BatchBlock* block = g_openBatch) return std::allocate_shared<THashNode>(BatchAllocator<THashNode>(block));
  return NewNode();
}

}  // namespace

TWordBatch::TWordBatch(size_t words) {
#if !defined(__SANITIZE_ADDRESS__)
  // A record is the word and its share count together.
  const size_t bytes = words * BatchAllocator<THashNode>::Rounded(sizeof(THashNode) + 32);
  void* memory = ::operator new(BatchAllocator<THashNode>::Rounded(sizeof(BatchBlock)) + bytes);
  auto* block = new (memory) BatchBlock();
  block->room = static_cast<unsigned char*>(memory) + BatchAllocator<THashNode>::Rounded(sizeof(BatchBlock));
  block->size = bytes;
  block_ = block;
  outer_ = g_openBatch;
  g_openBatch = block;
#else
  // Under the address sanitizer each word has its own record, so that a
  // word used after it was dropped is still caught.
  (void)words;
#endif
}

TWordBatch::~TWordBatch() {
  if (!block_) return;
  g_openBatch = static_cast<BatchBlock*>(outer_);
  static_cast<BatchBlock*>(block_)->Drop();
}

PHashNode THashNode::NewVariable(std::string_view name, int32_t id) {
  PHashNode node = NewNode();
  node->name.append(name);
  node->id = id;
  return node;
}

PHashNode THashNode::NewCommand(std::string_view name, std::string_view pattern, int32_t id) {
  PHashNode node = NewBatchedNode();
  NormalizeInto(name, node->name);
  node->pattern.assign(pattern);
  node->kind = kWordCommand;
  node->id = id;
  node->reserved = true;
  return node;
}

void THashNode::ResetAttributes() {
  pattern.clear();
  typeTag.clear();
  kind = kWordVariable;
  pos = ProgPos();
  part = nullptr;
  entry = nullptr;
  dict.reset();
  table.reset();
  reserved = false;
  if (text_.capacity() > kKeptTextRoom)
    std::string().swap(text_);
  else
    text_.clear();
  number_ = 0;
  form_ = kTextOnly;
}

std::string NormalizeWordName(std::string_view name) {
  std::string out;
  NormalizeInto(name, out);
  return out;
}

// ---------------------------------------------------------------------------
// Tables

std::unique_ptr<TWordTable> TWordTable::CloneTable() const {
  std::unique_ptr<TWordObject> copy = Clone();
  auto* table = dynamic_cast<TWordTable*>(copy.get());
  if (!table) throw std::logic_error("TWordTable::Clone did not return a table");
  copy.release();
  return std::unique_ptr<TWordTable>(table);
}

void TWordTable::SetRowWhole(int row, int64_t whole) {
  std::string digits;
  FormatIntegerTo(digits, whole);
  SetRowText(row, digits);
}

void SetWordTableFactory(WordTableFactory factory) { g_tableFactory = factory; }

std::unique_ptr<TWordTable> NewWordTable() {
  if (!g_tableFactory) throw std::logic_error("no table engine installed");
  return g_tableFactory();
}

// ---------------------------------------------------------------------------
// THashNode

THashNode::THashNode() = default;
THashNode::~THashNode() = default;

PHashNode THashNode::Create(std::string name, bool reserved, ProgPos pos, uint8_t kind, int32_t id,
                            std::string typeTag, std::string value, std::string pattern) {
  auto node = NewBatchedNode();
  node->name = std::move(name);
  node->reserved = reserved;
  node->pos = std::move(pos);
  node->kind = kind;
  node->id = id;
  node->typeTag = std::move(typeTag);
  node->text_ = std::move(value);
  node->pattern = std::move(pattern);
  return node;
}

PHashNode THashNode::CreateVariable(std::string name, bool reserved, int32_t id, std::string value) {
  auto node = NewBatchedNode();
  node->name = std::move(name);
  node->reserved = reserved;
  node->kind = kWordVariable;
  node->id = id;
  node->text_ = std::move(value);
  return node;
}

std::string THashNode::GetValue() const { return table ? table->GetCsvText() : Text(); }

void THashNode::SetValue(std::string text) {
  table.reset();
  SetText(std::move(text));
}

long double NumberAsWrittenByText(long double value) {
  if (value == 0) return value;
  return TfrmPino::TextToExtended(FormatExtended(value));
}

void THashNode::SetNumber(long double number) {
  if (WrittenNumber written; ReadBackWithoutText(number, written)) {
    if (written.isWhole) {
      SetWhole(written.whole);
    } else {
      // Written, it gives the same text as the number it came from.
      number_ = written.number;
      form_ = kNumberOnly;
    }
    return;
  }
  int64_t whole;
  if (WholeOfNumber(number, whole)) {
    SetWhole(whole);  // also -0, which prints as "0"
    return;
  }
  // NaN, the infinities, and numbers beyond the quick reading: the text.
  FormatExtendedTo(text_, number);
  form_ = kTextOnly;
}

void THashNode::MakeText() const {
  // Only kNumberOnly and kWholeOnly come here.
  if (form_ == kWholeOnly) {
    FormatIntegerTo(text_, whole_);
    form_ = kWholeText;
    return;
  }
  FormatExtendedTo(text_, number_);
  form_ = kTextNumber;
}

namespace {
// Digits with no leading zero, after a minus when not 0.
bool IsWholeDigits(std::string_view t) {
  const size_t sign = !t.empty() && t[0] == '-' ? 1 : 0;
  const size_t digits = t.size() - sign;
  if (digits == 0 || (t[sign] == '0' && (digits > 1 || sign))) return false;
  for (size_t i = sign; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}
}  // namespace

long double THashNode::Number() const {
  if (table) return TfrmPino::TextToExtended(table->GetCsvText());
  switch (form_) {
    case kTextNumber:
      return number_;
    case kWholeOnly:
    case kWholeText:
      return static_cast<long double>(whole_);
    case kNumberOnly:
      return number_;
    case kTextOnly:
      break;
  }
  number_ = TfrmPino::TextToExtended(text_);
  form_ = kTextNumber;
  // A text that is the digits of a whole number as they are written again
  // ("25", not "025", "+25" or "25.0") keeps that number as the whole
  // forms keep it: read again, it costs no conversion.
  if (int64_t whole; WholeOfNumber(number_, whole) && text_.size() <= 16 && IsWholeDigits(text_)) {
    whole_ = whole;
    form_ = kWholeText;
  }
  return number_;
}

void THashNode::UpdateTypeTag() {
  // A call's arguments come here on every call: the tag's one character is
  // written in place, and a whole number kept without its text is not
  // written out to find its first character (digits, or a minus sign).
  auto set = [this](char tag) {
    if (typeTag.size() == 1)
      typeTag[0] = tag;
    else
      typeTag.assign(1, tag);
  };
  if (table) {
    set('s');
  } else if (form_ == kWholeOnly) {
    set(whole_ < 0 ? 's' : 'e');
  } else if (Text().empty()) {
    typeTag.clear();
  } else if (text_[0] == '$' || (text_[0] >= '0' && text_[0] <= '9')) {
    set('e');
  } else {
    set('s');
  }
}

void THashNode::Assign(const THashNode& other) {
  if (&other == this) return;
  if (other.table) {
    SetText(other.table->GetCsvText());
  } else {
    text_ = other.text_;
    CopyNumbers(other);
    form_ = other.form_;
  }
  pattern = other.pattern;
  typeTag = other.typeTag;
  id = other.id;
  kind = other.kind;
  pos = other.pos;
  part = other.part;
  entry = other.entry;
  table = other.table ? other.table->CloneTable() : nullptr;
  dict = other.dict ? other.dict->CloneDictionary() : nullptr;
  reserved = other.reserved;
}

void THashNode::TakeAttributes(THashNode& other) {
  if (&other == this) return;
  text_ = std::move(other.text_);
  CopyNumbers(other);
  form_ = other.form_;
  pattern = other.pattern;
  typeTag = other.typeTag;
  id = other.id;
  kind = other.kind;
  pos = other.pos;
  part = other.part;
  entry = other.entry;
  table = std::move(other.table);
  dict = std::move(other.dict);
  reserved = other.reserved;
}

PHashNode THashNode::Clone() const {
  auto copy = NewNode();
  copy->name = name;
  copy->Assign(*this);
  // Assign reads the value through the table; keep the stored text as it was.
  copy->text_ = text_;
  copy->CopyNumbers(*this);
  copy->form_ = form_;
  return copy;
}

void THashNode::AssignTable(const TWordTable* source) {
  table = source ? source->CloneTable() : nullptr;
}

TWordTable& THashNode::EnsureTable() {
  if (!table) {
    auto t = NewWordTable();
    t->SetCsvText(Text());
    table = std::move(t);
  }
  return *table;
}

std::string THashNode::GetTableRow(int row) { return EnsureTable().GetRowText(row); }
std::string THashNode::GetTableCell(int a, int b) { return EnsureTable().GetCell(a, b); }
void THashNode::SetTableRow(int row, std::string_view text) { EnsureTable().SetRowText(row, text); }
void THashNode::SetTableCell(int a, int b, std::string_view text) { EnsureTable().SetCell(a, b, text); }

// ---------------------------------------------------------------------------
// THash

uint8_t THash::BucketOf(std::string_view name) {
  // Eight bytes at a time while none of them is a NUL (which ends the sum),
  // added as four 16-bit lanes.
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  constexpr uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  size_t i = 0;
  uint64_t lanes = 0;
  for (; i + 8 <= name.size(); i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    if ((v - kOnes) & ~v & kHighs) break;
    // Each lane kept below 256 (only the sum's low byte counts), so that
    // none carries into the next however long the name.
    lanes = (lanes + (v & kLowBytes) + ((v >> 8) & kLowBytes)) & kLowBytes;
  }
  unsigned sum = static_cast<unsigned>((lanes * 0x0001000100010001ull) >> 48);
  for (; i < name.size() && p[i] != 0; ++i) sum += p[i];
  return static_cast<uint8_t>(sum & 0xFF);
}

const PHashNode* THash::Slot(std::string_view name) const {
  if (name.empty()) return nullptr;
  return SlotAt(name, buckets_ ? BucketOf(name) : 0);
}

uint32_t THash::FullHash(std::string_view name) {
  // FNV-1a over the bytes.
  uint32_t h = 2166136261u;
  for (const unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

uint32_t THash::IndexedEntry(std::string_view name) const {
  const Buckets& b = *buckets_;
  const uint32_t hash = FullHash(name);
  const size_t mask = b.index.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const IndexSlot& slot = b.index[i];
    if (slot.entry == kNoEntry) return kNoEntry;
    if (slot.hash == hash && b.entries[slot.entry].node->name == name) return slot.entry;
  }
}

void THash::IndexAdd(uint32_t entry) {
  Buckets& b = *buckets_;
  const uint32_t hash = FullHash(b.entries[entry].node->name);
  const size_t mask = b.index.size() - 1;
  size_t i = hash & mask;
  while (b.index[i].entry != kNoEntry) i = (i + 1) & mask;
  b.index[i] = IndexSlot{entry, hash};
}

void THash::IndexRemove(uint32_t entry) {
  Buckets& b = *buckets_;
  const size_t mask = b.index.size() - 1;
  size_t i = FullHash(b.entries[entry].node->name) & mask;
  while (b.index[i].entry != entry) i = (i + 1) & mask;
  // Later slots of the same run move up where their probe allows it, so
  // that no search stops short at the freed slot.
  for (size_t j = (i + 1) & mask; b.index[j].entry != kNoEntry; j = (j + 1) & mask) {
    const size_t home = b.index[j].hash & mask;
    // The slot at j may fill the hole at i when its home is not in (i, j].
    const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (!between) {
      b.index[i] = b.index[j];
      i = j;
    }
  }
  b.index[i] = IndexSlot{};
}

void THash::Reindex() {
  Buckets& b = *buckets_;
  const size_t live = b.entries.size() - b.removed;
  b.index.clear();
  if (live < kIndexFrom) {
    b.index.shrink_to_fit();
    return;
  }
  size_t size = 1024;
  while (size < 4 * live) size *= 2;
  b.index.assign(size, IndexSlot{});
  for (uint32_t i = 0; i < b.entries.size(); ++i)
    if (b.entries[i].node) IndexAdd(i);
}

uint32_t THash::EntryAt(std::string_view name, uint8_t bucket) const {
  const Buckets& b = *buckets_;
  if (!b.index.empty()) {
    if (const uint32_t at = IndexedEntry(name); at != kNoEntry) return at;
  } else {
    for (uint32_t i = b.head[bucket]; i != kNoEntry; i = b.entries[i].next)
      if (b.entries[i].node->name == name) return i;
  }
  if (pending_) [[unlikely]]
    return MakePending(name, bucket);
  return kNoEntry;
}

void THash::AddPending(const TPendingWords& source) {
  if (!buckets_) MakeBuckets(0);
  auto pending = std::make_unique<Pending>();
  pending->source = &source;
  pending->left = source.Count();
  pending->nodes.assign(pending->left, nullptr);
  pending->made.assign(pending->left, 0);
  count_ += static_cast<int>(pending->left);
  if (pending->left > 0) pending_ = std::move(pending);
  Changed();
}

int THash::PendingNumberOf(const THashNode* node) const {
  const int number = pending_->source->Find(node->name);
  return number >= 0 && pending_->nodes[static_cast<size_t>(number)] == node ? number : -1;
}

uint32_t THash::MakePending(std::string_view name, uint8_t bucket) const {
  Pending& pending = *pending_;
  const int found = pending.source->Find(name);
  if (found < 0 || pending.made[static_cast<size_t>(found)]) return kNoEntry;
  const auto number = static_cast<size_t>(found);
  PHashNode node = pending.source->Make(number);
  pending.made[number] = 1;
  pending.nodes[number] = node.get();
  // The table is not const to anyone but its readers: a word it counted
  // all along is only put in its list.
  auto& self = const_cast<THash&>(*this);
  self.CountNormalized(name);
  Buckets& b = *self.buckets_;
  // The words added before it in its bucket: the source's words of smaller
  // numbers made already (every other word came after them all).
  uint32_t after = kNoEntry;
  uint32_t before = b.head[bucket];
  while (before != kNoEntry) {
    const int other = PendingNumberOf(b.entries[before].node.get());
    if (other < 0 || static_cast<size_t>(other) > number) break;
    after = before;
    before = b.entries[before].next;
  }
  const auto at = static_cast<uint32_t>(b.entries.size());
  b.entries.push_back(Entry{std::move(node), before, after});
  (after == kNoEntry ? b.head[bucket] : b.entries[after].next) = at;
  (before == kNoEntry ? b.tail[bucket] : b.entries[before].prev) = at;
  self.IndexAdded(at);
  if (--pending.left == 0) self.pending_.reset();
  return at;
}

void THash::MakeAllPending() const {
  if (!pending_) return;
  const TPendingWords& source = *pending_->source;
  for (size_t number = 0; pending_ && number < pending_->made.size(); ++number) {
    if (pending_->made[number]) continue;
    const std::string_view name = source.Name(number);
    MakePending(name, BucketOf(name));
  }
}

const PHashNode* THash::SlotAt(std::string_view name, uint8_t bucket) const {
  if (buckets_) {
    const Buckets& b = *buckets_;
    const uint32_t at = EntryAt(name, bucket);
    return at == kNoEntry ? nullptr : &b.entries[at].node;
  }
  for (const auto& node : few_)
    if (node->name == name) return &node;
  return nullptr;
}

const PHashNode* THash::PreparedSlot(std::string_view name, std::string_view normalizedName) const {
  if (name.empty()) return nullptr;
  if (!normalizedName.empty() && normalizedName != name) {
    if (const PHashNode* hit = Slot(normalizedName)) return hit;
  }
  return Slot(name);
}

PHashNode THash::FindExact(std::string_view name) const {
  const PHashNode* hit = Slot(name);
  return hit ? *hit : nullptr;
}

bool THash::RemoveExact(std::string_view name) {
  if (name.empty()) return false;
  if (!buckets_) {
    for (auto it = few_.begin(); it != few_.end(); ++it) {
      if ((*it)->name == name) {
        few_.erase(it);
        --count_;
        Changed();
        return true;
      }
    }
    return false;
  }
  Buckets& b = *buckets_;
  const uint8_t bucket = BucketOf(name);
  const uint32_t i = EntryAt(name, bucket);
  if (i == kNoEntry) return false;
  Entry& entry = b.entries[i];
  if (pending_) {
    // A made word that goes is not made again.
    if (const int number = PendingNumberOf(entry.node.get()); number >= 0)
      pending_->nodes[static_cast<size_t>(number)] = nullptr;
  }
  ForgetNormalized(entry.node->name);
  if (!b.index.empty()) IndexRemove(i);
  (entry.prev == kNoEntry ? b.head[bucket] : b.entries[entry.prev].next) = entry.next;
  (entry.next == kNoEntry ? b.tail[bucket] : b.entries[entry.next].prev) = entry.prev;
  // Taken out before it is dropped: dropping a word may drop others.
  PHashNode removed = std::move(entry.node);
  entry.next = entry.prev = kNoEntry;
  ++b.removed;
  --count_;
  Changed();
  if (b.removed > 32 && b.removed * 2 > b.entries.size()) Pack();
  return true;
}

void THash::MakeBuckets(size_t room) {
  buckets_ = std::make_unique<Buckets>();
  buckets_->entries.reserve(std::max(room, 4 * kFewWords));
  for (auto& held : few_) {
    CountNormalized(held->name);
    const uint8_t bucket = BucketOf(held->name);
    Append(std::move(held), bucket);
  }
  few_.clear();
  few_.shrink_to_fit();
}

void THash::Append(PHashNode node, uint8_t bucket) {
  Buckets& b = *buckets_;
  const auto at = static_cast<uint32_t>(b.entries.size());
  b.entries.push_back(Entry{std::move(node), kNoEntry, b.tail[bucket]});
  (b.tail[bucket] == kNoEntry ? b.head[bucket] : b.entries[b.tail[bucket]].next) = at;
  b.tail[bucket] = at;
  IndexAdded(at);
}

void THash::IndexAdded(uint32_t at) {
  Buckets& b = *buckets_;
  const size_t live = b.entries.size() - b.removed;
  if (b.index.empty()) {
    if (live >= kIndexFrom) Reindex();
  } else if (2 * live > b.index.size()) {
    Reindex();
  } else {
    IndexAdd(at);
  }
}

void THash::Pack() {
  Buckets& b = *buckets_;
  std::vector<Entry> packed;
  packed.reserve(b.entries.size() - b.removed);
  for (size_t bucket = 0; bucket < b.head.size(); ++bucket) {
    uint32_t last = kNoEntry;
    for (uint32_t i = b.head[bucket]; i != kNoEntry; i = b.entries[i].next) {
      const auto at = static_cast<uint32_t>(packed.size());
      packed.push_back(Entry{std::move(b.entries[i].node), kNoEntry, last});
      (last == kNoEntry ? b.head[bucket] : packed[last].next) = at;
      last = at;
    }
    b.tail[bucket] = last;
  }
  b.entries.swap(packed);
  b.removed = 0;
  Reindex();
}

void THash::Reserve(size_t words) {
  if (words <= kFewWords) return;
  if (!buckets_)
    MakeBuckets(words);
  else
    buckets_->entries.reserve(words + buckets_->removed);
}

int THash::Add(PHashNode& node) {
  if (!node) return -1;
  if (!buckets_ && few_.size() >= kFewWords && !FindExact(node->name)) MakeBuckets(0);
  const uint8_t bucket = buckets_ ? BucketOf(node->name) : 0;
  if (PHashNode* same = const_cast<PHashNode*>(SlotAt(node->name, bucket))) {
    PHashNode& old = *same;
    if (old == node) return count_;
    if (old->reserved) throw EPino(FormatText("\"%s\"は予約語なので、登録できません。", {node->name}));
    const uint8_t oldKind = old->kind;
    old->TakeAttributes(*node);
    node = old;
    if (old->kind != oldKind) Changed();
    return count_;
  }
  if (buckets_) {
    CountNormalized(node->name);
    Append(node, bucket);
  } else {
    few_.push_back(node);
  }
  Changed();
  return ++count_;
}

void THash::CountNormalized(std::string_view name) {
  // A name that is its own normalised form answers for itself.
  if (IsOwnNormalForm(name)) return;
  thread_local std::string norm;
  NormalizeInto(name, norm);
  if (auto it = normalized_.find(norm); it != normalized_.end())
    ++it->second;
  else
    normalized_.emplace(norm, 1);
}

void THash::ForgetNormalized(std::string_view name) {
  if (IsOwnNormalForm(name)) return;
  thread_local std::string norm;
  NormalizeInto(name, norm);
  auto it = normalized_.find(norm);
  if (it != normalized_.end() && --it->second <= 0) normalized_.erase(it);
}

bool THash::HasNormalizedName(const std::string& normalizedName) const {
  thread_local std::string norm;
  if (buckets_) {
    if (!normalized_.empty() && normalized_.count(normalizedName) != 0) return true;
    // The words not counted: a stored name that is its own normalised form.
    return IsOwnNormalForm(normalizedName) && Slot(normalizedName);
  }
  for (const auto& node : few_) {
    NormalizeInto(node->name, norm);
    if (norm == normalizedName) return true;
  }
  return false;
}

PHashNode THash::FindPrepared(std::string_view name, std::string_view normalizedName) const {
  const PHashNode* hit = PreparedSlot(name, normalizedName);
  return hit ? *hit : nullptr;
}

PHashNode THash::Find(std::string_view name, bool normalized) const {
  if (name.empty()) return nullptr;
  if (!normalized) return FindExact(name);
  thread_local std::string norm;
  NormalizeInto(name, norm);
  return FindPrepared(name, norm);
}

int THash::Delete(std::string_view name, bool normalized) {
  bool removed = false;
  if (normalized) {
    std::string norm = NormalizeWordName(name);
    if (norm != name) removed = RemoveExact(norm);
  }
  if (RemoveExact(name)) removed = true;
  return removed ? count_ : -1;
}

void THash::Clear() {
  pending_.reset();
  few_.clear();
  few_.shrink_to_fit();
  buckets_.reset();
  normalized_.clear();
  count_ = 0;
  Changed();
}

void THash::ResetForReuse() {
  pending_.reset();
  few_.clear();
  if (buckets_) {
    buckets_.reset();
    normalized_.clear();
  }
  count_ = 0;
  generation_ = nullptr;
}

std::string THash::GetValue(std::string_view name, bool normalized) const {
  auto node = Find(name, normalized);
  return node ? node->GetValue() : std::string();
}

void THash::LoadFromText(std::string_view text) {
  ForEachKeyLine(text, [&](std::string_view key, std::string_view value) {
    Add(THashNode::CreateVariable(std::string(key), false, 0, std::string(value)));
  });
}

std::string THash::GetAsText() const {
  std::string out;
  ForEach([&](const PHashNode& node) {
    if (!out.empty()) out += "\r\n";
    out += node->name;
    out += '=';
    out += node->GetValue();
  });
  return std::string(TrimBlanks(out));
}

std::string THash::GetNames() const {
  std::string out;
  ForEach([&](const PHashNode& node) {
    if (!out.empty()) out += "\r\n";
    out += node->name;
  });
  return std::string(TrimBlanks(out));
}

std::vector<PHashNode> THash::ToArray() const {
  std::vector<PHashNode> out;
  out.reserve(count_);
  ForEach([&](const PHashNode& node) { out.push_back(node); });
  return out;
}

std::unique_ptr<THash> THash::CloneHash() const {
  MakeAllPending();
  auto copy = std::make_unique<THash>();
  copy->few_.reserve(few_.size());
  for (const auto& node : few_) copy->few_.push_back(node->Clone());
  if (buckets_) {
    // Each bucket's chain runs in the order of the list, so adding the
    // words in that order makes the same chains.
    copy->buckets_ = std::make_unique<Buckets>();
    copy->buckets_->entries.reserve(buckets_->entries.size() - buckets_->removed);
    for (const Entry& entry : buckets_->entries)
      if (entry.node) copy->Append(entry.node->Clone(), BucketOf(entry.node->name));
  }
  copy->count_ = count_;
  copy->normalized_ = normalized_;
  return copy;
}

std::unique_ptr<TWordObject> THash::Clone() const { return CloneHash(); }

// ---------------------------------------------------------------------------
// THashPn

namespace {

[[gnu::always_inline]] inline uint64_t Load64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

[[gnu::always_inline]] inline uint64_t Load32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

[[gnu::always_inline]] inline uint64_t Mix(uint64_t a, uint64_t b) {
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// Names are short and looked up on every statement: they are hashed a word
// at a time (a name of up to 16 bytes in two loads), not byte by byte.
[[gnu::always_inline]] inline size_t HashName(std::string_view name) {
  constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull;
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  const size_t n = name.size();
  uint64_t a = 0, b = 0, seed = k0;
  if (n <= 16) {
    if (n >= 8) {
      a = Load64(p);
      b = Load64(p + n - 8);
    } else if (n >= 4) {
      a = Load32(p);
      b = Load32(p + n - 4);
    } else if (n > 0) {
      a = (uint64_t{p[0]} << 16) | (uint64_t{p[n >> 1]} << 8) | p[n - 1];
    }
  } else {
    size_t i = 0;
    for (; n - i > 16; i += 16) seed = Mix(Load64(p + i) ^ k1, Load64(p + i + 8) ^ seed);
    a = Load64(p + n - 16);
    b = Load64(p + n - 8);
  }
  return static_cast<size_t>(Mix(a ^ k1 ^ (n * k0), b ^ seed));
}

}  // namespace

THashPn::THashPn() {
  global_.WatchChanges(&epoch_);
  ResetShapes();
}

void THashPn::PushScope() {
  scopes_.push_back(Scope{nullptr, words_.size(), shape_, shapesVersion_, stamp_, false});
}

void THashPn::PopScope() {
  if (scopes_.empty()) return;
  Scope& scope = scopes_.back();
  if (scope.filled) {
    filled_.pop_back();
    if (localNamesKnown_) {
      // Without the scope's words the names in sight are those of before
      // it: that shape comes back unless the shapes were numbered afresh,
      // and so do the local words of before it (the outer scopes cannot
      // change while this one is in sight), so does their stamp.
      const bool sameShapes = scope.shapesVersion == shapesVersion_;
      LocalName* names = names_.data();
      auto drop = [&](const LocalWord& word) {
        LocalName& entry = names[word.name];
        entry.top = word.outer;
        --names[entry.norm].normWords;
        --entry.words;
        if (word.kept) word.node->ReleaseLargeValue();
      };
      if (sameShapes) {
        // Every call that declares words leaves this way: each word goes
        // as it is undone, in one pass.
        while (words_.size() > scope.firstWord) {
          drop(words_.back());
          words_.pop_back();
        }
        shape_ = scope.shape;
      } else {
        for (size_t i = words_.size(); i-- > scope.firstWord;) {
          drop(words_[i]);
          if (names_[words_[i].name].words == 0) MoveShape(words_[i].name, false);
        }
      }
      stamp_ = scope.stamp;
    } else {
      NewStamp();
      ++epoch_;
    }
    words_.resize(scope.firstWord);
    if (scope.hash) {
      // The words go now; the emptied table waits for the next scope that
      // needs one.
      scope.hash->ResetForReuse();
      if (spareScopes_.size() < kMaxSpareScopes) spareScopes_.push_back(std::move(scope.hash));
    }
  }
  scopes_.pop_back();
  if (filled_.empty()) {
    // Every count is 0 now unless the names were not followed.
    if (!localNamesKnown_) {
      // A scope handed out may have renamed a kept record: they start afresh.
      kept_.clear();
      for (LocalName& entry : names_) {
        entry.words = entry.normWords = 0;
        entry.top = kNoWord;
      }
      localNamesKnown_ = true;
      shape_ = 0;
      ++shapesVersion_;  // the scopes left kept no shape of their own
      ++epoch_;
    }
    if (names_.size() > kMaxNameEntries) ForgetNames();
  }
}

void THashPn::MakeScopeTable(size_t index) const {
  const Scope& scope = scopes_[index];
  if (scope.hash || !scope.filled) return;
  if (!spareScopes_.empty()) {
    scope.hash = std::move(spareScopes_.back());
    spareScopes_.pop_back();
  } else {
    scope.hash = std::make_unique<THash>();
  }
  for (size_t i = scope.firstWord; i < ScopeWordsEnd(index); ++i) {
    PHashNode node = words_[i].node;
    scope.hash->Add(node);
  }
  // While the names are known, a scope's changes are told apart by the
  // table itself; otherwise each one is a new generation.
  scope.hash->WatchChanges(localNamesKnown_ ? const_cast<uint64_t*>(&scopeEdits_) : const_cast<uint64_t*>(&epoch_));
}

const THash* THashPn::ScopeView(size_t index) const {
  if (index >= scopes_.size()) return nullptr;
  MakeScopeTable(index);
  return scopes_[index].hash.get();
}

int THashPn::AddLocal(PHashNode& node) {
  if (scopes_.empty()) return global_.Add(node);
  if (!node) return -1;
  Scope& scope = scopes_.back();
  if (!localNamesKnown_) {
    // Every change of a scope's table is a new generation now.
    MarkFilled(scope);
    MakeScopeTable(scopes_.size() - 1);
    const int count = scope.hash->Add(node);
    NewStamp();
    return count;
  }
  uint32_t next = kUnknownShape, held = kNoWord;
  const uint32_t id = NumberForInnermost(node->name, next, held);
  if (held != kNoWord) {
    // Replaced in place: the word keeps its node, so its holders see the
    // new contents.
    PHashNode& old = words_[held].node;
    if (old == node) return static_cast<int>(words_.size() - scope.firstWord);
    if (old->reserved) throw EPino(FormatText("\"%s\"は予約語なので、登録できません。", {node->name}));
    const uint8_t oldKind = old->kind;
    old->TakeAttributes(*node);
    node = old;
    if (old->kind != oldKind) ++epoch_;
    NewStamp();
    return static_cast<int>(words_.size() - scope.firstWord);
  }
  AddNewLocal(node, id, next);
  return static_cast<int>(words_.size() - scope.firstWord);
}

int THashPn::DeclareLocal(std::string_view name, int32_t id) {
  if (scopes_.empty() || !localNamesKnown_) {
    PHashNode node = THashNode::NewVariable(name, id);
    return AddLocal(node);
  }
  // As AddLocal, in one go for a name new to the scope.
  const auto index = static_cast<uint32_t>(scopes_.size() - 1);
  Scope& scope = scopes_.back();
  const size_t at = words_.size() - scope.firstWord;  // its place in the scope
  // What the last call at this depth declared here, from the same local
  // words: the same steps again, with nothing to look up.
  if (index < kept_.size() && at < kept_[index].size()) {
    KeptWord& again = kept_[index][at];
    LocalName& entry = names_[again.name];
    if (again.from == stamp_ && again.to != 0 && SameText(entry.name, name)) {
      again.node->ResetAsVariable(id);
      MarkFilled(scope);
      words_.emplace_back(again.node, again.name, index, entry.top, true);
      if (scope.hash) {
        PHashNode held = again.node;
        scope.hash->Add(held);
      }
      entry.top = static_cast<uint32_t>(words_.size() - 1);
      ++names_[entry.norm].normWords;
      stamp_ = again.to;
      if (++entry.words == 1) {
        if (again.shapeFrom == shape_ && again.shapesVersion == shapesVersion_)
          shape_ = again.shapeTo;
        else
          MoveShape(again.name, true);
      }
      return static_cast<int>(at + 1);
    }
  }
  KeptWord* kept = nullptr;
  uint32_t next = kUnknownShape, number;
  if (index < kMaxKeptDepth) {
    if (kept_.size() <= index) kept_.resize(index + 1);
    std::vector<KeptWord>& list = kept_[index];
    // Most often the name the last call at this depth declared here.
    if (at < list.size() && SameText(names_[list[at].name].name, name)) {
      kept = &list[at];
    } else {
      for (KeptWord& word : list) {
        if (SameText(names_[word.name].name, name)) {
          kept = &word;
          break;
        }
      }
    }
  }
  if (kept) {
    number = kept->name;
  } else {
    number = KnownNameNumber(scope, name, next);
    if (number == kNoName) number = NameNumber(name);
  }
  const uint32_t outer = names_[number].top;
  if (outer != kNoWord && words_[outer].scope == index) {
    PHashNode node = THashNode::NewVariable(name, id);
    return AddLocal(node);  // replaced in place
  }
  const uint32_t norm = NormNumber(number);
  MarkFilled(scope);
  if (kept) {
    kept->node->ResetAsVariable(id);
  } else if (index < kMaxKeptDepth) {
    std::vector<KeptWord>& list = kept_[index];
    if (list.size() < kMaxKeptPerScope) {
      list.push_back(KeptWord{THashNode::NewVariable(name, id), number});
      kept = &list.back();
    } else if (at < list.size()) {
      kept = &list[at];  // a place taken by another name: its record goes
      *kept = KeptWord{THashNode::NewVariable(name, id), number};
    }
  }
  if (kept) {
    words_.emplace_back(kept->node, number, index, outer, true);
    if (kept->from == stamp_ && kept->to != 0) {
      stamp_ = kept->to;
    } else {
      kept->from = stamp_;
      NewStamp();
      kept->to = stamp_;
    }
  } else {
    words_.emplace_back(THashNode::NewVariable(name, id), number, index, outer, false);
    NewStamp();
  }
  if (scope.hash) {
    PHashNode held = words_.back().node;
    scope.hash->Add(held);
  }
  LocalName& entry = names_[number];
  entry.top = static_cast<uint32_t>(words_.size() - 1);
  ++names_[norm].normWords;
  if (++entry.words == 1) {
    if (next != kUnknownShape) {
      shape_ = next;
    } else if (kept && kept->shapeFrom == shape_ && kept->shapesVersion == shapesVersion_) {
      shape_ = kept->shapeTo;
    } else {
      const uint32_t from = shape_;
      const uint64_t version = shapesVersion_;
      MoveShape(number, true);
      if (kept && version == shapesVersion_) {
        kept->shapeFrom = from;
        kept->shapeTo = shape_;
        kept->shapesVersion = shapesVersion_;
      }
    }
  }
  return static_cast<int>(words_.size() - scope.firstWord);
}

uint32_t THashPn::NumberForInnermost(std::string_view name, uint32_t& next, uint32_t& held) {
  const Scope& scope = scopes_.back();
  uint32_t id = KnownNameNumber(scope, name, next);
  if (id == kNoName) id = NameNumber(name);
  const uint32_t top = names_[id].top;
  held = top != kNoWord && words_[top].scope == scopes_.size() - 1 ? top : kNoWord;
  return id;
}

void THashPn::AddNewLocal(PHashNode node, uint32_t id, uint32_t next) {
  Scope& scope = scopes_.back();
  MarkFilled(scope);
  if (scope.hash) {
    PHashNode held = node;
    scope.hash->Add(held);
  }
  NewStamp();
  NoteLocalWord(std::move(node), id, next);
}

// A call mostly declares what the last call with the same names in sight
// declared (the shape's moves tell those names), or, recursing, what its
// caller declared at the same place: such a name is numbered without
// hashing it. `next` is set when a shape's move gives it (the name is then
// held by no scope).
uint32_t THashPn::KnownNameNumber(const Scope& scope, std::string_view name, uint32_t& next) const {
  for (const ShapeMove& move : shapes_[shape_].moves) {
    if (move.add && SameText(names_[move.name].name, name)) {
      if (names_[move.name].norm == kNoName) return kNoName;
      next = move.next;
      return move.name;
    }
  }
  const size_t at = words_.size() - scope.firstWord;  // its place in the scope
  for (auto it = filled_.rbegin(); it != filled_.rend(); ++it) {
    const Scope& caller = scopes_[*it];
    if (&caller == &scope) continue;
    if (caller.firstWord + at < ScopeWordsEnd(*it)) {
      const uint32_t id = words_[caller.firstWord + at].name;
      if (SameText(names_[id].name, name)) return id;
    }
    break;
  }
  return kNoName;
}

void THashPn::NoteLocalWord(PHashNode node, uint32_t id, uint32_t next) {
  const uint32_t normId = NormNumber(id);
  LocalName& entry = names_[id];
  words_.push_back(LocalWord{std::move(node), id, static_cast<uint32_t>(scopes_.size() - 1), entry.top});
  entry.top = static_cast<uint32_t>(words_.size() - 1);
  ++names_[normId].normWords;
  if (++entry.words == 1) {
    if (next != kUnknownShape)
      shape_ = next;
    else
      MoveShape(id, true);
  }
}

THash* THashPn::ScopeAt(size_t index) {
  ForgetScopeKnowledge();
  return index < scopes_.size() ? scopes_[index].hash.get() : nullptr;
}

void THashPn::ForgetScopeKnowledge() {
  if (!localNamesKnown_ || filled_.empty()) return;
  for (size_t index : filled_) MakeScopeTable(index);
  localNamesKnown_ = false;
  shape_ = kUnknownShape;
  ++epoch_;
  NewStamp();
  for (size_t index : filled_) scopes_[index].hash->WatchChanges(&epoch_);
}

uint32_t THashPn::FindNameNumber(std::string_view name) const { return FindNameNumber(name, HashName(name)); }

uint32_t THashPn::FindNameNumber(std::string_view name, size_t hash) const {
  if (nameSlots_.empty()) return kNoName;
  const size_t mask = nameSlots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t id = nameSlots_[i];
    if (id == kNoName) return kNoName;
    if (names_[id].hash == hash && SameText(names_[id].name, name)) return id;
  }
}

uint32_t THashPn::NameNumber(std::string_view name) {
  const size_t hash = HashName(name);
  if (const uint32_t id = FindNameNumber(name, hash); id != kNoName) return id;
  const auto id = static_cast<uint32_t>(names_.size());
  names_.push_back(LocalName{std::string(name), hash});
  ++namesVersion_;
  // At most half the slots are taken, so a search soon meets a free one.
  if (nameSlots_.size() < 2 * names_.size()) {
    nameSlots_.assign(std::max<size_t>(64, 4 * names_.size()), kNoName);
    for (uint32_t held = 0; held < names_.size(); ++held) {
      size_t i = names_[held].hash & (nameSlots_.size() - 1);
      while (nameSlots_[i] != kNoName) i = (i + 1) & (nameSlots_.size() - 1);
      nameSlots_[i] = held;
    }
  } else {
    size_t i = hash & (nameSlots_.size() - 1);
    while (nameSlots_[i] != kNoName) i = (i + 1) & (nameSlots_.size() - 1);
    nameSlots_[i] = id;
  }
  return id;
}

uint32_t THashPn::NewNormNumber(uint32_t id) {
  thread_local std::string norm;
  NormalizeInto(names_[id].name, norm);
  const uint32_t normId = NameNumber(norm);  // may move names_
  names_[id].norm = normId;
  return normId;
}

// Only while no scope holds a word: the shapes name their moves by number,
// so they start afresh too, in a new generation.
void THashPn::ForgetNames() {
  kept_.clear();  // they name their words by number
  names_.clear();
  nameSlots_.clear();
  ++namesVersion_;
  ++numbering_;
  ResetShapes();
  ++epoch_;
}

bool THashPn::LocalNameInSight(uint64_t generation, std::string_view name, bool& known) const {
  const uint64_t shape = generation & ((uint64_t{1} << kShapeBits) - 1);
  known = (generation >> kShapeBits) == epoch_ && shape != kUnknownShape && shape < shapes_.size();
  if (!known) return false;
  const std::vector<std::string>& names = shapes_[shape].names;
  return std::binary_search(names.begin(), names.end(), name, std::less<>());
}

void THashPn::ResetShapes() {
  ++shapesVersion_;
  shapes_.clear();
  shapeIds_.clear();
  shapes_.emplace_back();
  shapeIds_.emplace(std::vector<std::string>(), 0);
  shape_ = 0;
}

void THashPn::MoveShape(uint32_t id, bool add) {
  for (const ShapeMove& move : shapes_[shape_].moves) {
    if (move.name == id && move.add == add) {
      shape_ = move.next;
      return;
    }
  }
  const std::string& name = names_[id].name;
  std::vector<std::string> names = shapes_[shape_].names;
  auto at = std::lower_bound(names.begin(), names.end(), name);
  if (add) {
    if (at == names.end() || *at != name) names.insert(at, name);
  } else if (at != names.end() && *at == name) {
    names.erase(at);
  }
  uint32_t next;
  if (auto found = shapeIds_.find(names); found != shapeIds_.end()) {
    next = found->second;
  } else if (shapes_.size() < kMaxShapes) {
    next = static_cast<uint32_t>(shapes_.size());
    shapes_.push_back(Shape{names, {}});
    shapeIds_.emplace(std::move(names), next);
  } else {
    // Too many sets seen: start counting afresh in a new generation, so no
    // old number is taken for a new set.
    ResetShapes();
    if (!names.empty()) {
      shapes_.push_back(Shape{names, {}});
      shapeIds_.emplace(std::move(names), 1);
    }
    shape_ = static_cast<uint32_t>(shapes_.size() - 1);
    ++epoch_;
    return;
  }
  std::vector<ShapeMove>& moves = shapes_[shape_].moves;
  if (moves.size() < kMaxMoves) moves.push_back(ShapeMove{id, add, next});
  shape_ = next;
}

bool THashPn::IsLocal(const THashNode* node) const {
  if (!node || filled_.empty()) return false;
  if (!localNamesKnown_) {
    // The innermost scope first: a call's own words are the ones asked about.
    for (auto it = filled_.rbegin(); it != filled_.rend(); ++it)
      if (const PHashNode* hit = scopes_[*it].hash->Slot(node->name); hit && hit->get() == node) return true;
    return false;
  }
  const uint32_t id = FindNameNumber(node->name);
  if (id == kNoName) return false;
  for (uint32_t at = names_[id].top; at != kNoWord; at = words_[at].outer)
    if (words_[at].node.get() == node) return true;
  return false;
}

bool THashPn::HasNormalizedName(const std::string& normalizedName) const {
  if (!filled_.empty()) {
    if (localNamesKnown_) {
      const uint32_t id = FindNameNumber(normalizedName);
      if (id != kNoName && names_[id].normWords > 0) return true;
    } else {
      for (size_t index : filled_)
        if (scopes_[index].hash->HasNormalizedName(normalizedName)) return true;
    }
  }
  return global_.HasNormalizedName(normalizedName);
}

PHashNode THashPn::FindInScopes(std::string_view name, std::string_view norm) const {
  for (auto it = filled_.rbegin(); it != filled_.rend(); ++it)
    if (const PHashNode* hit = scopes_[*it].hash->PreparedSlot(name, norm)) return *hit;
  return nullptr;
}

[[gnu::always_inline]] inline const PHashNode* THashPn::FindLocal(uint32_t nameId, uint32_t normId) const {
  // As FindInScopes: the innermost scope with either name, and in it the
  // normalised name first.
  const uint32_t byName = nameId != kNoName ? names_[nameId].top : kNoWord;
  const uint32_t byNorm = normId != kNoName && normId != nameId ? names_[normId].top : kNoWord;
  if (byNorm != kNoWord && (byName == kNoWord || words_[byNorm].scope >= words_[byName].scope))
    return &words_[byNorm].node;
  return byName != kNoWord ? &words_[byName].node : nullptr;
}

PHashNode THashPn::Find(std::string_view name, bool normalized) const {
  if (name.empty()) return nullptr;
  // The global words' answers are kept while they are unchanged; when they
  // change, the slots filled since are emptied (so no dropped word is kept
  // alive by the cache). A local word is never kept: each call has its own.
  if (lookupEpoch_ != epoch_) {
    for (uint32_t slot : lookupUsed_) lookups_[slot] = Lookup();
    lookupUsed_.clear();
    lookupEpoch_ = epoch_;
  }
  const size_t slot = (HashName(name) + (normalized ? 1 : 0)) & (kLookupSlots - 1);
  Lookup& entry = lookups_[slot];
  if (!(entry.filled && entry.normalized == normalized && SameText(entry.name, name))) {
    if (!entry.filled) lookupUsed_.push_back(static_cast<uint32_t>(slot));
    entry.filled = true;
    entry.normalized = normalized;
    entry.name.assign(name);
    if (normalized)
      NormalizeInto(name, entry.norm);
    else
      entry.norm.clear();
    entry.global = global_.FindPrepared(name, entry.norm);
    entry.namesVersion = ~0ull;
  }
  if (filled_.empty()) return entry.global;
  if (!localNamesKnown_) {
    if (auto hit = FindInScopes(entry.name, entry.norm)) return hit;
    return entry.global;
  }
  if (entry.namesVersion != namesVersion_) {
    entry.nameId = FindNameNumber(entry.name);
    entry.normId = entry.norm.empty() ? kNoName : FindNameNumber(entry.norm);
    entry.namesVersion = namesVersion_;
  }
  if (const PHashNode* hit = FindLocal(entry.nameId, entry.normId)) return *hit;
  return entry.global;
}

}  // namespace pino
