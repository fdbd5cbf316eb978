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
#include <unordered_map>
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
  // The number of key lines in the section (0 when it is missing).
  size_t KeyCount(std::string_view section) const;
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
  // The lines of one section: its "[section]" line (none for the lines
  // before the first section), its lines up to the last one that is not
  // blank, and the blank lines after them, kept apart so that a key added at
  // the section's end goes before them without moving any other line.
  // Lines are never moved or removed while the file is open: a deleted key's
  // line is only marked, so every line keeps its index and the section's
  // keys are found through an index built once, when first asked for.
  struct Section {
    bool hasHeader = false;
    std::string header;
    std::vector<std::string> lines;
    std::vector<bool> deleted;
    std::vector<std::string> trailing;
    // The folded key name and the indexes of its lines, in file order.
    mutable std::unordered_map<std::string, std::vector<size_t>> keys;
    mutable bool indexed = false;
  };

  // The section of that name (the first of several), or nullptr.
  const Section* FindSection(std::string_view section) const;
  Section* FindSection(std::string_view section);
  // Index of the key's live line inside the section, or -1.
  long FindKey(const Section& s, std::string_view key) const;
  void IndexKeys(const Section& s) const;
  void IndexSections();

  std::string path_;
  std::vector<Section> sections_;
  // Folded section name -> index into sections_ of the first of that name.
  std::unordered_map<std::string, size_t> byName_;
  bool modified_ = false;
};

}  // namespace pino
