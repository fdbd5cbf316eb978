// An INI file in memory for the editor's storage tests: section and key
// names compare without regard to ASCII case, as the private-profile files do.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "editor/settings_stream.h"

namespace pino {

// Values live in an ordered map keyed by lowercased (section, key) pairs, so lookups, overwrites
// and deletes ignore ASCII case. The public log gets one line per Write or DeleteKey, as "W key"
// or "D key", with the key as passed and not lowercased.
class TMemoryIniStore : public IIniStore {
 public:
  std::string FileName() const override { return "test.ini"; }
  bool Read(std::string_view section, std::string_view key, std::string& value) override {
    const auto it = values_.find(Key(section, key));
    if (it == values_.end()) return false;
    value = it->second;
    return true;
  }
  void Write(std::string_view section, std::string_view key, std::string_view value) override {
    values_[Key(section, key)] = std::string(value);
    log += "W " + std::string(key) + "\n";
  }
  void DeleteKey(std::string_view section, std::string_view key) override {
    values_.erase(Key(section, key));
    log += "D " + std::string(key) + "\n";
  }
  // Walks the whole map comparing each entry's lowercased section, so the cost grows with all
  // stored values; a section with no values gives 0.
  size_t KeyCount(std::string_view section) override {
    const std::string s = Lower(section);
    size_t n = 0;
    for (const auto& [key, value] : values_) n += key.first == s;
    return n;
  }
  bool Has(std::string_view section, std::string_view key) const { return values_.count(Key(section, key)) != 0; }
  size_t Size() const { return values_.size(); }

  std::string log;

 private:
  // Only bytes from 'A' to 'Z' change, each moved up by 32 to its lower-case letter; every other
  // byte is copied unchanged, e.g. "Pino_C" becomes "pino_c".
  static std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
  }
  static std::pair<std::string, std::string> Key(std::string_view section, std::string_view key) {
    return {Lower(section), Lower(key)};
  }
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

}  // namespace pino
