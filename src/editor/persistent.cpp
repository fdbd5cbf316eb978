/*
 * Looks up properties by name, supplies a shared empty table for classes that declare no
 * properties, and walks an object's properties depth first. A derived class's table is built by
 * appending its own entries to a copy of its base table, so the base entries keep the first
 * positions.
 */
#include "editor/persistent.h"

namespace pino {

// The search is linear, and the first entry with an equal name wins when names repeat.
const TPropInfo* TPropTable::Find(std::string_view name) const {
  for (const TPropInfo& p : Props)
    if (p.Name == name) return &p;
  return nullptr;
}

const TPropTable& EmptyPropTable() {
  static const TPropTable table;
  return table;
}

const TPropTable& TPersistent::Properties() const { return EmptyPropTable(); }

namespace {
void Walk(TPersistent& object, const TPropTable& table,
          const std::function<void(TPersistent&, const TPropInfo&)>& visit) {
  for (const TPropInfo& prop : table.Props) {
    visit(object, prop);
    if (prop.Kind == TPropKind::Object) {
      // A null held object is skipped. The walk takes the held object's own Properties() and not
      // prop.Table, so a derived object's extra properties are visited too.
      if (TPersistent* held = prop.GetObject(object)) Walk(*held, held->Properties(), visit);
    } else if (prop.Kind == TPropKind::Collection) {
      const int n = prop.GetCount(object);
      for (int i = 0; i < n; ++i) {
        TPersistent* item = prop.GetItem(object, i);
        Walk(*item, item->Properties(), visit);
      }
    }
  }
}
}  // namespace

void ForEachProperty(TPersistent& object, const std::function<void(TPersistent&, const TPropInfo&)>& visit) {
  Walk(object, object.Properties(), visit);
}

TPropTable ExtendTable(const TPropTable& base, std::vector<TPropInfo> more) {
  TPropTable t = base;
  for (TPropInfo& p : more) t.Props.push_back(std::move(p));
  return t;
}

}  // namespace pino
