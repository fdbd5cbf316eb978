/*
 * Splits archiver command lines into tokens and applies each library's grammar to them.
 * TokenizeCommandLine handles quotes and double-byte characters. ParseCommandLine uses it to find
 * an optional command, then switches, the archive, a folder and file names. ReadListFile feeds
 * "@list" files through the same tokenizer, and ZIP names are unescaped last.
 */
#include "archive/arclib/command_line.h"

#include <fstream>
#include <iterator>

#include "archive/arclib/arc_errors.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino::arclib {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Commands written with a dash by the libraries that use such commands. The
// others (LHA, TAR, 7-Zip) take a first token without a dash as the command.
bool IsDashCommand(LibraryKind kind, std::string_view token) {
  switch (kind) {
    case LibraryKind::Zip:
      return token == "-x" || token == "-d" || token == "-f" || token == "-A";
    case LibraryKind::Cab:
      return token == "-x" || token == "-a" || token == "-f" || token == "-l";
    case LibraryKind::Rar:
      return token == "-x" || token == "-e";
    default:
      return false;
  }
}

bool TakesBareCommand(LibraryKind kind) {
  return kind == LibraryKind::Lha || kind == LibraryKind::Tar || kind == LibraryKind::SevenZip;
}

// The names of a "@list" file: one a line, quotes dropped, blank lines
// skipped.
void ReadListFile(const std::string& listName, std::vector<std::string>& names) {
  std::ifstream in(OsPath(listName), std::ios::binary);
  // A list that cannot be opened aborts the whole parse.
  if (!in) throw ArcFailure(kArcErrResponseRead, FormatArcMessage(kMsgListUnreadable, listName));
  std::string line;
  while (std::getline(in, line)) {
    // Drops the CR of CRLF lines, which getline leaves in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (std::string& name : TokenizeCommandLine(line)) {
      // A line may hold several names, and empty tokens from "" are dropped.
      if (!name.empty()) names.push_back(std::move(name));
    }
  }
}

}  // namespace

std::vector<std::string> TokenizeCommandLine(std::string_view line) {
  std::vector<std::string> tokens;
  std::string current;
  bool inToken = false;
  bool quoted = false;
  for (size_t i = 0; i < line.size();) {
    // Only single-byte characters are tested, so a double-byte character's trail byte is never
    // taken as a quote or a blank.
    const size_t len = CharLen(line, i);
    const char c = line[i];
    if (len == 1 && c == '"') {
      quoted = !quoted;
      // Setting inToken keeps an empty "" as a token. Quotes may sit inside a token: x"y z" gives
      // "xy z".
      inToken = true;
    } else if (len == 1 && !quoted && IsBlank(c)) {
      if (inToken) tokens.push_back(std::move(current));
      current.clear();
      inToken = false;
    } else {
      current.append(line.substr(i, len));
      inToken = true;
    }
    i += len;
  }
  if (inToken) tokens.push_back(std::move(current));
  return tokens;
}

bool ParsedCommandLine::Has(std::string_view sw) const {
  for (const std::string& s : switches) {
    if (s == sw) return true;
  }
  return false;
}

bool ParsedCommandLine::Value(std::string_view prefix, std::string& rest) const {
  bool found = false;
  for (const std::string& s : switches) {
    // Scanning goes on after a match, so the last match wins: with "-o1" and "-o2", prefix "-o"
    // gives "2".
    if (s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0) {
      rest = s.substr(prefix.size());
      found = true;
    }
  }
  return found;
}

std::string UnescapeZipName(std::string_view name) {
  std::string out;
  size_t i = 0;
  // Only a leading "[-]" is undone. For example, "[-]a[[]b]" becomes "-a[b]".
  if (name.substr(0, 3) == "[-]") {
    out.assign(1, '-');
    i = 3;
  }
  while (i < name.size()) {
    const size_t len = CharLen(name, i);
    if (len == 1 && name.substr(i, 3) == "[[]") {
      out += '[';
      i += 3;
      continue;
    }
    out.append(name.substr(i, len));
    i += len;
  }
  return out;
}

ParsedCommandLine ParseCommandLine(LibraryKind kind, std::string_view line) {
  ParsedCommandLine parsed;
  std::vector<std::string> tokens = TokenizeCommandLine(line);
  size_t i = 0;
  if (!tokens.empty()) {
    const std::string& first = tokens[0];
    const bool dash = !first.empty() && first[0] == '-';
    // A first token that is the archive itself (a line with no command and no
    // switch) is not a command: only the bare-command libraries take one.
    if ((dash && IsDashCommand(kind, first)) || (!dash && TakesBareCommand(kind) && tokens.size() > 1 &&
                                                 !first.empty() && first[0] != '@')) {
      parsed.command = first;
      i = 1;
    }
  }
  bool haveArchive = false;
  for (; i < tokens.size(); ++i) {
    std::string& t = tokens[i];
    // TAR's archive and folder come as switches with a separate value.
    if (kind == LibraryKind::Tar && (t == "-f" || t == "-o") && i + 1 < tokens.size()) {
      if (t == "-f") {
        parsed.archive = tokens[++i];
        haveArchive = true;
      } else {
        parsed.folder = tokens[++i];
      }
      continue;
    }
    // A switch only before the archive: after it, a name may begin with "-".
    if (!haveArchive && t.size() > 1 && t[0] == '-') {
      // A 7-Zip "-x!*.txt" adds "*.txt" to the exclusions and is still kept as a switch.
      if (kind == LibraryKind::SevenZip && t.compare(0, 3, "-x!") == 0) {
        parsed.excluded.push_back(t.substr(3));
      } else if (kind == LibraryKind::SevenZip && t.compare(0, 2, "-o") == 0 && t != "-o") {
        parsed.folder = t.substr(2);
      } else if (kind == LibraryKind::Lha && t.compare(0, 3, "-jx") == 0) {
        parsed.excluded.push_back(t.substr(3));
      }
      parsed.switches.push_back(std::move(t));
      continue;
    }
    if (!haveArchive) {
      parsed.archive = std::move(t);
      haveArchive = true;
      continue;
    }
    // A lone "@" is a name, not a list.
    if (t.size() > 1 && t[0] == '@') {
      ReadListFile(t.substr(1), parsed.names);
      continue;
    }
    // Only the first token ending in a separator becomes the folder, and only if 7-Zip's "-o" has
    // not set one.
    if (parsed.folder.empty() && HasTrailingSeparator(t)) {
      parsed.folder = std::move(t);
      continue;
    }
    if (t.empty()) continue;
    parsed.names.push_back(std::move(t));
  }
  // Names from list files are unescaped too.
  if (kind == LibraryKind::Zip) {
    for (std::string& n : parsed.names) n = UnescapeZipName(n);
  }
  return parsed;
}

}  // namespace pino::arclib
