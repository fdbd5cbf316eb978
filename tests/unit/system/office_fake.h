// An automation backend for the tests: one workbook of cells, bookmarks and
// a document text in memory, and a log of every property write and call
// ("book.Saved=True", "Documents.Close(False)").
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "system/office.h"

namespace pino::testing {

struct FakeOffice {
  std::map<std::pair<int, int>, std::string> cells;  // (row, column), 1-based
  std::map<std::string, std::string> bookmarks;
  std::string documentText;
  std::vector<std::string> log;
};

inline std::string ArgText(const OleArgs& args) {
  std::string out = "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ",";
    out += args[i].kind == OleValue::Kind::kObject ? std::string("object") : OleText(args[i]);
  }
  return out + ")";
}

// One object of the fake: what it is decides its members.
class FakeObject : public IOleObject, public std::enable_shared_from_this<FakeObject> {
 public:
  FakeObject(FakeOffice& office, std::string kind, std::string key = {})
      : office_(office), kind_(std::move(kind)), key_(std::move(key)) {}

  OleValue Get(std::string_view member, const OleArgs& args) override {
    const std::string m(member);
    if (kind_ == "cell" && m == "value") {
      const auto it = office_.cells.find(Position());
      return OleValue::Text(it == office_.cells.end() ? std::string() : it->second);
    }
    if (m == "Cells") {
      return Make("cell", std::to_string(static_cast<int>(args.at(0).number)) + "," +
                              std::to_string(static_cast<int>(args.at(1).number)));
    }
    if (kind_ == "range" && m == "Text") return OleValue::Text(office_.documentText);
    if (m == "Application") return OleValue::Object(shared_from_this());
    static const std::map<std::string, std::string> kinds = {
        {"Workbooks", "Workbooks"}, {"WorkBooks", "Workbooks"}, {"ActiveWorkbook", "book"},
        {"ActiveWorkBook", "book"}, {"ActiveSheet", "sheet"},   {"WorkSheets", "sheet"},
        {"Range", "range"},         {"Documents", "Documents"}, {"Bookmarks", "Bookmarks"}};
    const auto it = kinds.find(m);
    if (it == kinds.end()) throw EOleError("no member " + m);
    return Make(it->second, args.empty() ? key_ : OleText(args[0]));
  }

  void Put(std::string_view member, const OleArgs& args, const OleValue& value) override {
    office_.log.push_back(kind_ + "." + std::string(member) + (args.empty() ? "" : ArgText(args)) + "=" + OleText(value));
    if (kind_ == "cell" && member == "value") office_.cells[Position()] = OleText(value);
    if (kind_ == "range" && member == "Text") office_.bookmarks[key_] = OleText(value);
  }

  OleValue Call(std::string_view member, const OleArgs& args) override {
    office_.log.push_back(kind_ + "." + std::string(member) + ArgText(args));
    if (member == "Add" || member == "Open") return Make(kind_ == "Documents" ? "document" : "book");
    if (member == "Item") return Make("bookmark", OleText(args.at(0)));
    if (member == "InsertAfter") office_.documentText += OleText(args.at(0));
    if (member == "Run" && OleText(args.at(0)) == "missing") throw EOleError("no macro");
    return {};
  }

 private:
  OleValue Make(const std::string& kind, const std::string& key = {}) {
    return OleValue::Object(std::make_shared<FakeObject>(office_, kind, key));
  }
  std::pair<int, int> Position() const {
    const size_t comma = key_.find(',');
    return {std::stoi(key_.substr(0, comma)), std::stoi(key_.substr(comma + 1))};
  }
  FakeOffice& office_;
  std::string kind_;
  std::string key_;
};

class FakeAutomation : public IOfficeAutomation {
 public:
  std::shared_ptr<IOleObject> GetOrCreateOleObject(std::string_view progId) override {
    office.log.push_back("GetOrCreateOleObject(" + std::string(progId) + ")");
    return std::make_shared<FakeObject>(office, "application");
  }
  FakeOffice office;
};

}  // namespace pino::testing
