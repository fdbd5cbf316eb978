/*
 * Builds an archiver command line in Text, one piece at a time. Each piece is appended after a
 * blank. The switch helpers decide whether anything is added, quote values and give folders a
 * trailing separator. File names go in either inline or through a response file that is passed as
 * "@" + its name. A name passes through NameConverter when one is set.
 */
#include "archive/cmd_opt.h"

#include <fstream>

#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

// Steps through the text with CharLen, keeping where the last character starts. It counts only
// when that character is one byte wide, so a trail byte equal to "\" inside a double-byte
// character gives false. Empty text gives false. Example: "ab\" ends with last = 2 and i = 3, so
// the result is true.
bool EndsWithPathSeparator(std::string_view text) {
  size_t i = 0, last = std::string_view::npos;
  while (i < text.size()) {
    last = i;
    i += CharLen(text, i);
  }
  if (last == std::string_view::npos || i - last != 1) return false;
  return text[last] == '\\' || text[last] == '/';
}

void TCmdOpt::AddText(std::string_view s) {
  Text += ' ';
  Text.append(s);
}

void TCmdOpt::AddSwitch(std::string_view name, std::string_view value) {
  if (IsNulText(value)) return;
  if (name.empty()) {
    AddText("\"" + std::string(value) + "\"");
    return;
  }
  // Example: name " /x" gives the switch "/x", and name "o" gives "-o". For value "a b",
  // SeparateValue adds -o "a b"; otherwise it adds the single quoted piece "-oa b".
  const std::string sw = name[0] == ' ' ? std::string(name.substr(1)) : "-" + std::string(name);
  if (SeparateValue) AddText(sw + " \"" + std::string(value) + "\"");
  else AddText("\"" + sw + std::string(value) + "\"");
}

void TCmdOpt::AddNumSwitch(std::string_view name, int n) {
  if (n > -1) AddText("-" + std::string(name) + std::to_string(n));
}

void TCmdOpt::AddBoolSwitch(std::string_view name, bool b) {
  if (b) AddText("-" + std::string(name));
}

void TCmdOpt::AddFolder(std::string_view name, std::string_view folder) {
  if (folder.empty() || IsNulText(folder)) return;
  std::string f(folder);
  // Example: "out" becomes "out\", and "out/" is left as it is.
  if (!EndsWithPathSeparator(f)) f += '\\';
  AddSwitch(name, f);
}

// The converter sees the bare name, before any quoting.
void TCmdOpt::AddFileName(std::string_view name, const std::string& file) { AddSwitch(name, Converted(file)); }

std::vector<std::string> TCmdOpt::ToStringList(const TFileNameArgs& files, bool keepEmpty) {
  std::vector<std::string> out;
  for (const TFileNameArg& arg : files) {
    // An argument holds either one name or a list of names; both are flattened into one list in
    // their order.
    if (const auto* one = std::get_if<std::string>(&arg)) {
      if (keepEmpty || !one->empty()) out.push_back(*one);
    } else {
      for (const std::string& item : std::get<std::vector<std::string>>(arg)) {
        if (keepEmpty || !item.empty()) out.push_back(item);
      }
    }
  }
  return out;
}

int TCmdOpt::AddFilesInline(const TFileNameArgs& files, std::string_view switchName) {
  const std::vector<std::string> names = ToStringList(files);
  for (const std::string& name : names) AddFileName(switchName, name);
  // The count is of names actually added, after empty ones were dropped.
  return static_cast<int>(names.size());
}

int TCmdOpt::WriteResponseFile(const TFileNameArgs& files, const std::string& listFile) {
  const std::vector<std::string> names = ToStringList(files);
  std::string text;
  for (const std::string& name : names) text += "\"" + Converted(name) + "\"\r\n";
  // Binary mode keeps the CR LF line ends exactly as written, and trunc replaces any earlier list.
  std::ofstream out(OsPath(listFile), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing before the check lets a failed flush show in the stream state as well as a failed open
  // or write.
  out.close();
  if (!out) throw EArchiver("ファイル\"" + listFile + "\"の、読み込みか書き込みに、失敗しました。");
  // The list file's name is not converted; it goes in as one quoted piece, e.g. "@list.txt".
  AddSwitch("", "@" + listFile);
  return static_cast<int>(names.size());
}

}  // namespace pino
