/*
 * Turns a settings object into a text stream and back, and keeps that stream in an INI section as
 * numbered hex lines. On save, WriteProps walks the property tables recursively to build
 * "Dotted.Name=value" lines after a signature line, and WriteStreamToIni writes a count key, the
 * line keys, and deletes lines left over from a longer earlier save. On load, ReadStreamFromIni
 * rebuilds the bytes and LoadSettings resolves every line into an action before applying any of
 * them, so a rejected stream leaves the object untouched. TStoreComponent joins the two paths for
 * its own properties.
 */
#include "editor/settings_stream.h"

#include <algorithm>
#include <map>
#include <set>

#include "editor/editor_types.h"
#include "editor/row_strings.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Each hex line carries 32 bytes as 64 digits; a 70-byte stream becomes lines of 64, 64 and 12
// digits.
constexpr size_t kBytesPerLine = 32;
// The trailing blank separates the signature from the class name, and LoadSettings compares the
// whole first line with this text plus ClassName, so a stream saved with a different signature is
// refused.
constexpr std::string_view kSignature = "PinotaruSettings/1 ";

// Joins a stored name and a key suffix, e.g. "Font" and "_d3" give "Font_d3".
std::string KeyName(std::string_view name, std::string_view suffix) {
  std::string k(name);
  k += suffix;
  return k;
}

// An absent or non-decimal count key reads as 0, so nothing is read for that name; a negative
// count also makes ReadStreamFromIni read no lines.
long long ReadCount(IIniStore& ini, std::string_view section, std::string_view name) {
  std::string text;
  if (!ini.Read(section, KeyName(name, "_c"), text)) return 0;
  long long n = 0;
  return ReadDecimalInt(text, n) ? n : 0;
}

// Both upper- and lower-case digits are accepted, though StreamToHexLines writes only upper case;
// -1 marks a non-hex character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// --- Hex lines ------------------------------------------------------------------

std::vector<std::string> StreamToHexLines(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::vector<std::string> lines;
  lines.reserve(bytes.size() / kBytesPerLine + 1);
  std::string line;
  line.reserve(kBytesPerLine * 2);
  // High nibble first, so byte 0x3A becomes "3A".
  for (unsigned char b : bytes) {
    line += kDigits[b >> 4];
    line += kDigits[b & 15];
    if (line.size() == kBytesPerLine * 2) {
      lines.push_back(line);
      line.clear();
    }
  }
  // The last, shorter line; an empty stream yields no lines at all.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string HexLinesToStream(const std::vector<std::string>& lines) {
  size_t size = 0;
  // Each line gives half its digit count rounded up, e.g. 5 digits give 3 bytes.
  for (const std::string& line : lines) size += (line.size() + 1) / 2;
  std::string out;
  out.reserve(size);
  for (const std::string& line : lines) {
    for (size_t i = 0; i < line.size(); i += 2) {
      // A pair that is not hexadecimal gives 0; an odd last digit stands alone.
      const int hi = HexValue(line[i]);
      // A lone last digit becomes a byte of its own value, so "A" gives 0x0A, not 0xA0.
      if (i + 1 >= line.size()) {
        out += static_cast<char>(hi < 0 ? 0 : hi);
        break;
      }
      const int lo = HexValue(line[i + 1]);
      out += static_cast<char>(hi < 0 || lo < 0 ? 0 : hi * 16 + lo);
    }
  }
  return out;
}

void WriteStreamToIni(std::string_view bytes, IIniStore& ini, std::string_view section, std::string_view name) {
  const std::vector<std::string> lines = StreamToHexLines(bytes);
  const long long n = static_cast<long long>(lines.size());
  // A count beyond the keys the section holds is no count we wrote: only as
  // many lines as could be there are removed, so a huge number costs no time.
  const long long old =
      std::min(ReadCount(ini, section, name), static_cast<long long>(ini.KeyCount(section)));
  // Only a shrinking save deletes keys: 5 old lines and 3 new delete _d4 and _d3, and _d0 to _d2
  // are overwritten below.
  if (old > n) {
    for (long long i = old - 1; i >= n; --i) ini.DeleteKey(section, KeyName(name, "_d" + std::to_string(i)));
    // An empty stream also drops the count key, so a later ReadCount gives 0 and ReadIni leaves
    // the object as it is.
    if (n == 0) ini.DeleteKey(section, KeyName(name, "_c"));
  }
  if (n > 0) {
    ini.Write(section, KeyName(name, "_c"), std::to_string(n));
    for (long long i = 0; i < n; ++i)
      ini.Write(section, KeyName(name, "_d" + std::to_string(i)), lines[static_cast<size_t>(i)]);
  }
}

std::string ReadStreamFromIni(IIniStore& ini, std::string_view section, std::string_view name) {
  const long long n = ReadCount(ini, section, name);
  // Each line is a key of the section: a count beyond them is damage, and
  // must not make us read keys that cannot be there.
  if (n > static_cast<long long>(ini.KeyCount(section))) throw EEditorError(UnreadableSettingsMessage(ini.FileName(), section));
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(std::max(n, 0LL)));
  // Lines are read in index order and concatenated by HexLinesToStream.
  for (long long i = 0; i < n; ++i) {
    std::string line;
    ini.Read(section, KeyName(name, "_d" + std::to_string(i)), line);
    lines.push_back(std::move(line));
  }
  return HexLinesToStream(lines);
}

// The message quotes the file name and puts the section in brackets, saying it cannot be read as
// editor settings.
std::string UnreadableSettingsMessage(std::string_view fileName, std::string_view section) {
  std::string m = "\"";
  m += fileName;
  m += "\"の[";
  m += section;
  m += "]は、エディタの設定として読めません。";
  return m;
}

// --- The settings stream ----------------------------------------------------------

namespace {

// A two-byte character is copied whole, so its second byte is never escaped even when it equals
// '%' or another escaped byte; "a%b" plus CR gives "a%25b%0D".
std::string Escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t len = EditorCharLen(s, i);
    if (len == 2) {
      out.append(s.substr(i, 2));
    } else {
      switch (s[i]) {
        case '%': out += "%25"; break;
        case '\0': out += "%00"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += s[i];
      }
    }
    i += len;
  }
  return out;
}

// The inverse of Escape: each '%' outside a two-byte character must be followed by two hex digits,
// so "%4" or "%G1" fails. Output is cleared first, even on failure.
bool Unescape(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    const size_t len = EditorCharLen(s, i);
    if (len == 2) {
      out.append(s.substr(i, 2));
    } else if (s[i] == '%') {
      if (i + 2 >= s.size()) return false;
      const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 3;
      continue;
    } else {
      out += s[i];
    }
    i += len;
  }
  return true;
}

// Writes one line per property in table order, with prefix giving the dotted path; an object
// property writes no line of its own, only its members' lines, e.g. "Font.Color=255".
void WriteProps(TPersistent& object, const TPropTable& table, const std::string& prefix, std::string& out) {
  auto line = [&out](const std::string& name, std::string_view value) {
    out += name;
    out += '=';
    out += value;
    out += "\r\n";
  };
  for (const TPropInfo& prop : table.Props) {
    const std::string name = prefix + prop.Name;
    switch (prop.Kind) {
      case TPropKind::Bool:
        line(name, prop.GetOrd(object) ? "True" : "False");
        break;
      case TPropKind::Int:
      case TPropKind::Color:
        line(name, std::to_string(prop.GetOrd(object)));
        break;
      case TPropKind::Enum: {
        const int64_t v = prop.GetOrd(object);
        line(name, v >= 0 && v < static_cast<int64_t>(prop.Names.size()) ? prop.Names[static_cast<size_t>(v)]
                                                                       : std::to_string(v));
        break;
      }
      // Only bits with a name are written; v = 5 with names a, b, c gives "[a,c]", and an empty
      // set gives "[]".
      case TPropKind::Set: {
        const int64_t v = prop.GetOrd(object);
        std::string text = "[";
        for (size_t bit = 0; bit < prop.Names.size(); ++bit) {
          if (!(v & (int64_t{1} << bit))) continue;
          if (text.size() > 1) text += ',';
          text += prop.Names[bit];
        }
        line(name, text + "]");
        break;
      }
      case TPropKind::String:
        line(name, Escape(prop.GetStr(object)));
        break;
      case TPropKind::Object:
        WriteProps(*prop.GetObject(object), prop.Table(), name + ".", out);
        break;
      // The Count line comes before the item lines, which ResolveLine requires, since an item line
      // with no count declared before it is rejected.
      case TPropKind::Collection: {
        const int n = prop.GetCount(object);
        line(name + ".Count", std::to_string(n));
        for (int i = 0; i < n; ++i)
          WriteProps(*prop.GetItem(object, i), prop.Table(), name + "." + std::to_string(i) + ".", out);
        break;
      }
      case TPropKind::StringList: {
        const std::vector<std::string> items = prop.GetList(object);
        line(name + ".Count", std::to_string(items.size()));
        for (size_t i = 0; i < items.size(); ++i) line(name + "." + std::to_string(i), Escape(items[i]));
        break;
      }
    }
  }
}

// One line of a stream, resolved against the property tables.
struct TSettingAction {
  // Ord and Str set a property, Count sizes a list or collection, ListItem fills one string of a
  // list.
  enum What { Ord, Str, Count, ListItem } what = Ord;
  // Steps from the root object to the holder of prop: -1 for an object property, the item index
  // for a collection.
  std::vector<std::pair<const TPropInfo*, int>> path;  // objects (-1) and collection items
  const TPropInfo* prop = nullptr;
  int64_t ord = 0;
  // The new size for Count, the item's position for ListItem.
  int index = 0;
  std::string str;
};

// No sign or blanks allowed, and at most 9 digits, so the value stays under 1,000,000,000 and fits
// an int.
bool ReadIndex(std::string_view s, int& out) {
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// Booleans must be exactly "True" or "False"; enumerations match by name only, so a number written
// for an out-of-range value is not accepted.
bool ReadOrdinal(const TPropInfo& prop, std::string_view text, int64_t& out) {
  switch (prop.Kind) {
    case TPropKind::Bool:
      if (text == "True") return out = 1, true;
      if (text == "False") return out = 0, true;
      return false;
    case TPropKind::Int:
    case TPropKind::Color: {
      long long v = 0;
      if (!ReadDecimalInt(text, v)) return false;
      out = v;
      return true;
    }
    case TPropKind::Enum:
      for (size_t i = 0; i < prop.Names.size(); ++i)
        if (prop.Names[i] == text) return out = static_cast<int64_t>(i), true;
      return false;
    case TPropKind::Set: {
      // "[]" reads as 0; an empty name, as in "[a,,b]" or a trailing comma in "[a,]", fails.
      if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
      text = text.substr(1, text.size() - 2);
      int64_t v = 0;
      while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        size_t bit = 0;
        while (bit < prop.Names.size() && prop.Names[bit] != name) ++bit;
        if (bit == prop.Names.size()) return false;
        v |= int64_t{1} << bit;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        if (text.empty()) return false;
      }
      out = v;
      return true;
    }
    default:
      return false;
  }
}

// Skip ignores a name the tables do not know; Bad rejects the whole stream.
enum class TLineResult { Ok, Skip, Bad };

// A list's declared size and the items the stream holds lines for.
struct TDeclaredList {
  int count = 0;
  // A set, so a repeated item line counts once toward the declared size.
  std::set<int> present;
};

// Resolves "A.B.3.C=value"; counts holds the list sizes declared so far,
// by the name up to the list.
TLineResult ResolveLine(const TPropTable& root, std::string_view line, std::map<std::string, TDeclaredList>& counts,
                        TSettingAction& action) {
  const size_t eq = line.find('=');
  // The first '=' splits the line, so a value may itself contain '='.
  if (eq == std::string_view::npos || eq == 0) return TLineResult::Bad;
  const std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
  std::vector<std::string_view> segs;
  for (size_t p = 0;;) {
    const size_t dot = name.find('.', p);
    segs.push_back(name.substr(p, dot == std::string_view::npos ? std::string_view::npos : dot - p));
    if (dot == std::string_view::npos) break;
    p = dot + 1;
  }
  const TPropTable* table = &root;
  // The dotted name up to the current list, item indices included, so "Items.0.Tags" and
  // "Items.1.Tags" are declared and counted apart.
  std::string key;
  for (size_t i = 0; i < segs.size();) {
    const TPropInfo* prop = table->Find(segs[i]);
    if (!prop) return TLineResult::Skip;
    if (!key.empty()) key += '.';
    key += segs[i];
    const bool last = i + 1 == segs.size();
    switch (prop->Kind) {
      case TPropKind::Object:
        if (last) return TLineResult::Skip;
        action.path.emplace_back(prop, -1);
        table = &prop->Table();
        ++i;
        continue;
      case TPropKind::Collection:
      case TPropKind::StringList: {
        if (last) return TLineResult::Skip;
        const std::string_view sub = segs[i + 1];
        if (sub == "Count") {
          if (i + 2 != segs.size()) return TLineResult::Skip;
          int n = 0;
          // A count above the property's MaxCount, or one that is not a plain number, makes the
          // stream unreadable rather than skipped.
          if (!ReadIndex(value, n) || n > prop->MaxCount) return TLineResult::Bad;
          // A repeated Count line starts that list over, forgetting the items already seen.
          counts[key] = TDeclaredList{n, {}};
          action.what = TSettingAction::Count;
          action.prop = prop;
          action.index = n;
          return TLineResult::Ok;
        }
        int index = 0;
        if (!ReadIndex(sub, index)) return TLineResult::Skip;
        const auto declared = counts.find(key);
        // An item needs its Count line earlier in the stream and an index below that count.
        if (declared == counts.end() || index >= declared->second.count) return TLineResult::Bad;
        declared->second.present.insert(index);
        if (prop->Kind == TPropKind::StringList) {
          if (i + 2 != segs.size()) return TLineResult::Skip;
          action.what = TSettingAction::ListItem;
          action.prop = prop;
          action.index = index;
          return Unescape(value, action.str) ? TLineResult::Ok : TLineResult::Bad;
        }
        // A collection item must name a member, e.g. "Items.0.Name"; "Items.0" alone is skipped.
        if (i + 2 == segs.size()) return TLineResult::Skip;
        action.path.emplace_back(prop, index);
        key += '.';
        key += sub;
        table = &prop->Table();
        i += 2;
        continue;
      }
      case TPropKind::String:
        if (!last) return TLineResult::Skip;
        action.what = TSettingAction::Str;
        action.prop = prop;
        return Unescape(value, action.str) ? TLineResult::Ok : TLineResult::Bad;
      default:
        if (!last) return TLineResult::Skip;
        action.what = TSettingAction::Ord;
        action.prop = prop;
        return ReadOrdinal(*prop, value, action.ord) ? TLineResult::Ok : TLineResult::Bad;
    }
  }
  return TLineResult::Skip;
}

}  // namespace

// The first line is the signature followed by the class name; the property lines follow it.
std::string SaveSettings(TPersistent& object) {
  std::string out(kSignature);
  out += object.ClassName();
  out += "\r\n";
  WriteProps(object, object.Properties(), "", out);
  return out;
}

bool LoadSettings(TPersistent& object, std::string_view stream) {
  // Split at CR LF; a bare CR or LF belongs to no line of ours.
  std::vector<std::string_view> lines;
  // The stream must end with CR LF; trailing bytes with no CR LF after them reject the whole
  // stream.
  for (size_t p = 0; p < stream.size();) {
    const size_t e = stream.find("\r\n", p);
    if (e == std::string_view::npos) return false;  // every line ends with CR LF
    lines.push_back(stream.substr(p, e - p));
    p = e + 2;
  }
  // An empty stream, or one for another class, is refused.
  if (lines.empty() || lines[0] != std::string(kSignature) + object.ClassName()) return false;

  // Resolve and check every line first, so a bad line changes nothing.
  const TPropTable& root = object.Properties();
  std::map<std::string, TDeclaredList> counts;
  std::vector<TSettingAction> actions;
  for (size_t i = 1; i < lines.size(); ++i) {
    // A bare CR or LF left inside a line makes the stream unreadable.
    if (lines[i].find_first_of("\r\n") != std::string_view::npos) return false;
    TSettingAction action;
    switch (ResolveLine(root, lines[i], counts, action)) {
      case TLineResult::Bad: return false;
      case TLineResult::Skip: break;
      case TLineResult::Ok: actions.push_back(std::move(action)); break;
    }
  }
  // A list is as long as the items the stream holds: a count beyond them is
  // a damaged stream, not a size to make room for.
  for (const auto& [name, list] : counts)
    if (list.present.size() < static_cast<size_t>(list.count)) return false;

  // String lists arrive one item per line but are set as a whole, so items are gathered here and
  // written after all other actions.
  struct PendingList {
    TPersistent* holder;
    const TPropInfo* prop;
    std::vector<std::string> items;
  };
  std::vector<PendingList> lists;
  // Finds or adds the entry for one list of one holder; the returned reference is used at once,
  // before any later push_back.
  auto pending = [&lists](TPersistent* holder, const TPropInfo* prop) -> PendingList& {
    for (PendingList& l : lists)
      if (l.holder == holder && l.prop == prop) return l;
    lists.push_back({holder, prop, {}});
    return lists.back();
  };
  for (const TSettingAction& a : actions) {
    TPersistent* holder = &object;
    // Collection items exist here because their Count action comes earlier and has already resized
    // the collection.
    for (const auto& [prop, index] : a.path)
      holder = prop->Kind == TPropKind::Object ? prop->GetObject(*holder) : prop->GetItem(*holder, index);
    switch (a.what) {
      case TSettingAction::Ord: a.prop->SetOrd(*holder, a.ord); break;
      case TSettingAction::Str: a.prop->SetStr(*holder, a.str); break;
      case TSettingAction::Count:
        if (a.prop->Kind == TPropKind::Collection)
          a.prop->SetCount(*holder, a.index);
        else
          pending(holder, a.prop).items.assign(static_cast<size_t>(a.index), std::string());
        break;
      case TSettingAction::ListItem: pending(holder, a.prop).items[static_cast<size_t>(a.index)] = a.str; break;
    }
  }
  // Each list is replaced once, with every item its lines supplied.
  for (const PendingList& l : lists) l.prop->SetList(*l.holder, l.items);
  return true;
}

// --- Stored components ---------------------------------------------------------

void TStoreComponent::WriteIni(IIniStore& ini, std::string_view section, std::string_view name) {
  WriteStreamToIni(SaveSettings(*this), ini, section, name);
}

// ReadStreamFromIni may already throw for a count beyond the section's keys; an empty stream means
// nothing stored.
void TStoreComponent::ReadIni(IIniStore& ini, std::string_view section, std::string_view name) {
  const std::string stream = ReadStreamFromIni(ini, section, name);
  if (stream.empty()) return;
  if (!LoadSettings(*this, stream)) throw EEditorError(UnreadableSettingsMessage(ini.FileName(), section));
}

// One string list, stored as "FileExtList.Count=n" followed by "FileExtList.0" and on.
const TPropTable& TFileExtComponent::StaticProperties() {
  static const TPropTable table{{
      StringListProp<TFileExtComponent>(
          "FileExtList", [](const TFileExtComponent& o) -> const std::vector<std::string>& { return o.FileExtList(); },
          [](TFileExtComponent& o, const std::vector<std::string>& v) { o.SetFileExtList(v); }),
  }};
  return table;
}

}  // namespace pino
