#include "system/ini_file.h"

#include "system/mix_io.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  if (a.size() != b.size()) return false;
  // Only ASCII letters fold; the bytes of a double-byte character compare
  // as they are.
  for (size_t i = 0; i < a.size();) {
    const size_t len = CharLen(a, i);
    if (len == 2) {
      if (a.compare(i, 2, b.substr(i, 2)) != 0) return false;
    } else if (AsciiUpper(a[i]) != AsciiUpper(b[i])) {
      return false;
    }
    i += len;
  }
  return true;
}

// The name of a "[section]" line, false for any other line.
bool SectionName(std::string_view line, std::string_view& name) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() != '[') return false;
  // The closing bracket is a character of its own (0x5D is never a trail
  // byte, but step by character all the same).
  for (size_t i = 1; i < t.size(); i += CharLen(t, i)) {
    if (t[i] == ']') {
      name = t.substr(1, i - 1);
      return true;
    }
  }
  name = t.substr(1);
  return true;
}

// Key and value of a "key=value" line; false for lines without "=" and for
// comments.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';') return false;
  for (size_t i = 0; i < t.size(); i += CharLen(t, i)) {
    if (t[i] == '=') {
      key = Trim(t.substr(0, i));
      value = Trim(t.substr(i + 1));
      return true;
    }
  }
  return false;
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
  std::string text;
  if (!mixio::ReadWholeFile(OsPath(path_), text)) return;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
    lines_.emplace_back(text, i, j - i);
    if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
}

int TIniFile::FindSection(std::string_view section) const {
  std::string_view name;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (SectionName(lines_[i], name) && SameName(name, section)) return static_cast<int>(i);
  }
  return -1;
}

size_t TIniFile::SectionEnd(size_t sectionLine) const {
  std::string_view name;
  size_t i = sectionLine + 1;
  while (i < lines_.size() && !SectionName(lines_[i], name)) ++i;
  return i;
}

int TIniFile::FindKey(size_t sectionLine, std::string_view key) const {
  std::string_view k, v;
  const size_t end = SectionEnd(sectionLine);
  for (size_t i = sectionLine + 1; i < end; ++i) {
    if (KeyValue(lines_[i], k, v) && SameName(k, key)) return static_cast<int>(i);
  }
  return -1;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const int s = FindSection(section);
  if (s < 0) return std::string(def);
  const int k = FindKey(static_cast<size_t>(s), key);
  if (k < 0) return std::string(def);
  std::string_view name, value;
  KeyValue(lines_[static_cast<size_t>(k)], name, value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string line = std::string(Trim(key)) + "=" + std::string(value);
  int s = FindSection(section);
  if (s < 0) {
    lines_.push_back("[" + std::string(Trim(section)) + "]");
    lines_.push_back(std::move(line));
    modified_ = true;
    return;
  }
  const int k = FindKey(static_cast<size_t>(s), key);
  if (k >= 0) {
    if (lines_[static_cast<size_t>(k)] != line) {
      lines_[static_cast<size_t>(k)] = std::move(line);
      modified_ = true;
    }
    return;
  }
  // After the section's last non-blank line, so blank lines that part it
  // from the next section stay in place.
  size_t at = SectionEnd(static_cast<size_t>(s));
  while (at > static_cast<size_t>(s) + 1 && Trim(lines_[at - 1]).empty()) --at;
  lines_.insert(lines_.begin() + static_cast<long>(at), std::move(line));
  modified_ = true;
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) >= 0; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const int s = FindSection(section);
  return s >= 0 && FindKey(static_cast<size_t>(s), key) >= 0;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> out;
  std::string_view name;
  for (const std::string& line : lines_) {
    if (SectionName(line, name)) out.emplace_back(Trim(name));
  }
  return out;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> out;
  const int s = FindSection(section);
  if (s < 0) return out;
  std::string_view k, v;
  const size_t end = SectionEnd(static_cast<size_t>(s));
  for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i) {
    if (KeyValue(lines_[i], k, v)) out.emplace_back(k);
  }
  return out;
}

void TIniFile::EraseSection(std::string_view section) {
  const int s = FindSection(section);
  if (s < 0) return;
  const size_t end = SectionEnd(static_cast<size_t>(s));
  lines_.erase(lines_.begin() + s, lines_.begin() + static_cast<long>(end));
  modified_ = true;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  const int s = FindSection(section);
  if (s < 0) return;
  const int k = FindKey(static_cast<size_t>(s), key);
  if (k < 0) return;
  lines_.erase(lines_.begin() + k);
  modified_ = true;
}

std::string TIniFile::Text() const {
  std::string out;
  for (const std::string& line : lines_) {
    out += line;
    out += "\r\n";
  }
  return out;
}

bool TIniFile::UpdateFile() {
  if (!mixio::WriteWholeFile(OsPath(path_), Text())) return false;
  modified_ = false;
  return true;
}

}  // namespace pino
