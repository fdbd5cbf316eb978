// A dictionary word's keys (DのK). A key holds a text and the last
// character of the type tag it was given, which is all that reading and
// writing DのK ever use, so a key costs a few dozen bytes, not a whole word
// record. Keys are found through an index open-addressed by a full hash of
// the key; they are listed as the word table lists its words: bucket by
// bucket (a key's bucket is the sum of its bytes, up to a zero byte, modulo
// 256) and, within a bucket, in the order the keys were added. A key given
// a new value keeps its place; a key removed and added again goes to the
// end of its bucket.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

// Each "key=value" line of a text (lines end in CR, LF or CRLF), its key
// trimmed of blanks; a line without "=" or with an empty key is skipped.
void ForEachKeyLine(std::string_view text, const std::function<void(std::string_view key, std::string_view value)>& take);

class TDictionary {
 public:
  // One key and its value, kept together: inline when both are short,
  // else in one block of their own.
  class Entry {
   public:
    std::string_view Name() const { return {Bytes(), nameSize_}; }
    std::string_view Value() const { return {Bytes() + nameSize_, valueSize_}; }
    std::string GetValue() const { return std::string(Value()); }
    // The tag as readers of DのK take it: its last character (0: no tag).
    char TagChar() const { return tag_; }
    std::string_view Tag() const { return tag_ ? std::string_view(&tag_, 1) : std::string_view(); }

   private:
    friend class TDictionary;
    static constexpr uint32_t kInline = 24;
    const char* Bytes() const { return heap_ ? block_.bytes : inline_; }
    uint32_t nameSize_;
    uint32_t valueSize_;
    uint8_t bucket_;  // see above
    char tag_;
    bool live_;  // false: removed (a place kept until the list is packed)
    bool heap_;  // the bytes are in block_
    union {
      char inline_[kInline];
      struct {
        char* bytes;
        uint32_t room;
      } block_;
    };
  };

  TDictionary() = default;
  ~TDictionary();
  TDictionary(const TDictionary&) = delete;
  TDictionary& operator=(const TDictionary&) = delete;

  // The key's entry; null for an absent key and for the empty key (which
  // finds nothing, as in the word table). An entry stays where it is until
  // a key is removed or the dictionary cleared.
  Entry* Find(std::string_view key);
  const Entry* Find(std::string_view key) const;
  // Gives the key the value and the tag's last character, adding it at the
  // end of its bucket when absent (the empty key too).
  Entry& Set(std::string_view key, std::string_view value, std::string_view tag);
  // The key's value, else empty text.
  std::string GetValue(std::string_view key) const {
    const Entry* entry = Find(key);
    return entry ? entry->GetValue() : std::string();
  }
  // False when the key is absent.
  bool Remove(std::string_view key);
  void Clear();
  int Count() const { return static_cast<int>(live_); }
  // The bytes of all keys together (room for listing them).
  size_t KeyBytes() const { return keyBytes_; }

  // Each "name=value" line (split at the first "=", the name trimmed of
  // blanks) sets a key with no tag. Lines without a name are skipped.
  void LoadFromText(std::string_view text);
  // "name=value" lines in listing order, joined by CR LF, trimmed.
  std::string GetAsText() const;
  // The keys in listing order, joined by CR LF, trimmed.
  std::string GetNames() const;
  // Calls f(const Entry&) for each key in listing order.
  template <class F>
  void ForEach(F&& f) const {
    for (const uint32_t i : ListingOrder()) f(At(i));
  }
  std::unique_ptr<TDictionary> CloneDictionary() const;

 private:
  static constexpr uint32_t kNoEntry = ~0u;
  static constexpr size_t kMaxBytes = 0xFFFFFFFFu;  // a key and its value together
  // The entries live in segments that never move: the first holds
  // kFirstSegment entries, each later one as many as all before it, so the
  // list grows without copying its keys (nor holding two copies at once)
  // and a segment's room is touched only as it fills.
  static constexpr uint32_t kFirstShift = 4;
  static constexpr uint32_t kFirstSegment = 1u << kFirstShift;
  static void Locate(uint32_t index, size_t& segment, size_t& offset);
  static size_t SegmentSize(size_t segment) {
    return segment == 0 ? kFirstSegment : size_t{kFirstSegment} << (segment - 1);
  }
  Entry& At(uint32_t index) const;
  uint32_t FindIndex(std::string_view key, uint32_t hash) const;
  Entry& Append(std::string_view key, uint32_t hash);
  static void StoreValue(Entry& entry, std::string_view value);
  static void Release(Entry& entry);
  void IndexInsert(uint32_t entry, uint32_t hash);
  void IndexErase(uint32_t entry, uint32_t hash);
  void GrowIndex();
  void Pack();
  std::vector<uint32_t> ListingOrder() const;

  struct Slot {
    uint32_t entry = kNoEntry;  // kNoEntry: free
    uint32_t hash = 0;
  };
  std::vector<Entry*> segments_;
  uint32_t size_ = 0;     // entries used, removed ones included
  uint32_t live_ = 0;
  size_t keyBytes_ = 0;
  std::vector<Slot> index_;  // a power of two, at most half full (empty: no key yet)
};

}  // namespace pino
