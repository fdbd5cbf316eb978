// The builder of archiver command lines. Every piece is appended after one
// blank (also the first), switches are "-" + letters + value, names and
// folders are double-quoted and folders end with a separator.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archiver_options.h"

namespace pino {

class TCmdOpt {
 public:
  // Write a text switch as the switch, a blank and the quoted value, instead
  // of one quoted piece.
  bool SeparateValue = false;
  // Turns a file name into the text to pass; none passes it as it is.
  std::function<std::string(const std::string&)> NameConverter;
  std::string Text;

  void AddText(std::string_view s);
  // Nothing for kNulText. An empty name gives the quoted value; a name
  // beginning with a blank is the switch without that blank, any other
  // name the switch "-" + name.
  void AddSwitch(std::string_view name, std::string_view value);
  // "-" + name + n, for n > -1.
  void AddNumSwitch(std::string_view name, int n);
  // "-" + name, when b.
  void AddBoolSwitch(std::string_view name, bool b);
  // Nothing for an empty folder or kNulText; a "\" is added unless the
  // folder already ends with "\" or "/".
  void AddFolder(std::string_view name, std::string_view folder);
  void AddFileName(std::string_view name, const std::string& file);

  // The names of a file-name argument, in order. Empty names are left out
  // unless keepEmpty.
  static std::vector<std::string> ToStringList(const TFileNameArgs& files, bool keepEmpty = false);
  // Each name as a switch of that name (empty: a quoted name); the count.
  int AddFilesInline(const TFileNameArgs& files, std::string_view switchName = "");
  // Writes the names into the list file, each quoted and followed by CR LF
  // (replacing the file), then adds "@" + the list file's name; the count.
  // Raises EArchiver when the file cannot be written.
  int WriteResponseFile(const TFileNameArgs& files, const std::string& listFile);

 private:
  std::string Converted(const std::string& file) const { return NameConverter ? NameConverter(file) : file; }
};

// True when the text's last character (a character of its own, not the
// trail byte of a double-byte character) is "\" or "/".
bool EndsWithPathSeparator(std::string_view text);

}  // namespace pino
