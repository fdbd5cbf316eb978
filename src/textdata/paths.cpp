/*
 * Turns Windows-style script paths into "/"-separated form and splits them into folder, name and
 * extension. Each scan steps by whole characters through CharLen, so a double-byte character whose
 * trail byte equals "\", "/", "*", "?", ":" or "." is never taken for one. Mask matching hands a
 * per-character adapter to GreedyWildScan. Before converting a path to UTF-8, OsPath runs a
 * process-wide hook that is shared through an atomic pointer. FileExists, and any other caller
 * that opens a file by name, goes through OsPath.
 */
#include "textdata/paths.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/text.h"
#include "textdata/wildcard.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Length of a leading drive form "X:\" or "X:/" (3), else 0.
size_t DrivePrefix(std::string_view path) {
  // "C:\a" gives 3; "C:a" gives 0 because no separator follows the colon.
  return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]) ? 3 : 0;
}

// The index after the last separator of the (already "/"-separated) path.
size_t NameStart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string SlashPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  // The three drive bytes become one "/": "C:\x\y" gives "/x/y".
  size_t i = DrivePrefix(path);
  if (i > 0) out += '/';
  while (i < path.size()) {
    const size_t len = CharLen(path, i);
    // Only a "\" that is a character of its own is rewritten; a trail byte 0x5C is copied as part
    // of its character.
    if (len == 1 && path[i] == '\\') out += '/';
    else out.append(path, i, len);
    i += len;
  }
  return out;
}

bool IsAbsolutePath(std::string_view path) {
  return (!path.empty() && IsSeparator(path[0])) || DrivePrefix(path) > 0;
}

std::string WithTrailingSlash(std::string_view folder) {
  std::string out = SlashPath(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

std::string FolderPart(std::string_view path) {
  const std::string slashed = SlashPath(path);
  return slashed.substr(0, NameStart(slashed));
}

std::string FileNamePart(std::string_view path) {
  const std::string slashed = SlashPath(path);
  return slashed.substr(NameStart(slashed));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  // An empty folder gives the name alone, not "/name".
  if (folder.empty()) return SlashPath(name);
  std::string out = WithTrailingSlash(folder);
  std::string tail = SlashPath(name);
  size_t skip = 0;
  while (skip < tail.size() && tail[skip] == '/') ++skip;
  out.append(tail, skip, std::string::npos);
  return out;
}

std::string ScriptName(std::string_view osName) {
  bool ascii = true;
  for (char c : osName) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // A name that is all ASCII is returned as it stands, without conversion.
  if (ascii) return std::string(osName);
  // The converter writes "?" for what CP932 cannot hold; convert the runs
  // between real question marks so those stay apart.
  std::string out;
  size_t start = 0;
  // Each run between question marks from the OS is converted on its own, so any "?" inside a
  // converted run comes from the converter. For "x?y", "x" and "y" are converted separately and
  // the real "?" is written between them.
  while (true) {
    const size_t q = osName.find('?', start);
    const std::string_view run = osName.substr(start, q == std::string_view::npos ? std::string_view::npos : q - start);
    for (char c : platform::Utf8ToCp932(run)) {
      if (c == '?') out += "\x81\xAC";  // 〓
      else out += c;
    }
    if (q == std::string_view::npos) break;
    out += '?';
    start = q + 1;
  }
  return out;
}

bool HasTrailingSeparator(std::string_view path) {
  size_t i = 0, last = std::string_view::npos;
  while (i < path.size()) {
    last = i;
    i += CharLen(path, i);
  }
  // `last` is the start of the final character, so a path ending in a two-byte character gives
  // last + 1 < size and the result is false.
  return last != std::string_view::npos && last + 1 == path.size() && IsSeparator(path[last]);
}

bool HasPathWildcard(std::string_view path) {
  for (size_t i = 0; i < path.size(); i += CharLen(path, i)) {
    if (path[i] == '*' || path[i] == '?') return true;
  }
  return false;
}

namespace {

// Start of the file-name part of a path written with either separator.
size_t NameStartAny(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); i += CharLen(path, i)) {
    // A ":" also ends the folder part, so in "C:a.txt" the name starts after the colon.
    if (CharLen(path, i) == 1 && (IsSeparator(path[i]) || path[i] == ':')) start = i + 1;
  }
  return start;
}

// Position of the last "." of the file-name part, or npos.
size_t ExtStart(std::string_view path) {
  size_t dot = std::string_view::npos;
  // The dot is searched only from the name's start, so "a.b/c" has no extension.
  for (size_t i = NameStartAny(path); i < path.size(); i += CharLen(path, i)) {
    if (path[i] == '.') dot = i;
  }
  return dot;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The mask matches the whole name: "*" any run, "?" one character, ASCII
// letters without case, through the scan the wildcard patterns use.
bool MaskMatch(std::string_view name, std::string_view mask) {
  // Adapter for GreedyWildScan, which addresses the mask by character index j and the name by byte
  // offset n. Step gives the name offset after mask character j, or npos when it does not match.
  struct Scan {
    std::string_view name, mask;
    std::vector<size_t> at;  // byte offset of each mask character
    size_t Elements() const { return at.size(); }
    bool IsStar(size_t j, size_t) const { return mask[at[j]] == '*'; }
    size_t Step(size_t j, size_t n) const {
      if (n >= name.size()) return std::string_view::npos;
      const size_t nl = CharLen(name, n);
      const size_t m = at[j];
      if (mask[m] == '?') return n + nl;
      const size_t ml = CharLen(mask, m);
      // Only "?" matches across widths; otherwise a single-byte mask character never matches a
      // double-byte name character.
      if (nl != ml) return std::string_view::npos;
      const bool same = ml == 1 ? AsciiUpper(name[n]) == AsciiUpper(mask[m]) : name.compare(n, 2, mask.substr(m, 2)) == 0;
      return same ? n + nl : std::string_view::npos;
    }
    size_t Advance(size_t n) const { return n + CharLen(name, n); }
    void Mark() {}
    void Rewind() {}
  } scan{name, mask, {}};
  for (size_t m = 0; m < mask.size(); m += CharLen(mask, m)) scan.at.push_back(m);
  return GreedyWildScan(scan, name.size(), true) != std::string_view::npos;
}

}  // namespace

std::string FileExtPart(std::string_view path) {
  const size_t dot = ExtStart(path);
  // The dot is included: "a.tar.gz" gives ".gz".
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  const size_t dot = ExtStart(path);
  // With no dot, ext is appended: "readme" with ".txt" gives "readme.txt".
  std::string out(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
  out += ext;
  return out;
}

bool NameLessNoCase(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
  const size_t n = std::min(a.size(), b.size());
  bool trail = false;
  for (size_t i = 0; i < n; ++i) {
    // A trail byte is not folded, so two double-byte characters differing only by a letter-range
    // trail byte stay different.
    const unsigned char x = trail ? static_cast<unsigned char>(a[i]) : lower(static_cast<unsigned char>(a[i]));
    const unsigned char y = trail ? static_cast<unsigned char>(b[i]) : lower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
    trail = !trail && IsLeadByte(static_cast<unsigned char>(a[i]));
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names that fold equal and have the same length fall back to raw bytes: "ABC" sorts before
  // "abc" because 0x41 < 0x61.
  return a < b;
}

bool MatchFileMask(std::string_view name, std::string_view mask) {
  if (MaskMatch(name, mask)) return true;
  const bool nameHasDot = name.find('.') != std::string_view::npos;
  // "a.*" fails against "a" in the first try, and "a" has no dot, so the mask is retried as "a"
  // and matches.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && !nameHasDot) {
    return MaskMatch(name, mask.substr(0, mask.size() - 2));
  }
  // "abc." is retried as "abc" only for dotless names; a name with a dot can match only through
  // the literal trailing dot.
  if (!mask.empty() && mask.back() == '.' && !nameHasDot) {
    return MaskMatch(name, mask.substr(0, mask.size() - 1));
  }
  return false;
}

namespace {
// Relaxed order makes only the pointer's own load and store race-free; it orders nothing the hook
// itself touches.
std::atomic<void (*)()> beforeOsPath{nullptr};
}  // namespace

void SetBeforeOsPathHook(void (*hook)()) { beforeOsPath.store(hook, std::memory_order_relaxed); }

std::string OsPath(std::string_view path) {
  if (auto hook = beforeOsPath.load(std::memory_order_relaxed)) hook();
  return platform::Cp932ToUtf8(SlashPath(path));
}

bool FileExists(std::string_view path) {
  // An empty path returns false before OsPath, so the hook does not run.
  if (path.empty()) return false;
  std::error_code ec;
  // The error_code overload reports a missing or unreadable path through ec instead of throwing,
  // which gives false.
  const std::filesystem::file_status status = std::filesystem::status(OsPath(path), ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace pino
