// The INI file the INI commands keep open, and the main window's placement
// stored in an INI section.
//
// Every read takes the file as it is now and every write goes to the disk at
// once, so other programs (and the script's own file commands) see the same
// file between commands.
//
// Placement keys: "top", "left", "height", "width" (the outer frame's normal
// bounds) and "state" (0 normal, 1 minimised, 2 maximised).
#pragma once

#include <string>
#include <string_view>

#include "system/ini_file.h"

namespace pino {

class IWindowSystem;

// The main window's section: the name its form had, so files written by
// older programs restore.
inline constexpr std::string_view kMainFormSection = "frmPino";

class TIniFileEx : public TIniFile {
 public:
  explicit TIniFileEx(std::string path) : TIniFile(std::move(path)) {}

  // Reads the file again.
  void Reload();
  // The value as the file holds it now.
  std::string ReadFresh(std::string_view section, std::string_view key, std::string_view def);
  // Writes the value into the file now; false when the file cannot be written.
  bool WriteNow(std::string_view section, std::string_view key, std::string_view value);
  // A whole number (decimal, or "$" hexadecimal) or def.
  long long ReadInteger(std::string_view section, std::string_view key, long long def) const;

  // Writes the form's placement; false when the file cannot be written. A
  // window layer without placement writes nothing.
  bool SaveFormPos(const IWindowSystem& form, std::string_view section = kMainFormSection);
  // Sets the bounds read (the form's current ones for keys that are missing
  // or not numbers) and a state of 0, 1 or 2. A file without the section
  // changes nothing.
  void LoadFormPos(IWindowSystem& form, std::string_view section = kMainFormSection);
};

}  // namespace pino
