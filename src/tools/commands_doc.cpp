// Writes the command reference (docs/commands.md) from the built-in word
// table and the one-line descriptions in docs/commands/<area>.txt, and fails
// when the two disagree: a command without its line, a line naming no
// command (or an alias, or a command of another area), a command described
// twice. Run by the build, so a command cannot be added without its line.
//
// The area of a command is the folder its handler is registered from: the
// registration functions of each area's command folder are read for their
// table.Set(<id>, ...) lines.
//
// This file is compiled as UTF-8 (not CP932 like the rest): the reference
// is UTF-8, and the names from the word table are converted to it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/builtin_words.h"
#include "platform/text.h"

// "「" takes three bytes in UTF-8, so with its terminating NUL sizeof is 4; any other execution
// charset fails the build here.
static_assert(sizeof("「") == 4, "commands_doc.cpp must be compiled with -fexec-charset=UTF-8");

namespace fs = std::filesystem;

namespace {

// One section of the reference; its position in Areas() is the area index that Command::area and
// main's areaGroups use.
struct Area {
  const char* key;    // docs/commands/<key>.txt
  const char* title;  // its heading in the reference
  std::vector<const char*> folders;  // where its handlers are registered, from the source root
};

// A function-local static, so the table is built once on first use; its order fixes both the area
// indices and the order of sections in the reference.
const std::vector<Area>& Areas() {
  static const std::vector<Area> areas = {
      {"core", "Language core", {"src/core/commands"}},
      {"library", "Text, numbers, tables and dates", {"src/library"}},
      {"gui", "Windows, parts and graphics", {"src/gui/commands"}},
      {"system", "Files, system and network", {"src/system/commands", "src/system/qt/commands"}},
      {"archive", "Archives", {"src/archive/commands"}},
  };
  return areas;
}

// One name of a command: the CP932 text as the word table holds it, its UTF-8 form for output, and
// its argument pattern.
struct Name {
  std::string cp932;
  std::string utf8;
  std::string pattern;  // CP932
};

// area stays -1 until FindAreas finds a registration; described is set by the first accepted
// description line, so a second line for the same command is caught.
struct Command {
  int id = -1;
  std::vector<Name> names;  // registration order; the first is the primary name
  int area = -1;            // index in Areas()
  std::string registeredIn; // file:line of its handler registration
  bool described = false;
};

// command indexes the vector built by LoadCommands, not the handler id.
struct Entry {
  int command;  // index in the command list
  std::string text;
};

// ReadDescriptions starts with one group without a heading, so lines before the first "## " have a
// place to go.
struct Group {
  std::string heading;  // empty: the lines before the area's first heading
  std::vector<Entry> entries;
};

// Problems are collected rather than reported at once, so one run lists every one of them before
// main exits with 1.
struct Errors {
  std::vector<std::string> lines;
  void Add(const std::string& line) { lines.push_back(line); }
};

// ok tells only whether the file opened; binary mode keeps CR bytes, which SplitLines removes.
std::string ReadFile(const fs::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lines split on LF with a trailing CR dropped, so "a\r\nb" and "a\nb\n" both give {"a", "b"}; a
// final newline adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Only spaces and TABs are stripped: "  x\t" gives "x".
std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(begin, end - begin));
}

// The commands by id, in the order their first name is registered.
std::vector<Command> LoadCommands() {
  // The table may list one id several times, once per name; byId maps an id to its Command so
  // those names gather in table order, e.g. id 7 as A then B gives names {A, B} with A primary.
  std::vector<Command> commands;
  std::map<int, size_t> byId;
  for (const pino::BuiltinCommand& c : pino::BuiltinCommands()) {
    auto [it, added] = byId.emplace(c.id, commands.size());
    if (added) {
      commands.emplace_back();
      commands.back().id = c.id;
    }
    commands[it->second].names.push_back(
        {std::string(c.name), pino::platform::Cp932ToUtf8(c.name), std::string(c.pattern)});
  }
  return commands;
}

// Which area registers each id: every "table.Set(" in the area's command
// files must be followed by a literal id, or be the loop over the ids whose
// handler does nothing.
void FindAreas(const fs::path& root, std::vector<Command>& commands, Errors& errors) {
  std::map<int, size_t> byId;
  for (size_t i = 0; i < commands.size(); ++i) byId[commands[i].id] = i;
  // The first place found for an id is kept; a repeat within the same area is accepted, one in
  // another area is an error naming both places.
  std::map<int, std::pair<int, std::string>> registered;  // id -> area, place
  auto note = [&](int id, int area, const std::string& place) {
    auto [it, added] = registered.emplace(id, std::make_pair(area, place));
    if (!added && it->second.first != area)
      errors.Add(place + ": handler id " + std::to_string(id) + " is also registered at " + it->second.second);
  };
  // Matching is textual and per line: the id must follow "(" directly, so a call split over lines
  // or spaced out is reported rather than read.
  const std::string call = "table.Set(";
  for (size_t a = 0; a < Areas().size(); ++a) {
    for (const char* folder : Areas()[a].folders) {
      std::vector<fs::path> files;
      std::error_code ec;
      // The error_code form reports a missing folder instead of throwing; only the folder's own
      // .cpp files are read, not those of subfolders.
      for (const auto& item : fs::directory_iterator(root / folder, ec))
        if (item.path().extension() == ".cpp") files.push_back(item.path());
      if (ec) {
        errors.Add(std::string(folder) + ": cannot list the folder (" + ec.message() + ")");
        continue;
      }
      // Reading files in name order keeps the recorded first place and the order of errors the
      // same from run to run.
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) {
        bool ok = false;
        const std::vector<std::string> lines = SplitLines(ReadFile(file, ok));
        if (!ok) errors.Add(file.string() + ": cannot read it");
        for (size_t n = 0; n < lines.size(); ++n) {
          const std::string& line = lines[n];
          // The place is relative to the source root, with 1-based line numbers.
          const std::string place = (fs::path(folder) / file.filename()).string() + ":" + std::to_string(n + 1);
          // Searching again from at + 1 finds every call on the line, not just the first.
          for (size_t at = line.find(call); at != std::string::npos; at = line.find(call, at + 1)) {
            size_t p = at + call.size();
            size_t digits = p;
            while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
            // Digits must run straight into a comma: "table.Set(12, h)" notes id 12, while
            // "table.Set(12 , h)" or "table.Set(kId, h)" falls to the error below.
            if (digits > p && digits < line.size() && line[digits] == ',') {
              note(std::atoi(line.substr(p, digits - p).c_str()), static_cast<int>(a), place);
            } else if (line.find("for (int id : kNopHandlerIds)") != std::string::npos &&
                       line.compare(p, 3, "id,") == 0) {
              // Every id in kNopHandlerIds gets this line as its place.
              for (int id : pino::kNopHandlerIds) note(id, static_cast<int>(a), place);
            } else {
              errors.Add(place + ": cannot tell which id this handler registration sets; write the id as a number");
            }
          }
        }
      }
    }
  }
  // A command with no registration keeps area -1, which keeps it out of main's missing-line check;
  // this error covers it instead.
  for (Command& command : commands) {
    auto it = registered.find(command.id);
    if (it == registered.end()) {
      errors.Add(command.names.front().utf8 + " (id " + std::to_string(command.id) +
                 "): its handler is registered in none of the command folders");
      continue;
    }
    command.area = it->second.first;
    command.registeredIn = it->second.second;
  }
}

// Reads docs/commands/<area>.txt into groups.
std::vector<Group> ReadDescriptions(const fs::path& file, int area, std::vector<Command>& commands,
                                    Errors& errors) {
  // Every name of every command is a key, so aliases can be recognised and rejected; if two
  // commands shared a name, emplace keeps the first.
  std::map<std::string, std::pair<size_t, size_t>> byName;  // CP932 name -> command, name index
  for (size_t i = 0; i < commands.size(); ++i)
    for (size_t k = 0; k < commands[i].names.size(); ++k) byName.emplace(commands[i].names[k].cp932, std::make_pair(i, k));
  std::vector<Group> groups(1);
  bool ok = false;
  const std::string text = ReadFile(file, ok);
  const std::string shown = "docs/commands/" + file.filename().string();
  if (!ok) {
    errors.Add(shown + ": missing");
    // An empty result is what main treats as an area not read, so no missing-line errors are
    // raised for a file that is absent.
    return {};
  }
  // Reading goes on after this, so the file's other problems are reported in the same run.
  if (!pino::platform::IsValidUtf8(text)) errors.Add(shown + ": not UTF-8");
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string where = shown + ":" + std::to_string(n + 1) + ": ";
    const std::string& line = lines[n];
    if (Trim(line).empty()) continue;
    // "## " starts a new group; "#", "##x" and "### x" fall to the next test and are skipped as
    // comments.
    if (line.rfind("## ", 0) == 0) {
      groups.push_back({Trim(std::string_view(line).substr(3)), {}});
      continue;
    }
    if (line[0] == '#') continue;
    // Only the first TAB separates; later TABs stay in the description.
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      errors.Add(where + "no TAB between the command's name and its description");
      continue;
    }
    const std::string name = Trim(std::string_view(line).substr(0, tab));
    const std::string description = Trim(std::string_view(line).substr(tab + 1));
    // The line is still recorded, so the empty description is the only error it raises.
    if (description.empty()) errors.Add(where + "the description of " + name + " is empty");
    // Names in the file are UTF-8 but the table's keys are CP932, so the name is converted before
    // lookup.
    auto it = byName.find(pino::platform::Utf8ToCp932(name));
    if (it == byName.end()) {
      errors.Add(where + name + " is no built-in command");
      continue;
    }
    Command& command = commands[it->second.first];
    if (it->second.second != 0) {
      errors.Add(where + name + " is another name of " + command.names.front().utf8 +
                 "; describe the command under its first name, " + command.names.front().utf8);
      continue;
    }
    // A command with area -1 passes this test; its missing registration is already reported.
    if (command.area >= 0 && command.area != area) {
      errors.Add(where + name + " belongs to docs/commands/" + Areas()[command.area].key +
                 ".txt: its handler is registered at " + command.registeredIn);
      continue;
    }
    if (command.described) {
      errors.Add(where + name + " is described twice");
      continue;
    }
    command.described = true;
    // The entry goes into the latest group, that of the nearest "## " above it.
    groups.back().entries.push_back({static_cast<int>(it->second.first), description});
  }
  // Only groups with a heading must be non-empty; the leading unnamed group may hold nothing.
  for (const Group& group : groups)
    if (!group.heading.empty() && group.entries.empty())
      errors.Add(shown + ": the group \"" + group.heading + "\" has no commands");
  return groups;
}

// The items of a pattern, each the particle after its argument.
std::vector<std::string> PatternItems(const std::string& pattern) {
  // An empty pattern gives no items; otherwise it is split at commas, trimmed and stripped of one
  // leading "?": "?を,に" gives {"を", "に"}, and "," gives two empty items.
  std::vector<std::string> items;
  if (pattern.empty()) return items;
  size_t start = 0;
  while (true) {
    const size_t comma = pattern.find(',', start);
    std::string item = Trim(std::string_view(pattern).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!item.empty() && item[0] == '?') item.erase(0, 1);
    items.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// How a script writes the call: each argument as 「…」 followed by its
// particle, then the name; a command whose arguments take no particle is
// written with brackets, SIN(…).
std::string CallForm(const Name& name) {
  // bare needs at least one item, all empty: pattern "," for SIN gives "SIN(…, …)"; "を" for 表示
  // gives "「…」を表示"; an empty pattern gives the name alone.
  const std::vector<std::string> items = PatternItems(name.pattern);
  const bool bare = !items.empty() && std::all_of(items.begin(), items.end(), [](const std::string& i) { return i.empty(); });
  std::string form;
  if (bare) {
    form = name.utf8 + "(";
    for (size_t i = 0; i < items.size(); ++i) form += (i ? ", …" : "…");
    return form + ")";
  }
  // Particles come from the CP932 pattern, so each is converted to UTF-8 here.
  for (const std::string& item : items) form += "「…」" + pino::platform::Cp932ToUtf8(item);
  return form + name.utf8;
}

// Text for a table cell: "|" would end the cell, and "<" outside a code span
// would start an HTML tag.
std::string CellText(const std::string& text) {
  // A backtick toggles code, so "<" inside `…` is left alone, while "|" is escaped everywhere:
  // "a|b" becomes "a\|b".
  std::string out;
  bool code = false;
  for (char c : text) {
    if (c == '`') code = !code;
    if (c == '|') {
      out += "\\|";
    } else if (c == '<' && !code) {
      out += "&lt;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string MakeReference(const std::vector<Command>& commands, const std::vector<std::vector<Group>>& areaGroups) {
  // The heading counts every name, aliases included, across all commands.
  size_t names = 0;
  for (const Command& command : commands) names += command.names.size();
  std::ostringstream md;
  md << "<!-- Generated from the built-in word table and docs/commands/*.txt by src/tools/commands_doc.cpp;\n"
        "     edit those files, then: cmake --build build --target commands-doc-update -->\n"
        "# Command reference\n\n"
        "Every built-in command of the language: "
     << commands.size() << " commands under " << names
     << " names, grouped by area.\n\n"
        "**Written as** shows how a script calls the command: each 「…」 is an argument (a literal,\n"
        "a variable or an expression) followed by the particle that marks it, and the name comes\n"
        "last (`「こんにちは」と言う`, `Aを表示`, `3秒待つ`). Write the arguments in the order shown.\n"
        "When the first argument is left out, それ stands for it (`文字数` alone counts the\n"
        "characters of それ). Where a command has other names, each is listed with its own form.\n"
        "A command whose arguments take no particle is called with brackets: `SIN(1.5)`.\n\n"
        "A command that gives a value back puts it in それ; called with brackets where a value is\n"
        "expected (`A=ABS(-3)`), it gives that value directly. A command that gives nothing back\n"
        "leaves それ as it was.\n\n";
  for (size_t a = 0; a < Areas().size(); ++a) {
    if (areaGroups[a].empty()) continue;
    md << "- [" << Areas()[a].title << "](#";
    // The anchor is the title lower-cased, spaces turned to hyphens and commas dropped: "Text,
    // numbers, tables and dates" gives "text-numbers-tables-and-dates".
    std::string anchor;
    for (char c : std::string(Areas()[a].title)) {
      if (c == ' ') anchor += '-';
      else if (c != ',') anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    md << anchor << ")\n";
  }
  for (size_t a = 0; a < Areas().size(); ++a) {
    if (areaGroups[a].empty()) continue;
    md << "\n## " << Areas()[a].title << "\n";
    for (const Group& group : areaGroups[a]) {
      // An empty group writes nothing, not even its heading.
      if (group.entries.empty()) continue;
      // A group named as its area needs no heading of its own.
      if (!group.heading.empty() && group.heading != Areas()[a].title) md << "\n### " << group.heading << "\n";
      md << "\n| Command | Written as | What it does |\n| --- | --- | --- |\n";
      for (const Entry& entry : group.entries) {
        const Command& command = commands[static_cast<size_t>(entry.command)];
        std::string title, forms;
        // All names go in the first column; their call forms share one cell, separated by <br>.
        for (size_t k = 0; k < command.names.size(); ++k) {
          title += (k ? ", " : "") + command.names[k].utf8;
          forms += (k ? "<br>`" : "`") + CellText(CallForm(command.names[k])) + "`";
        }
        md << "| " << CellText(title) << " | " << forms << " | " << CellText(entry.text) << " |\n";
      }
    }
  }
  return md.str();
}

// Writing to path + ".new" and renaming means the target holds either the old text or the whole
// new one; the inner block closes the stream before the rename.
bool WriteReplacing(const fs::path& path, const std::string& text) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  const fs::path temp = path.string() + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  fs::rename(temp, path, ec);
  return !ec;
}

// Returning 2 keeps usage errors apart from the 1 given for description or comparison failures.
int Usage() {
  std::cerr << "usage: commands_doc --source DIR [--docs DIR] [--areas core,library,...] [--out FILE] [--check FILE]\n"
               "  Reads <area>.txt for each area (all areas by default) from the --docs folder\n"
               "  (DIR/docs/commands) and the handler registrations under DIR/src; --out writes the\n"
               "  reference, --check compares it with FILE. Exits 1 when a description is missing,\n"
               "  unknown, in the wrong area's file or given twice, or when FILE differs.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path source, docs, out, check;
  std::set<std::string> wanted;
  // Every option takes a value, so a last argument with nothing after it is a usage error.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--source") {
      source = value;
    } else if (arg == "--docs") {
      docs = value;
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--check") {
      check = value;
    } else if (arg == "--areas") {
      std::istringstream list(value);
      std::string key;
      while (std::getline(list, key, ',')) wanted.insert(key);
    } else {
      return Usage();
    }
  }
  if (source.empty()) return Usage();
  if (docs.empty()) docs = source / "docs" / "commands";
  // An unknown key in --areas stops the run with 2 before anything is read.
  for (const std::string& key : wanted)
    if (std::none_of(Areas().begin(), Areas().end(), [&](const Area& a) { return key == a.key; })) {
      std::cerr << "commands_doc: no area " << key << "\n";
      return 2;
    }

  Errors errors;
  std::vector<Command> commands = LoadCommands();
  // Areas must be known before descriptions are read: ReadDescriptions compares each command's
  // area with the file's.
  FindAreas(source, commands, errors);
  std::vector<std::vector<Group>> areaGroups(Areas().size());
  for (size_t a = 0; a < Areas().size(); ++a) {
    // An area left out keeps an empty group list, which turns off its missing-line check and
    // leaves it out of the reference.
    if (!wanted.empty() && !wanted.count(Areas()[a].key)) continue;
    areaGroups[a] = ReadDescriptions(docs / (std::string(Areas()[a].key) + ".txt"),
                                     static_cast<int>(a), commands, errors);
  }
  for (const Command& command : commands) {
    // Only areas whose file was read can report a missing line; a command without an area was
    // already reported.
    if (command.described || command.area < 0 || areaGroups[static_cast<size_t>(command.area)].empty()) continue;
    errors.Add("docs/commands/" + std::string(Areas()[command.area].key) + ".txt: no line for " +
               command.names.front().utf8 + " (its handler is registered at " + command.registeredIn + ")");
  }
  // Any error ends the run before output is written, so the reference file is never replaced from
  // inputs that fail.
  if (!errors.lines.empty()) {
    for (const std::string& line : errors.lines) std::cerr << "commands_doc: " << line << "\n";
    std::cerr << "commands_doc: every built-in command needs one line, \"<first name><TAB><what it does and "
                 "gives back>\", in the file of its area\n";
    return 1;
  }
  // Areas left out (--areas) give no reference to compare.
  const std::string reference = MakeReference(commands, areaGroups);
  if (!out.empty() && !WriteReplacing(out, reference)) {
    std::cerr << "commands_doc: cannot write " << out << "\n";
    return 1;
  }
  if (!check.empty()) {
    bool ok = false;
    const std::string committed = ReadFile(check, ok);
    // A committed file that cannot be read also counts as different.
    if (!ok || committed != reference) {
      const std::vector<std::string> want = SplitLines(reference), have = SplitLines(committed);
      // n counts the leading lines that match; if one text is a prefix of the other, the first
      // difference is the line just past the shorter one.
      size_t n = 0;
      while (n < want.size() && n < have.size() && want[n] == have[n]) ++n;
      std::cerr << "commands_doc: " << check.string() << " is not what the word table and docs/commands/*.txt give"
                << (ok ? " (first difference at line " + std::to_string(n + 1) + ")" : " (cannot read it)")
                << "; run: cmake --build build --target commands-doc-update\n";
      return 1;
    }
  }
  return 0;
}
