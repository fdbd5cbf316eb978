/*
 * Implements the change reporting for the editor's settings objects. Every change runs through
 * Changed, which fires OnChange only while no BeginUpdate is open. EndUpdate always calls Changed,
 * so a closed batch reports exactly once. Collections own their items through unique_ptr and turn
 * an item's change into their own. TNotifyEventList passes one change on to many listeners and
 * stays consistent while they add or remove themselves. TSortedStringList keeps its words ordered
 * by a comparison blind to ASCII case, which lets Find search by halving.
 */
#include "editor/notify.h"

#include <algorithm>

#include "editor/editor_types.h"
#include "editor/row_strings.h"

namespace pino {

// Nothing records a change that is held back here, so the EndUpdate that closes the batch has to
// report it.
void TNotifyPersistent::Changed() {
  if (updateCount_ == 0 && OnChange) OnChange(this);
}

void TNotifyPersistent::BeginUpdate() { ++updateCount_; }

// The count never goes below zero, so an unmatched EndUpdate still reports a change. An inner
// EndUpdate also calls Changed, which stays silent until the count reaches zero.
void TNotifyPersistent::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  Changed();
}

// Skipping its own sender keeps an object that is hooked to itself from reporting twice.
void TNotifyPersistent::ChangedProc(TPersistent* sender) {
  if (sender != this) Changed();
}

// --- Collections ------------------------------------------------------------

int TCollectionItem::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

// An item that has no collection reports its change nowhere.
void TCollectionItem::Changed() {
  if (collection_) collection_->Changed();
}

// A bad index raises EListError carrying that index. No value is clamped.
TCollectionItem& TNotifyCollection::Item(int i) const {
  if (i < 0 || i >= Count()) throw EListError(i);
  return *items_[static_cast<size_t>(i)];
}

// The search compares addresses in a linear scan and returns -1 for an item from another
// collection.
int TNotifyCollection::IndexOf(const TCollectionItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

// The reference is taken before Changed runs, so the caller gets the new item even if a listener
// changes the list.
TCollectionItem& TNotifyCollection::Add() {
  items_.push_back(NewItem());
  TCollectionItem& item = *items_.back();
  Changed();
  return item;
}

void TNotifyCollection::Delete(int i) {
  if (i < 0 || i >= Count()) throw EListError(i);
  // The item leaves the list before it is freed, so a change it reports
  // while going finds a consistent list.
  std::unique_ptr<TCollectionItem> gone = std::move(items_[static_cast<size_t>(i)]);
  items_.erase(items_.begin() + i);
  gone.reset();
  Changed();
}

// Swapping into a local empties items_ before any item is freed. An empty list returns early and
// reports nothing.
void TNotifyCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  std::vector<std::unique_ptr<TCollectionItem>> gone;
  gone.swap(items_);
  gone.clear();
  EndUpdate();
}

// Example: with Count 5 and n 3, items 4 and then 3 are deleted, and only EndUpdate reports a
// change. An n equal to Count reports nothing.
void TNotifyCollection::Resize(int n) {
  if (n < 0) n = 0;
  if (n == Count()) return;
  BeginUpdate();
  while (Count() > n) Delete(Count() - 1);
  while (Count() < n) Add();
  EndUpdate();
}

void TNotifyCollection::BeginUpdate() { ++updateCount_; }

void TNotifyCollection::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  Changed();
}

// Update receives nullptr, which stands for a change of the whole collection rather than of one
// item.
void TNotifyCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TNotifyCollection::Update(TCollectionItem*) {
  if (OnChange) OnChange(this);
}

void TNotifyCollection::ChangedProc(TPersistent* sender) {
  if (sender != this) Changed();
}

// --- TNotifyEventList ---------------------------------------------------------

TNotifyEventList::Handle TNotifyEventList::Add(TNotifyEvent event) {
  // Handles count up from 1 and are never reused, so two adds of the same function get two
  // different handles.
  const Handle h = nextHandle_++;
  handlers_.emplace_back(h, std::move(event));
  return h;
}

// An unknown handle is ignored.
void TNotifyEventList::Remove(Handle handle) {
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
    if (it->first == handle) {
      handlers_.erase(it);
      return;
    }
  }
}

// The handles are copied first and each one is looked up again before its call. A listener removed
// during the pass is skipped, and one added during the pass is not in the copy.
void TNotifyEventList::Changed() {
  if (UpdateCount() != 0) return;
  std::vector<Handle> order;
  order.reserve(handlers_.size());
  for (const auto& h : handlers_) order.push_back(h.first);
  for (Handle h : order) {
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [h](const auto& e) { return e.first == h; });
    if (it == handlers_.end()) continue;
    // A copy: the listener may remove itself while it runs.
    TNotifyEvent event = it->second;
    if (event) event(owner_);
  }
}

// --- TSortedStringList ------------------------------------------------------------

int TSortedStringList::Compare(std::string_view a, std::string_view b) {
  // The strings are walked one character at a time. Only single-byte characters are case-folded,
  // to upper case: "Begin" and "BEGIN" compare 0, and "A_" is greater than "AZ" because '_' (95)
  // is above 'Z' (90). When one string is a prefix of the other, the longer one is greater.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const size_t la = EditorCharLen(a, i), lb = EditorCharLen(b, j);
    if (la == 1 && lb == 1) {
      unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
      if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
      if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
      if (x != y) return x < y ? -1 : 1;
    } else {
      const int c = a.substr(i, la).compare(b.substr(j, lb));
      if (c != 0) return c < 0 ? -1 : 1;
    }
    i += la;
    j += lb;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// On a miss, index is the insertion point. An empty list gives index 0 and false.
bool TSortedStringList::Find(std::string_view s, int& index) const {
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = Compare(items_[static_cast<size_t>(mid)], s);
    if (c == 0) {
      index = mid;
      return true;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  index = lo;
  return false;
}

// A duplicate keeps the spelling already stored: adding "BEGIN" to a list holding "Begin" returns
// Begin's index and changes nothing.
int TSortedStringList::Add(std::string_view s) {
  int i;
  if (Find(s, i)) return i;
  items_.insert(items_.begin() + i, std::string(s));
  return i;
}

void TSortedStringList::Assign(const std::vector<std::string>& items) {
  // Sorted once rather than inserted one by one, which moves the list for
  // every item; of items that compare equal the first stays, as with Add.
  std::vector<std::string> sorted(items);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
  sorted.erase(std::unique(sorted.begin(), sorted.end(),
                           [](const std::string& a, const std::string& b) { return Compare(a, b) == 0; }),
               sorted.end());
  items_ = std::move(sorted);
}

}  // namespace pino
