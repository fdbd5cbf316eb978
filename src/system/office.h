// Late-bound automation of office applications: objects whose members are
// read, written and called by name. The commands perform their member
// sequences through these interfaces. This system has no automation server
// of its own: the platform backend finds none, so every command that needs
// one fails with its reason.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

class EOleError : public std::runtime_error {
 public:
  explicit EOleError(const std::string& message) : std::runtime_error(message) {}
};

class IOleObject;

// A value crossing the boundary: empty, text, number, truth value or object.
struct OleValue {
  enum class Kind { kEmpty, kText, kNumber, kBool, kObject };
  Kind kind = Kind::kEmpty;
  std::string text;
  double number = 0;
  bool flag = false;
  std::shared_ptr<IOleObject> object;

  static OleValue Text(std::string value) {
    OleValue v;
    v.kind = Kind::kText;
    v.text = std::move(value);
    return v;
  }
  static OleValue Number(double value) {
    OleValue v;
    v.kind = Kind::kNumber;
    v.number = value;
    return v;
  }
  static OleValue Bool(bool value) {
    OleValue v;
    v.kind = Kind::kBool;
    v.flag = value;
    return v;
  }
  static OleValue Object(std::shared_ptr<IOleObject> value) {
    OleValue v;
    v.kind = Kind::kObject;
    v.object = std::move(value);
    return v;
  }
};

using OleArgs = std::vector<OleValue>;

class IOleObject {
 public:
  virtual ~IOleObject() = default;
  // Property read (with arguments: an indexed property such as Cells(r, c)).
  virtual OleValue Get(std::string_view member, const OleArgs& args) = 0;
  virtual void Put(std::string_view member, const OleArgs& args, const OleValue& value) = 0;
  virtual OleValue Call(std::string_view member, const OleArgs& args) = 0;
};

class IOfficeAutomation {
 public:
  virtual ~IOfficeAutomation() = default;
  // The running server of the program id, or a new one.
  virtual std::shared_ptr<IOleObject> GetOrCreateOleObject(std::string_view progId) = 0;
};

// The backend the commands use: the platform's unless a test put another.
IOfficeAutomation& OfficeAutomation();
void SetOfficeAutomation(IOfficeAutomation* automation);

// A value as text: its object's default value ("value") for an object.
std::string OleText(const OleValue& value);

}  // namespace pino
