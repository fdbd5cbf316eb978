// Private-profile (INI) files: "[section]" lines and "key=value" lines of
// Shift_JIS text. The file is read whole; every line that is not touched
// (comments, blank lines, lines without "=", the order of sections and keys)
// is written back as it was, with CR LF line ends.
//
// Section and key names are matched without case for ASCII letters and with
// blanks around them ignored; a value loses the blanks around it and one pair
// of double quotes that encloses it whole. The first of two keys (or
// sections) of the same name is the one read and written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pino {

class TIniFile {
 public:
  // Reads the file when it exists (path: CP932 script path). A missing or
  // unreadable file reads as empty.
  explicit TIniFile(std::string path);

  const std::string& FileName() const { return path_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // Adds the section at the end and the key at the end of its section when
  // missing. Changes stay in memory until UpdateFile.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // The section names, and the key names of one section, in file order.
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(std::string_view section) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  // True when WriteString, EraseSection or DeleteKey changed the text.
  bool Modified() const { return modified_; }
  // Writes the file under a temporary name and renames it over the old one,
  // so a failed write leaves the old file whole; false on failure.
  bool UpdateFile();
  // The file's text as it would be written.
  std::string Text() const;

 private:
  // Index of the "[section]" line, or -1.
  int FindSection(std::string_view section) const;
  // One past the last line that belongs to the section starting at index.
  size_t SectionEnd(size_t sectionLine) const;
  // Index of the key's line inside the section, or -1.
  int FindKey(size_t sectionLine, std::string_view key) const;

  std::string path_;
  std::vector<std::string> lines_;
  bool modified_ = false;
};

}  // namespace pino
