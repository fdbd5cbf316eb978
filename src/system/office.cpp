/*
 * Holds the current automation backend, by default one that fails every request with EOleError,
 * and turns any OleValue into text.
 */
#include "system/office.h"

#include "textdata/number_text.h"

namespace pino {

namespace {

// No automation server exists on this system.
class TNoOfficeAutomation : public IOfficeAutomation {
 public:
  std::shared_ptr<IOleObject> GetOrCreateOleObject(std::string_view progId) override {
    throw EOleError("自動操作サーバー\"" + std::string(progId) + "\"がありません。");
  }
};

// Not owned; null selects the failing default.
IOfficeAutomation* current = nullptr;

}  // namespace

IOfficeAutomation& OfficeAutomation() {
  static TNoOfficeAutomation none;
  return current ? *current : none;
}

void SetOfficeAutomation(IOfficeAutomation* automation) { current = automation; }

std::string OleText(const OleValue& value) {
  switch (value.kind) {
    case OleValue::Kind::kText:
      return value.text;
    case OleValue::Kind::kNumber:
      return FormatNumber(value.number);
    case OleValue::Kind::kBool:
      return value.flag ? "True" : "False";
    case OleValue::Kind::kObject:
      // An object is read through its "value" property, recursing while that is itself an object;
      // a null object gives empty text.
      return value.object ? OleText(value.object->Get("value", {})) : std::string();
    case OleValue::Kind::kEmpty:
      break;
  }
  return {};
}

}  // namespace pino
