// Change notification for the editor's settings objects.
//
// TNotifyPersistent reports a change through OnChange; BeginUpdate …
// EndUpdate pairs report one change when the outermost pair closes (even
// when nothing changed). An owner hangs ChangedProc of itself onto the
// OnChange of each sub-object, so a sub-object's change becomes the owner's.
// TNotifyCollection does the same for a list of items, and TNotifyEventList
// tells any number of listeners (the editors that share a syntax scheme).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/persistent.h"

namespace pino {

using TNotifyEvent = std::function<void(TPersistent* sender)>;

class TNotifyPersistent : public TPersistent {
 public:
  TNotifyPersistent() = default;
  TNotifyPersistent(const TNotifyPersistent&) = delete;
  TNotifyPersistent& operator=(const TNotifyPersistent&) = delete;

  TNotifyEvent OnChange;

  virtual void Changed();
  virtual void BeginUpdate();
  virtual void EndUpdate();
  // Changed, unless the sender is this object itself.
  void ChangedProc(TPersistent* sender);
  int UpdateCount() const { return updateCount_; }

 protected:
  // Stores a new value of a property and reports the change, if any.
  template <class T>
  void Set(T& field, T v) {
    if (field == v) return;
    field = std::move(v);
    Changed();
  }

 private:
  int updateCount_ = 0;
};

class TNotifyCollection;

class TCollectionItem : public TPersistent {
 public:
  explicit TCollectionItem(TNotifyCollection* collection) : collection_(collection) {}
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;
  TNotifyCollection* Collection() const { return collection_; }
  int Index() const;

 protected:
  // Reports a change of the item as a change of its collection.
  void Changed();

 private:
  TNotifyCollection* collection_;
};

// A list of items owned by the collection. Adding, deleting and clearing
// report a change; inside BeginUpdate … EndUpdate one change is reported
// when the outermost pair closes.
class TNotifyCollection : public TPersistent {
 public:
  explicit TNotifyCollection(TPersistent* owner) : owner_(owner) {}
  TNotifyCollection(const TNotifyCollection&) = delete;
  TNotifyCollection& operator=(const TNotifyCollection&) = delete;

  TNotifyEvent OnChange;
  TPersistent* Owner() const { return owner_; }

  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem& Item(int i) const;
  int IndexOf(const TCollectionItem* item) const;
  virtual TCollectionItem& Add();
  void Delete(int i);
  void Clear();
  // Deletes items from the end, or adds new ones, until Count is n.
  void Resize(int n);

  void BeginUpdate();
  void EndUpdate();
  // Update, when no BeginUpdate is open.
  void Changed();
  virtual void Update(TCollectionItem* item);
  void ChangedProc(TPersistent* sender);

 protected:
  virtual std::unique_ptr<TCollectionItem> NewItem() = 0;

 private:
  TPersistent* owner_;
  std::vector<std::unique_ptr<TCollectionItem>> items_;
  int updateCount_ = 0;
};

// Listeners of one object. Add returns a handle that Remove takes; a
// listener added twice is called twice. Changed calls the listeners in the
// order added, each with the owner as sender; a listener removed during the
// calls is not called any more, one added then waits for the next change.
class TNotifyEventList : public TNotifyPersistent {
 public:
  using Handle = int;
  explicit TNotifyEventList(TPersistent* owner) : owner_(owner) {}
  const char* ClassName() const override { return "TNotifyEventList"; }

  Handle Add(TNotifyEvent event);
  void Remove(Handle handle);
  int Count() const { return static_cast<int>(handlers_.size()); }
  void Changed() override;

 private:
  TPersistent* owner_;
  Handle nextHandle_ = 1;
  std::vector<std::pair<Handle, TNotifyEvent>> handlers_;
};

// A sorted list of strings without duplicates, compared without regard to
// the case of ASCII letters (characters compared whole: a trail byte is
// never folded). Looking a word up allocates nothing.
class TSortedStringList {
 public:
  TSortedStringList() = default;
  explicit TSortedStringList(const std::vector<std::string>& items) { Assign(items); }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int i) const { return items_[static_cast<size_t>(i)]; }
  const std::vector<std::string>& Items() const { return items_; }
  operator const std::vector<std::string>&() const { return items_; }
  // Inserts in order; a duplicate is ignored. Returns the item's index.
  int Add(std::string_view s);
  void Assign(const std::vector<std::string>& items);
  void Clear() { items_.clear(); }
  // Halving search; true when found, with index set.
  bool Find(std::string_view s, int& index) const;
  bool Contains(std::string_view s) const {
    int i;
    return Find(s, i);
  }
  static int Compare(std::string_view a, std::string_view b);

 private:
  std::vector<std::string> items_;
};

}  // namespace pino
