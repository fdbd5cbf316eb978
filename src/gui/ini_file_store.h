// An INI file seen through the editor settings' storage interface, so that a
// part's settings are kept in the private-profile files scripts use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/settings_stream.h"
#include "system/ini_file.h"

namespace pino {

class TIniFileStore : public IIniStore {
 public:
  explicit TIniFileStore(TIniFile& ini) : ini_(ini) {}
  std::string FileName() const override { return ini_.FileName(); }
  bool Read(std::string_view section, std::string_view key, std::string& value) override {
    if (!ini_.ValueExists(section, key)) return false;
    value = ini_.ReadString(section, key, "");
    return true;
  }
  void Write(std::string_view section, std::string_view key, std::string_view value) override {
    ini_.WriteString(section, key, value);
  }
  void DeleteKey(std::string_view section, std::string_view key) override { ini_.DeleteKey(section, key); }
  size_t KeyCount(std::string_view section) override { return ini_.KeyCount(section); }

 private:
  TIniFile& ini_;
};

}  // namespace pino
