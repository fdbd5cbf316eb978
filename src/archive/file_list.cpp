/*
 * Expands pack patterns into a sorted list of regular files, each path once, by walking folders
 * with opendir, readdir and stat, and supplies the date and path helpers that walk uses.
 * BuildArchiveFileList checks the base folder and then runs one FileListBuilder over the jx
 * patterns to collect exclusions. A second builder runs over the caller's patterns; it skips those
 * exclusions and the kept-out file and reports each new path to progress. Each builder gathers
 * paths in a case-insensitive set, so sorting and duplicate removal happen on insertion. After the
 * walk, the recursion, date and p options are overwritten with fixed values.
 */
#include "archive/file_list.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <set>

#include "archive/cmd_opt.h"
#include "platform/text.h"
#include "textdata/date_value.h"
#include "textdata/paths.h"

namespace pino {

namespace filelist {

namespace {

// The byte position of every character of a text.
template <class Fn>
void ForEachChar(std::string_view text, Fn fn) {
  // Steps by CharLen rather than by byte, so each call gets the start and byte length of one whole
  // character.
  size_t i = 0;
  while (i < text.size()) {
    const size_t len = CharLen(text, i);
    fn(i, len);
    i += len;
  }
}

// Reads the bytes in text[pos, pos+count) as a decimal number, for example Digits("240315", 2, 2)
// is 3. Any non-digit, including a sign or a blank, throws EFilterDateError quoting the part. A
// part cut short by the end of the text is read as far as it goes, and an empty part gives 0.
int Digits(std::string_view text, size_t pos, size_t count) {
  const std::string_view part = text.substr(pos, count);
  int value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') throw EFilterDateError("'" + std::string(part) + "' は有効な整数値ではありません");
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// The length picks the layout. With 6 or 12 characters, a two-digit year comes first and
// ExpandTwoDigitYear widens it against currentYear. With 8 or 14 characters, the year has four
// digits. For example, "20240315" with time "235959" gives 15 March 2024 23:59:59, and "l240315"
// has its "l" dropped and reads as year 24 widened, month 03, day 15.
TDateTime ParseFilterDate(std::string_view date, std::string_view time, int currentYear) {
  // A lone "l" is kept, so its length of 1 falls through to the 0 result.
  if (date.size() > 1 && date[0] == 'l') date.remove_prefix(1);
  int year, month, day;
  if (date.size() == 6 || date.size() == 12) {
    year = ExpandTwoDigitYear(Digits(date, 0, 2), currentYear);
    month = Digits(date, 2, 2);
    day = Digits(date, 4, 2);
  } else if (date.size() == 8 || date.size() == 14) {
    year = Digits(date, 0, 4);
    month = Digits(date, 4, 2);
    day = Digits(date, 6, 2);
  } else {
    return 0;
  }
  // The 12- and 14-character forms carry their own hhmmss tail, which replaces the time argument.
  if (date.size() == 12 || date.size() == 14) time = date.substr(date.size() - 6);
  const int hour = Digits(time, 0, 2), minute = Digits(time, 2, 2), second = Digits(time, 4, 2);
  TDateTime d = 0, t = 0;
  if (!TryEncodeDate(year, month, day, d)) {
    throw EFilterDateError("'" + std::string(date) + "' は有効な日付ではありません");
  }
  // The length check rejects a time text that is longer than six characters, even when its first
  // six are digits.
  if (time.size() != 6 || !TryEncodeTime(hour, minute, second, t)) {
    throw EFilterDateError("'" + std::string(time) + "' は有効な時刻ではありません");
  }
  return d + t;
}

bool HasWildcards(std::string_view text) { return text.find_first_of("?*") != std::string_view::npos; }

// A separator counts only when it is a one-byte character, so a second byte of a two-byte
// character that happens to equal "\" does not split the path.
std::string ExtractMaskPart(std::string_view path) {
  size_t start = 0;
  ForEachChar(path, [&](size_t i, size_t len) {
    if (len == 1 && (path[i] == '\\' || path[i] == '/' || path[i] == ':')) start = i + 1;
  });
  return std::string(path.substr(start));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (!EndsWithPathSeparator(folder)) out += '\\';
  out.append(name);
  return out;
}

// localtime_r splits the seconds into local calendar fields, and the date and the time of day are
// encoded separately and then added. A time that localtime_r cannot convert gives 0, the same
// value used for "no date".
TDateTime UnixTimeToLocalDateTime(long long seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  TDateTime d = 0, tod = 0;
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, d);
  // A leap second reads as the last second of its minute.
  TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), tod);
  return d + tod;
}

// A FILETIME counts 100-nanosecond ticks from 1601. Dividing by 10,000,000 gives seconds, and
// subtracting the 1601–1970 gap gives Unix seconds, with the sub-second ticks dropped.
TDateTime FileTimeToLocalDateTime(uint64_t fileTime) {
  if (fileTime == 0) return 0;
  constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
  const long long seconds = static_cast<long long>(fileTime / 10000000) - kSecondsFrom1601To1970;
  return UnixTimeToLocalDateTime(seconds);
}

}  // namespace filelist

namespace {

// Listing order: ASCII letters without case, then bytes.
struct LessNoCase {
  bool operator()(const std::string& a, const std::string& b) const { return NameLessNoCase(a, b); }
};

using PathSet = std::set<std::string, LessNoCase>;

// The path segments of a "/"-separated path, "." dropped and ".." folded.
std::vector<std::string> Segments(const std::string& slashed) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= slashed.size()) {
    size_t end = slashed.find('/', start);
    if (end == std::string::npos) end = slashed.size();
    std::string seg = slashed.substr(start, end - start);
    if (seg == "..") {
      if (!out.empty()) out.pop_back();
    } else if (!seg.empty() && seg != ".") {
      out.push_back(std::move(seg));
    }
    start = end + 1;
  }
  return out;
}

// getcwd with a null buffer allocates its result, which the unique_ptr frees; if getcwd fails, "/"
// is used.
std::string CurrentFolder() {
  std::unique_ptr<char, decltype(&free)> cwd(::getcwd(nullptr, 0), &free);
  return cwd ? ScriptName(cwd.get()) : std::string("/");
}

// An absolute path made relative to the base folder, "\"-separated, with
// ".." for each base folder it climbs out of.
std::string RelativeTo(const std::string& base, const std::string& path) {
  std::string absBase = SlashPath(base);
  // A relative base is first made absolute from the current folder, so that both segment lists
  // start at the root.
  if (!IsAbsolutePath(base)) absBase = WithTrailingSlash(CurrentFolder()) + absBase;
  const std::vector<std::string> b = Segments(absBase), d = Segments(SlashPath(path));
  size_t common = 0;
  while (common < b.size() && common < d.size() && b[common] == d[common]) ++common;
  std::string out;
  for (size_t i = common; i < b.size(); ++i) out += "..\\";
  for (size_t i = common; i < d.size(); ++i) {
    if (i > common) out += '\\';
    out += d[i];
  }
  return out;
}

// The folder part of a pattern without its trailing separator (a root
// stays a root).
std::string PatternFolder(std::string_view pattern) {
  // The folder is whatever precedes the mask. "docs\*.txt" gives "docs", "\*.txt" keeps "\",
  // "C:\*.txt" keeps "C:\", and "*.txt" gives "".
  const std::string mask = filelist::ExtractMaskPart(pattern);
  std::string folder(pattern.substr(0, pattern.size() - mask.size()));
  if (EndsWithPathSeparator(folder)) {
    const std::string trimmed = folder.substr(0, folder.size() - 1);
    const bool root = trimmed.empty() || (trimmed.size() == 2 && trimmed[1] == ':');
    if (!root) folder = trimmed;
  }
  return folder;
}

// One walk configuration: the constructor fixes the kept-out file and the date bounds once, and
// each Build clears the previous result before filling it.
class FileListBuilder {
 public:
  FileListBuilder(const TArchiverOptions& options, std::string baseFolder, bool& cancel,
                  const TProgressCallback* progress, int currentYear, const std::string& keptOut = std::string())
      : options_(options), base_(std::move(baseFolder)), cancel_(cancel), progress_(progress) {
    struct stat st {};
    // The kept-out file is identified by device and inode, so any path reaching the same file is
    // skipped. If stat fails, nothing is kept out.
    if (!keptOut.empty() && ::stat(OsPath(keptOut).c_str(), &st) == 0) {
      keptOut_ = true;
      keptDev_ = st.st_dev;
      keptIno_ = st.st_ino;
    }
    // A date without a time covers its days from 00:00:00 through 23:59:59, so both end days are
    // included.
    from_ = filelist::ParseFilterDate(options.jo, "000000", currentYear);
    to_ = filelist::ParseFilterDate(options.job, "235959", currentYear);
  }

  PathSet Build(const std::vector<std::string>& patterns, const PathSet* exclusions, bool allWhenEmpty) {
    result_.clear();
    exclusions_ = exclusions;
    if (patterns.empty()) {
      // With no patterns, the whole base folder is scanned with "*.*".
      if (allWhenEmpty) ScanFolder("", "*.*");
    } else {
      for (const std::string& pattern : patterns) {
        if (cancel_) break;
        // With r at 2 or more, a pattern naming a folder takes everything in it instead of being
        // read as folder plus mask.
        if (options_.r >= 2 && IsDirectory(pattern)) ScanFolder(pattern, "*.*");
        else ScanFolder(PatternFolder(pattern), filelist::ExtractMaskPart(pattern));
      }
    }
    return std::move(result_);
  }

 private:
  struct Entry {
    std::string name;    // CP932
    std::string osName;  // as the OS gave it
  };

  // The OS path of a script path: relative ones lie in the base folder.
  std::string OsOf(const std::string& path) const {
    // An empty path means the base folder itself, or "." when there is no base.
    if (path.empty()) return base_.empty() ? std::string(".") : OsPath(base_);
    if (IsAbsolutePath(path) || base_.empty()) return OsPath(path);
    return OsPath(pino::JoinPath(base_, path));
  }

  bool IsDirectory(const std::string& path) const {
    struct stat st {};
    return !path.empty() && ::stat(OsOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  // A bound of 0 leaves that side of the range open.
  bool InDateRange(TDateTime t) const { return (from_ == 0 || t >= from_) && (to_ == 0 || t <= to_); }

  std::string MakeEntryName(const std::string& folder, const std::string& name) const {
    std::string path = filelist::JoinPath(folder, name);
    // Only absolute paths are rewritten, because relative ones already lie in the base folder.
    if (options_.jf == -2 && !base_.empty() && IsAbsolutePath(path)) path = RelativeTo(base_, path);
    return path;
  }

  void AddListEntry(const std::string& path) {
    if (exclusions_ && exclusions_->count(path)) return;
    // A path already in the set is not reported again. The handler may set cancel_, which the
    // scans check before each entry.
    if (!result_.insert(path).second || !progress_ || !*progress_) return;
    arclib::PutText(info_.at(arclib::TExtractingInfo::kSourceName), arclib::TExtractingInfo::kSourceNameSize, path);
    (*progress_)(kFileListAddedState, &info_, cancel_);
  }

  // Entries are sorted by their converted name, so each folder is visited in list order. A folder
  // that cannot be opened gives no entries.
  static std::vector<Entry> ReadFolder(const std::string& os) {
    std::vector<Entry> out;
    DIR* dir = ::opendir(os.c_str());
    if (!dir) return out;
    while (const dirent* d = ::readdir(dir)) {
      const std::string n = d->d_name;
      if (n == "." || n == "..") continue;
      out.push_back(Entry{ScriptName(n), n});
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return LessNoCase()(a.name, b.name); });
    return out;
  }

  // Files in this folder come first, then each subfolder in turn with the same mask.
  void ScanFolder(const std::string& folder, const std::string& mask) {
    std::string os = OsOf(folder);
    // The folder gets a trailing "/" so that entry names can be appended directly.
    if (os.back() != '/') os += '/';
    const std::vector<Entry> entries = ReadFolder(os);
    for (const Entry& e : entries) {
      if (cancel_) return;
      if (options_.a < 1 && e.name[0] == '.') continue;
      if (!MatchFileMask(e.name, mask)) continue;
      struct stat st {};
      // stat follows links, so a link to a regular file is taken as a file.
      if (::stat((os + e.osName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (keptOut_ && st.st_dev == keptDev_ && st.st_ino == keptIno_) continue;
      if (!InDateRange(filelist::UnixTimeToLocalDateTime(st.st_mtim.tv_sec))) continue;
      AddListEntry(MakeEntryName(folder, e.name));
    }
    // Without r there is no recursion. With p above 0, a plain name without wildcards is looked up
    // only in its own folder.
    if (options_.r < 1 || (options_.p > 0 && !filelist::HasWildcards(mask))) return;
    for (const Entry& e : entries) {
      if (cancel_) return;
      struct stat st {};
      // lstat does not follow links, so a link to a folder is neither descended into nor able to
      // loop the walk.
      if (::lstat((os + e.osName).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      ScanFolder(MakeEntryName(folder, e.name), mask);
    }
  }

  const TArchiverOptions& options_;
  std::string base_;
  bool& cancel_;
  const TProgressCallback* progress_;
  // 0 in either bound means no limit on that side.
  TDateTime from_ = 0, to_ = 0;
  const PathSet* exclusions_ = nullptr;
  bool keptOut_ = false;
  dev_t keptDev_ = 0;
  ino_t keptIno_ = 0;
  PathSet result_;
  // One record is reused for every report, and only the source name is rewritten each time.
  arclib::TExtractingInfo info_{};
};

}  // namespace

std::vector<std::string> BuildArchiveFileList(TArchiverOptions& options, const std::string& baseFolder,
                                              const TFileNameArgs& files, bool& cancel,
                                              const TProgressCallback& progress, int currentYear,
                                              const std::string& keptOut) {
  if (!baseFolder.empty()) {
    struct stat st {};
    // A base folder that is given but is not an existing folder stops the build before any scan.
    if (::stat(OsPath(baseFolder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      throw EArchiver("ファイル\"" + baseFolder + "\"の、読み込みか書き込みに、失敗しました。");
    }
  }
  if (currentYear == 0) currentYear = CurrentLocalYear();
  const std::vector<std::string> patterns = TCmdOpt::ToStringList(files, true);
  PathSet exclusions;
  if (!options.jx.empty()) {
    // The exclusion walk has no progress and no kept-out file. Its paths must match the main
    // walk's spelling, up to ASCII case, to exclude anything.
    FileListBuilder excluded(options, baseFolder, cancel, nullptr, currentYear);
    exclusions = excluded.Build(options.jx, nullptr, false);
  }
  FileListBuilder builder(options, baseFolder, cancel, &progress, currentYear, keptOut);
  const PathSet found = builder.Build(patterns, &exclusions, true);
  // The library receives the finished list, so it is told not to recurse, not to filter by date,
  // and p is set to 1.
  options.r = -1;
  options.jo = kNulText;
  options.job = kNulText;
  options.p = 1;
  return std::vector<std::string>(found.begin(), found.end());
}

// For example, "a/../b/" with current folder "/home/u" gives "/home/u/b/". A path that folds to
// nothing gives "/".
std::string filelist::FullPathName(std::string_view path) {
  std::string slashed = SlashPath(path);
  if (!IsAbsolutePath(path)) slashed = WithTrailingSlash(CurrentFolder()) + slashed;
  std::string out;
  for (const std::string& segment : Segments(slashed)) out += "/" + segment;
  if (out.empty()) out = "/";
  else if (HasTrailingSeparator(path)) out += '/';
  return out;
}

}  // namespace pino
