#include "core/dictionary.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/word_table.h"

namespace pino {

namespace {

[[gnu::always_inline]] inline uint64_t Mix(uint64_t a, uint64_t b) {
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

// A key's hash, eight bytes at a time. Every bit of the key reaches the low
// bits the index takes its place from (keys often differ only in their last
// digits).
uint32_t KeyHash(std::string_view key) {
  constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull;
  const auto* p = reinterpret_cast<const unsigned char*>(key.data());
  size_t n = key.size();
  uint64_t h = k0 ^ (n * k1);
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    h = Mix(h ^ v, k1);
  }
  // The last bytes in two loads that may overlap (a short key in one go).
  uint64_t tail = 0;
  if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    tail = (uint64_t{a} << 32) | b;
  } else if (n > 0) {
    tail = (uint64_t{p[0]} << 16) | (uint64_t{p[n >> 1]} << 8) | p[n - 1];
  }
  h = Mix(h ^ tail ^ k0, k1 ^ n);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

TDictionary::~TDictionary() { Clear(); }

void TDictionary::Locate(uint32_t index, size_t& segment, size_t& offset) {
  const uint32_t t = index >> kFirstShift;
  segment = static_cast<size_t>(std::bit_width(t));
  offset = segment == 0 ? index : index - (size_t{kFirstSegment} << (segment - 1));
}

TDictionary::Entry& TDictionary::At(uint32_t index) const {
  size_t segment, offset;
  Locate(index, segment, offset);
  return segments_[segment][offset];
}

uint32_t TDictionary::FindIndex(std::string_view key, uint32_t hash) const {
  if (index_.empty()) return kNoEntry;
  const size_t mask = index_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = index_[i];
    if (slot.entry == kNoEntry) return kNoEntry;
    if (slot.hash == hash && At(slot.entry).Name() == key) return slot.entry;
  }
}

TDictionary::Entry* TDictionary::Find(std::string_view key) {
  if (key.empty()) return nullptr;
  const uint32_t at = FindIndex(key, KeyHash(key));
  return at == kNoEntry ? nullptr : &At(at);
}

const TDictionary::Entry* TDictionary::Find(std::string_view key) const {
  return const_cast<TDictionary*>(this)->Find(key);
}

void TDictionary::IndexInsert(uint32_t entry, uint32_t hash) {
  const size_t mask = index_.size() - 1;
  size_t i = hash & mask;
  while (index_[i].entry != kNoEntry) i = (i + 1) & mask;
  index_[i] = Slot{entry, hash};
}

void TDictionary::IndexErase(uint32_t entry, uint32_t hash) {
  const size_t mask = index_.size() - 1;
  size_t i = hash & mask;
  while (index_[i].entry != entry) i = (i + 1) & mask;
  // Later slots of the same run move up where their probe allows it, so
  // that no search stops short at the freed slot.
  for (size_t j = (i + 1) & mask; index_[j].entry != kNoEntry; j = (j + 1) & mask) {
    const size_t home = index_[j].hash & mask;
    // The slot at j may fill the hole at i when its home is not in (i, j].
    const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (!between) {
      index_[i] = index_[j];
      i = j;
    }
  }
  index_[i] = Slot{};
}

void TDictionary::GrowIndex() {
  std::vector<Slot> old;
  old.swap(index_);
  index_.assign(old.empty() ? 8 : old.size() * 2, Slot{});
  for (const Slot& slot : old)
    if (slot.entry != kNoEntry) IndexInsert(slot.entry, slot.hash);
}

TDictionary::Entry& TDictionary::Append(std::string_view key, uint32_t hash) {
  size_t segment, offset;
  Locate(size_, segment, offset);
  if (segment == segments_.size()) {
    segments_.push_back(static_cast<Entry*>(::operator new(SegmentSize(segment) * sizeof(Entry))));
  }
  if (key.size() > kMaxBytes) throw std::length_error("dictionary key too long");
  Entry& entry = segments_[segment][offset];
  entry.nameSize_ = static_cast<uint32_t>(key.size());
  entry.valueSize_ = 0;
  entry.bucket_ = THash::BucketOf(key);
  entry.tag_ = 0;
  entry.live_ = true;
  entry.heap_ = false;
  if (key.size() <= Entry::kInline) {
    std::memcpy(entry.inline_, key.data(), key.size());
  } else {
    entry.block_.bytes = new char[key.size()];
    entry.block_.room = static_cast<uint32_t>(key.size());
    entry.heap_ = true;
    std::memcpy(entry.block_.bytes, key.data(), key.size());
  }
  if (2 * (live_ + 1) > index_.size()) GrowIndex();
  IndexInsert(size_, hash);
  ++size_;
  ++live_;
  keyBytes_ += key.size();
  return entry;
}

void TDictionary::StoreValue(Entry& entry, std::string_view value) {
  const size_t n = entry.nameSize_;
  if (value.size() > kMaxBytes - n) throw std::length_error("dictionary value too long");
  const size_t total = n + value.size();
  if (!entry.heap_ && total <= Entry::kInline) {
    std::memmove(entry.inline_ + n, value.data(), value.size());  // the value may be its own
  } else if (entry.heap_ && total <= entry.block_.room && total > Entry::kInline) {
    std::memmove(entry.block_.bytes + n, value.data(), value.size());
  } else if (total <= Entry::kInline) {
    // Short again: back inline (the value may lie in the block, freed after).
    char* old = entry.block_.bytes;
    std::memcpy(entry.inline_, old, n);
    std::memcpy(entry.inline_ + n, value.data(), value.size());
    delete[] old;
    entry.heap_ = false;
  } else {
    // A block of its own, copied into before the old bytes are let go.
    const auto room = static_cast<uint32_t>(total);
    char* bytes = new char[room];
    std::memcpy(bytes, entry.Bytes(), n);
    std::memcpy(bytes + n, value.data(), value.size());
    if (entry.heap_) delete[] entry.block_.bytes;
    entry.block_.bytes = bytes;
    entry.block_.room = room;
    entry.heap_ = true;
  }
  entry.valueSize_ = static_cast<uint32_t>(value.size());
}

void TDictionary::Release(Entry& entry) {
  if (entry.heap_) delete[] entry.block_.bytes;
  entry.heap_ = false;
  entry.nameSize_ = entry.valueSize_ = 0;
}

TDictionary::Entry& TDictionary::Set(std::string_view key, std::string_view value, std::string_view tag) {
  const uint32_t hash = KeyHash(key);
  const uint32_t at = FindIndex(key, hash);
  Entry& entry = at == kNoEntry ? Append(key, hash) : At(at);
  StoreValue(entry, value);
  entry.tag_ = tag.empty() ? 0 : tag.back();
  return entry;
}

bool TDictionary::Remove(std::string_view key) {
  const uint32_t hash = KeyHash(key);
  const uint32_t at = FindIndex(key, hash);
  if (at == kNoEntry) return false;
  IndexErase(at, hash);
  Entry& entry = At(at);
  keyBytes_ -= entry.nameSize_;
  Release(entry);
  entry.live_ = false;
  --live_;
  const uint32_t removed = size_ - live_;
  if (removed > 32 && removed * 2 > size_) Pack();
  return true;
}

void TDictionary::Pack() {
  // The live entries move to the front in their order, which keeps the
  // listing order; the index is made again for their new places. (An
  // entry is plain bytes: the copy takes over its block.)
  uint32_t to = 0;
  for (uint32_t from = 0; from < size_; ++from) {
    const Entry& entry = At(from);
    if (!entry.live_) continue;
    if (from != to) At(to) = entry;
    ++to;
  }
  size_ = to;
  // Segments left empty are given back.
  size_t segment = 0, offset = 0;
  if (size_ > 0) Locate(size_ - 1, segment, offset);
  const size_t keep = size_ > 0 ? segment + 1 : 0;
  for (size_t s = keep; s < segments_.size(); ++s) ::operator delete(segments_[s]);
  segments_.resize(keep);
  size_t room = 8;
  while (room < 2 * size_t{live_}) room *= 2;
  index_.assign(room, Slot{});
  for (uint32_t i = 0; i < size_; ++i) IndexInsert(i, KeyHash(At(i).Name()));
}

void TDictionary::Clear() {
  for (uint32_t i = 0; i < size_; ++i) Release(At(i));
  for (Entry* segment : segments_) ::operator delete(segment);
  segments_.clear();
  segments_.shrink_to_fit();
  index_.clear();
  index_.shrink_to_fit();
  size_ = live_ = 0;
  keyBytes_ = 0;
}

std::vector<uint32_t> TDictionary::ListingOrder() const {
  // The entries are in the order they were added: sorted by bucket with
  // that order kept within each (a counting sort).
  std::array<uint32_t, 257> start{};
  for (uint32_t i = 0; i < size_; ++i) {
    const Entry& entry = At(i);
    if (entry.live_) ++start[entry.bucket_ + 1u];
  }
  for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  std::vector<uint32_t> order(live_);
  for (uint32_t i = 0; i < size_; ++i) {
    const Entry& entry = At(i);
    if (entry.live_) order[start[entry.bucket_]++] = i;
  }
  return order;
}

void ForEachKeyLine(std::string_view text, const std::function<void(std::string_view, std::string_view)>& take) {
  size_t i = 0;
  while (i < text.size()) {
    size_t e = i;
    while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
    std::string_view line = text.substr(i, e - i);
    if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
    i = e + 1;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = TrimBlanks(line.substr(0, eq));
    if (!key.empty()) take(key, line.substr(eq + 1));
  }
}

void TDictionary::LoadFromText(std::string_view text) {
  ForEachKeyLine(text, [&](std::string_view key, std::string_view value) { Set(key, value, {}); });
}

std::string TDictionary::GetAsText() const {
  std::string out;
  ForEach([&](const Entry& entry) {
    if (!out.empty()) out += "\r\n";
    out += entry.Name();
    out += '=';
    out += entry.Value();
  });
  return std::string(TrimBlanks(out));
}

std::string TDictionary::GetNames() const {
  std::string out;
  ForEach([&](const Entry& entry) {
    if (!out.empty()) out += "\r\n";
    out += entry.Name();
  });
  return std::string(TrimBlanks(out));
}

std::unique_ptr<TDictionary> TDictionary::CloneDictionary() const {
  auto copy = std::make_unique<TDictionary>();
  for (uint32_t i = 0; i < size_; ++i) {
    const Entry& entry = At(i);
    if (!entry.live_) continue;
    Entry& made = copy->Set(entry.Name(), entry.Value(), {});
    made.tag_ = entry.tag_;
  }
  return copy;
}

}  // namespace pino
