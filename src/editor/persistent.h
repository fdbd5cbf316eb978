// Settings objects and their property tables.
//
// Every settings class of the editor (colours, brackets, syntax schemes,
// option objects, the editor property set) describes its stored properties
// in one table: name, kind, and how to read and write the value. The same
// table serves the walks over colours (italic test, change-all buttons) and
// the settings stream that saves a whole object into an INI section.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

class TPersistent;
struct TPropTable;

enum class TPropKind {
  Bool,
  Int,
  Color,       // a TColor kept as stored
  String,      // bytes
  Enum,        // an ordinal, stored by its name
  Set,         // bits, stored by their names
  Object,      // a settings object owned by the holder
  Collection,  // a list of settings objects of one class
  StringList,  // a list of strings
};

struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Int;
  // Enum: the names by ordinal; Set: the names by bit.
  std::vector<std::string> Names;
  // Bool, Int, Color, Enum, Set.
  std::function<int64_t(const TPersistent&)> GetOrd;
  std::function<void(TPersistent&, int64_t)> SetOrd;
  // String.
  std::function<std::string(const TPersistent&)> GetStr;
  std::function<void(TPersistent&, const std::string&)> SetStr;
  // Object: the held object; Collection: the item at an index.
  std::function<TPersistent*(TPersistent&)> GetObject;
  std::function<TPersistent*(TPersistent&, int)> GetItem;
  std::function<int(const TPersistent&)> GetCount;
  std::function<void(TPersistent&, int)> SetCount;
  int MaxCount = INT_MAX;
  // Object: the table of the held object's class; Collection: of the items.
  const TPropTable& (*Table)() = nullptr;
  // StringList.
  std::function<std::vector<std::string>(const TPersistent&)> GetList;
  std::function<void(TPersistent&, const std::vector<std::string>&)> SetList;
};

struct TPropTable {
  std::vector<TPropInfo> Props;
  const TPropInfo* Find(std::string_view name) const;
};

class TPersistent {
 public:
  virtual ~TPersistent() = default;
  virtual const char* ClassName() const = 0;
  virtual const TPropTable& Properties() const;
};

const TPropTable& EmptyPropTable();

// Calls visit(holder, property) for every property of the object in table
// order; for an object property it then walks the held object, and for a
// collection each of its items from index 0 upward.
void ForEachProperty(TPersistent& object,
                     const std::function<void(TPersistent& holder, const TPropInfo& prop)>& visit);

// Table builders. The accessors receive the concrete class.
template <class C, class G, class S>
TPropInfo BoolProp(std::string name, G get, S set) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Bool;
  p.GetOrd = [get](const TPersistent& o) -> int64_t { return get(static_cast<const C&>(o)) ? 1 : 0; };
  p.SetOrd = [set](TPersistent& o, int64_t v) { set(static_cast<C&>(o), v != 0); };
  return p;
}

template <class C, class G, class S>
TPropInfo IntProp(std::string name, G get, S set, TPropKind kind = TPropKind::Int) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = kind;
  p.GetOrd = [get](const TPersistent& o) -> int64_t { return static_cast<int64_t>(get(static_cast<const C&>(o))); };
  p.SetOrd = [set](TPersistent& o, int64_t v) { set(static_cast<C&>(o), static_cast<int32_t>(v)); };
  return p;
}

template <class C, class G, class S>
TPropInfo ColorProp(std::string name, G get, S set) {
  return IntProp<C>(std::move(name), get, set, TPropKind::Color);
}

template <class C, class G, class S>
TPropInfo EnumProp(std::string name, std::vector<std::string> names, G get, S set) {
  TPropInfo p = IntProp<C>(std::move(name), get, set, TPropKind::Enum);
  p.Names = std::move(names);
  return p;
}

template <class C, class G, class S>
TPropInfo SetProp(std::string name, std::vector<std::string> names, G get, S set) {
  TPropInfo p = IntProp<C>(std::move(name), get, set, TPropKind::Set);
  p.Names = std::move(names);
  return p;
}

template <class C, class G, class S>
TPropInfo StrProp(std::string name, G get, S set) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::String;
  p.GetStr = [get](const TPersistent& o) { return std::string(get(static_cast<const C&>(o))); };
  p.SetStr = [set](TPersistent& o, const std::string& v) { set(static_cast<C&>(o), v); };
  return p;
}

// An owned object of class O (which has a static StaticProperties()).
template <class C, class O, class G>
TPropInfo ObjectProp(std::string name, G get) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Object;
  p.GetObject = [get](TPersistent& o) -> TPersistent* { return &get(static_cast<C&>(o)); };
  p.Table = &O::StaticProperties;
  return p;
}

// A collection whose items are of class I; get returns the collection,
// which has Count(), Item(i) and Resize(n).
template <class C, class I, class G>
TPropInfo CollectionProp(std::string name, int maxCount, G get) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::Collection;
  p.MaxCount = maxCount;
  p.GetCount = [get](const TPersistent& o) { return get(const_cast<C&>(static_cast<const C&>(o))).Count(); };
  p.GetItem = [get](TPersistent& o, int i) -> TPersistent* { return &get(static_cast<C&>(o)).Item(i); };
  p.SetCount = [get](TPersistent& o, int n) { get(static_cast<C&>(o)).Resize(n); };
  p.Table = &I::StaticProperties;
  return p;
}

template <class C, class G, class S>
TPropInfo StringListProp(std::string name, G get, S set) {
  TPropInfo p;
  p.Name = std::move(name);
  p.Kind = TPropKind::StringList;
  p.GetList = [get](const TPersistent& o) { return std::vector<std::string>(get(static_cast<const C&>(o))); };
  p.SetList = [set](TPersistent& o, const std::vector<std::string>& v) { set(static_cast<C&>(o), v); };
  return p;
}

// A table made of a base class's table followed by more properties.
TPropTable ExtendTable(const TPropTable& base, std::vector<TPropInfo> more);

}  // namespace pino
