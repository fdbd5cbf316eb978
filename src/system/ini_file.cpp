/*
 * Holds an INI file as raw text lines grouped into sections, so rewriting it keeps comments, order
 * and blank lines exactly as they were. Section and key lookups compare folded names: trimmed,
 * with ASCII letters in upper case. byName_ maps each section name to its index in sections_, and
 * each section builds its key-to-line index lazily on first lookup. Edits replace a line, append
 * one or mark one deleted. Text rebuilds the file with CR LF breaks, and UpdateFile writes it out.
 */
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
  // Only the first "=" splits the line, found by stepping whole characters, so "a = b=c" gives key
  // "a" and value "b=c".
  for (size_t i = 0; i < t.size(); i += CharLen(t, i)) {
    if (t[i] == '=') {
      key = Trim(t.substr(0, i));
      value = Trim(t.substr(i + 1));
      return true;
    }
  }
  return false;
}

// The name as the lookups compare it: trimmed, ASCII letters outside
// double-byte characters in upper case. Two names are the same name exactly
// when their folded forms are equal.
std::string Folded(std::string_view name) {
  name = Trim(name);
  std::string out(name);
  for (size_t i = 0; i < out.size();) {
    const size_t len = CharLen(out, i);
    if (len == 1) out[i] = AsciiUpper(out[i]);
    i += len;
  }
  return out;
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
  // Section 0 has no header and takes any lines before the first header.
  sections_.emplace_back();  // the lines before the first section
  std::string text;
  if (mixio::ReadWholeFile(OsPath(path_), text)) {
    std::string_view name;
    size_t i = 0;
    while (i < text.size()) {
      size_t j = i;
      while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
      std::string line(text, i, j - i);
      if (SectionName(line, name)) {
        sections_.emplace_back();
        sections_.back().hasHeader = true;
        sections_.back().header = std::move(line);
      } else {
        Section& s = sections_.back();
        if (Trim(line).empty()) {
          // Blank lines are held back as trailing, so a key added later goes before the blanks
          // that separate this section from the next one.
          s.trailing.push_back(std::move(line));
        } else {
          // Blank lines followed by this one belong to the section's body.
          for (std::string& blank : s.trailing) s.lines.push_back(std::move(blank));
          s.trailing.clear();
          s.lines.push_back(std::move(line));
        }
      }
      // CR LF is consumed as one break, while a lone CR or LF also ends a line. A text ending in a
      // break adds no extra empty line.
      if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
      i = j + 1;
    }
  }
  // deleted runs in parallel with lines, one flag per line. Every place that adds a line also adds
  // a flag.
  for (Section& s : sections_) s.deleted.assign(s.lines.size(), false);
  IndexSections();
}

void TIniFile::IndexSections() {
  byName_.clear();
  std::string_view name;
  for (size_t i = 0; i < sections_.size(); ++i) {
    // emplace keeps the first entry for a name, so when two sections share a folded name, lookups
    // reach the first one only.
    if (sections_[i].hasHeader && SectionName(sections_[i].header, name)) byName_.emplace(Folded(name), i);
  }
}

const TIniFile::Section* TIniFile::FindSection(std::string_view section) const {
  const auto it = byName_.find(Folded(section));
  return it == byName_.end() ? nullptr : &sections_[it->second];
}

TIniFile::Section* TIniFile::FindSection(std::string_view section) {
  // Reuses the const lookup. Casting the const away is allowed because this overload is only
  // called on a non-const object.
  return const_cast<Section*>(static_cast<const TIniFile&>(*this).FindSection(section));
}

void TIniFile::IndexKeys(const Section& s) const {
  // Once built, the index is kept current by WriteString and DeleteKey rather than rebuilt.
  if (s.indexed) return;
  s.keys.clear();
  std::string_view k, v;
  for (size_t i = 0; i < s.lines.size(); ++i) {
    if (!s.deleted[i] && KeyValue(s.lines[i], k, v)) s.keys[Folded(k)].push_back(i);
  }
  s.indexed = true;
}

long TIniFile::FindKey(const Section& s, std::string_view key) const {
  IndexKeys(s);
  const auto it = s.keys.find(Folded(key));
  // When a key is repeated, its first live line wins.
  return it == s.keys.end() || it->second.empty() ? -1 : static_cast<long>(it->second.front());
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const Section* s = FindSection(section);
  if (!s) return std::string(def);
  const long k = FindKey(*s, key);
  if (k < 0) return std::string(def);
  std::string_view name, value;
  KeyValue(s->lines[static_cast<size_t>(k)], name, value);
  // One pair of enclosing quotes is removed: "\"x y\"" reads as "x y", while a single "\"" stays
  // as it is.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return std::string(value);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string line = std::string(Trim(key)) + "=" + std::string(value);
  Section* s = FindSection(section);
  if (!s) {
    Section added;
    added.hasHeader = true;
    added.header = "[" + std::string(Trim(section)) + "]";
    sections_.push_back(std::move(added));
    byName_.emplace(Folded(section), sections_.size() - 1);
    s = &sections_.back();
  }
  IndexKeys(*s);
  // operator[] creates an empty entry for a new key, which the append below then fills.
  std::vector<size_t>& at = s->keys[Folded(key)];
  if (!at.empty()) {
    std::string& old = s->lines[at.front()];
    // Rewriting a value to the same text leaves modified_ untouched.
    if (old != line) {
      old = std::move(line);
      modified_ = true;
    }
    return;
  }
  // After the section's last non-blank line, so blank lines that part it
  // from the next section stay in place.
  at.push_back(s->lines.size());
  s->lines.push_back(std::move(line));
  s->deleted.push_back(false);
  modified_ = true;
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  return s && FindKey(*s, key) >= 0;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> out;
  std::string_view name;
  for (const Section& s : sections_) {
    // Headers that share a name are each listed.
    if (s.hasHeader && SectionName(s.header, name)) out.emplace_back(Trim(name));
  }
  return out;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> out;
  const Section* s = FindSection(section);
  if (!s) return out;
  std::string_view k, v;
  for (size_t i = 0; i < s->lines.size(); ++i) {
    // Repeated keys are listed once per live line, in file order.
    if (!s->deleted[i] && KeyValue(s->lines[i], k, v)) out.emplace_back(k);
  }
  return out;
}

size_t TIniFile::KeyCount(std::string_view section) const {
  const Section* s = FindSection(section);
  if (!s) return 0;
  IndexKeys(*s);
  size_t n = 0;
  for (const auto& [name, lines] : s->keys) n += lines.size();
  return n;
}

void TIniFile::EraseSection(std::string_view section) {
  const auto it = byName_.find(Folded(section));
  if (it == byName_.end()) return;
  // Removes only the first section with that name. Indices after it shift, so the whole name index
  // is rebuilt, and a later section with the same name becomes the one found.
  sections_.erase(sections_.begin() + static_cast<long>(it->second));
  IndexSections();
  modified_ = true;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (!s) return;
  IndexKeys(*s);
  const auto it = s->keys.find(Folded(key));
  if (it == s->keys.end() || it->second.empty()) return;
  // The line is flagged rather than erased, so the line numbers stored in the key index stay
  // valid. A repeated key's next line then becomes the one found.
  s->deleted[it->second.front()] = true;
  it->second.erase(it->second.begin());
  modified_ = true;
}

std::string TIniFile::Text() const {
  size_t size = 0;
  for (const Section& s : sections_) {
    // The estimate counts a header for every section, including section 0, so it can only be
    // larger than needed.
    size += s.header.size() + 2;
    for (const std::string& line : s.lines) size += line.size() + 2;
    for (const std::string& line : s.trailing) size += line.size() + 2;
  }
  std::string out;
  out.reserve(size);
  auto add = [&out](const std::string& line) {
    out += line;
    // Every line, the last included, ends in CR LF whatever breaks the file was read with.
    out += "\r\n";
  };
  for (const Section& s : sections_) {
    if (s.hasHeader) add(s.header);
    for (size_t i = 0; i < s.lines.size(); ++i)
      if (!s.deleted[i]) add(s.lines[i]);
    for (const std::string& line : s.trailing) add(line);
  }
  return out;
}

bool TIniFile::UpdateFile() {
  if (!mixio::WriteWholeFile(OsPath(path_), Text())) return false;
  // modified_ stays set when the write fails, so the changes are still marked unsaved.
  modified_ = false;
  return true;
}

}  // namespace pino
