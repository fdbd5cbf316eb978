/*
 * Implements the file commands on a POSIX file system: pattern listing, copy, move, deletion to
 * the trash, tree deletion, wiping, symbolic-link shortcuts, and drive and folder queries. Script
 * paths are turned into OS paths with OsPath before any system call, and names read from folders
 * come back through ScriptName. ReadFolder feeds TGlob, VisitAll and ExpandSources. ExpandSources
 * in turn feeds ForEachTransfer, which runs CopyEntry or MoveEntry for each source, and
 * ShellDeleteFiles, which sends each source to MoveToTrash.
 */
#include "system/shell_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/services.h"
#include "platform/text.h"
#include "system/security.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

namespace fs = std::filesystem;

// Every listing below sorts with this case-insensitive order, so results don't follow readdir
// order.
bool LessNoCase(const std::string& a, const std::string& b) { return NameLessNoCase(a, b); }

void SortNames(std::vector<std::string>& names) { std::sort(names.begin(), names.end(), LessNoCase); }

// One directory entry as the scans see it.
struct Entry {
  std::string name;  // CP932
  bool folder = false;
  bool link = false;
};

// Every entry of a folder but "." and "..". An unreadable folder has none.
std::vector<Entry> ReadFolder(const std::string& folder) {
  std::vector<Entry> out;
  const std::string os = folder.empty() ? std::string(".") : OsPath(folder);
  DIR* dir = ::opendir(os.c_str());
  if (!dir) return out;
  while (const dirent* d = ::readdir(dir)) {
    const char* n = d->d_name;
    // Skips exactly "." and ".."; other dot names such as ".git" are kept here and filtered by the
    // callers that need to.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    Entry e;
    e.name = ScriptName(n);
    unsigned char type = d->d_type;
    // d_type may be unknown, or may describe a link rather than its target, so lstat decides. A
    // link counts as a folder only when stat shows its target is a folder.
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat st {};
      // Adds a separator only when os lacks one, so "/" and "x" give "/x".
      const std::string full = (os.back() == '/' ? os : os + "/") + n;
      if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        e.link = true;
        if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) e.folder = true;
      } else if (S_ISDIR(st.st_mode)) {
        e.folder = true;
      }
    } else {
      e.folder = type == DT_DIR;
    }
    out.push_back(std::move(e));
  }
  ::closedir(dir);
  return out;
}

// Splits a pattern into its folder (ending with "/", or "") and mask.
void SplitPattern(std::string_view pattern, std::string& folder, std::string& mask) {
  folder = FolderPart(pattern);
  mask = FileNamePart(pattern);
  // An empty name part matches everything: "dir/" gives folder "dir/" and mask "*".
  if (mask.empty()) mask = "*";
}

// A folder's own matches of the wanted kind come first, in name order, before any subfolder is
// visited, and each line is root + name + CRLF. Dot-named folders are never listed or entered, and
// linked folders are not entered, so a link back to a parent can't make the walk recurse without
// end.
void VisitAll(const std::string& root, const std::string& mask, bool wantFolders, std::string& out) {
  std::vector<Entry> entries = ReadFolder(root);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return LessNoCase(a.name, b.name); });
  for (const Entry& e : entries) {
    if (e.folder != wantFolders) continue;
    if (wantFolders && e.name[0] == '.') continue;
    if (!MatchFileMask(e.name, mask)) continue;
    out += root;
    out += e.name;
    out += "\r\n";
  }
  for (const Entry& e : entries) {
    if (!e.folder || e.link || e.name[0] == '.') continue;
    VisitAll(root + e.name + "/", mask, wantFolders, out);
  }
}

bool IsSecurityIniName(const std::string& name) { return NamesSecurityIni(name); }

std::string AsOs(std::string_view path) { return OsPath(path); }

bool CopyEntry(const std::string& src, const std::string& dst) {
  std::error_code ec;
  const fs::path s(AsOs(src)), d(AsOs(dst));
  // Copying an entry onto itself is refused. The error equivalent reports when the destination is
  // missing is cleared, since a missing destination is normal.
  if (fs::equivalent(s, d, ec)) return false;
  ec.clear();
  // symlink_status keeps a link to a folder out of this branch; such a link is copied as a link
  // below.
  if (fs::is_directory(fs::symlink_status(s, ec))) {
    fs::create_directories(d, ec);
    if (ec) return false;
    // copy_symlinks copies links inside the tree as links rather than copying their targets.
    fs::copy(s, d, fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
             ec);
    return !ec;
  }
  if (fs::is_symlink(fs::symlink_status(s, ec))) {
    // An existing destination is removed first, because copy_symlink fails when the name is taken.
    fs::remove(d, ec);
    ec.clear();
    fs::copy_symlink(s, d, ec);
    return !ec;
  }
  fs::copy_file(s, d, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

bool MoveEntry(const std::string& src, const std::string& dst) {
  std::error_code ec;
  const fs::path s(AsOs(src)), d(AsOs(dst));
  fs::rename(s, d, ec);
  if (!ec) return true;
  // Only a move across file systems falls back to copying then removing; the source is removed
  // only after the copy succeeded.
  if (ec != std::errc::cross_device_link) return false;
  if (!CopyEntry(src, dst)) return false;
  ec.clear();
  fs::remove_all(s, ec);
  return !ec;
}

// Runs op for every source and its destination (see ShellCopyFiles).
template <class Op>
bool ForEachTransfer(std::string_view from, std::string_view to, Op op) {
  const std::string fromText = TrimAll(from), toText = TrimAll(to);
  if (fromText.empty() || toText.empty()) return false;
  const std::vector<std::string> sources = ExpandSources(fromText);
  if (sources.empty()) return false;
  const std::string dest = SlashPath(toText);
  std::error_code ec;
  const bool destIsFolder = HasPathWildcard(FileNamePart(fromText)) || HasTrailingSeparator(toText) ||
                            fs::is_directory(fs::path(AsOs(dest)), ec);
  bool ok = true;
  if (destIsFolder) {
    fs::create_directories(fs::path(AsOs(dest)), ec);
    for (const std::string& src : sources) {
      std::string name = FileNamePart(src);
      // A source ending in "/" has an empty name part, so the name is taken from the path without
      // its last character.
      if (name.empty()) name = FileNamePart(src.substr(0, src.size() - 1));
      // op runs before ok is tested, so every source is still tried after a failure.
      ok = op(src, JoinPath(dest, name)) && ok;
    }
    return ok;
  }
  const std::string parent = FolderPart(dest);
  // The destination's parent folders are made first; errors here are ignored and show up through
  // op.
  if (!parent.empty()) fs::create_directories(fs::path(AsOs(parent)), ec);
  return op(sources.front(), dest);
}

// Keeps letters, digits, "/" and "-_.~", and writes every other byte as %XX, each byte of a
// multibyte character separately: "a b" becomes "a%20b".
std::string PercentEncode(const std::string& utf8) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Per the XDG base-directory rules, a relative XDG_DATA_HOME is ignored and HOME/.local/share is
// used instead.
std::string TrashFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/") + "/.local/share/Trash";
}

bool DeleteTreeOs(const std::string& os) {
  struct stat st {};
  // A path that is already gone counts as deleted.
  if (::lstat(os.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) {
    // A file named security.ini is never unlinked; its folder then stays non-empty, rmdir fails,
    // and the whole delete reports failure.
    if (IsSecurityIniName(os)) return false;
    return ::unlink(os.c_str()) == 0;
  }
  bool ok = true;
  if (DIR* dir = ::opendir(os.c_str())) {
    // Names are gathered and the folder closed before recursing, so only one folder is open at a
    // time.
    std::vector<std::string> names;
    while (const dirent* d = ::readdir(dir)) {
      const char* n = d->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      names.emplace_back(n);
    }
    ::closedir(dir);
    // Because lstat is used, links are unlinked, never followed into.
    for (const std::string& n : names) ok = DeleteTreeOs(os + "/" + n) && ok;
  } else {
    ok = false;
  }
  return ::rmdir(os.c_str()) == 0 && ok;
}

}  // namespace

// Lists a single folder, with no recursion. folders includes linked folders while realFolders
// leaves them out; dot-named folders are dropped but dot-named files are kept. All three lists are
// sorted case-insensitively.
TGlob::TGlob(std::string_view pattern) {
  std::string mask;
  SplitPattern(pattern, folder, mask);
  std::vector<Entry> entries = ReadFolder(folder);
  for (Entry& e : entries) {
    if (!MatchFileMask(e.name, mask)) continue;
    if (e.folder) {
      if (e.name[0] == '.') continue;
      if (!e.link) realFolders.push_back(e.name);
      folders.push_back(std::move(e.name));
    } else {
      files.push_back(std::move(e.name));
    }
  }
  SortNames(folders);
  SortNames(files);
  SortNames(realFolders);
}

std::string GlobAllFiles(std::string_view pattern) {
  std::string root, mask, out;
  SplitPattern(pattern, root, mask);
  VisitAll(root, mask, false, out);
  return out;
}

std::string GlobAllFolders(std::string_view pattern) {
  std::string root, mask, out;
  SplitPattern(pattern, root, mask);
  VisitAll(root, mask, true, out);
  return out;
}

std::vector<std::string> ExpandSources(std::string_view from) {
  std::vector<std::string> out;
  const std::string path = SlashPath(from);
  // Without a wildcard in the last part, the path itself is the only source, provided anything
  // exists there, even a link that points nowhere.
  if (!HasPathWildcard(FileNamePart(path))) {
    struct stat st {};
    if (!path.empty() && ::lstat(OsPath(path).c_str(), &st) == 0) out.push_back(path);
    return out;
  }
  std::string folder, mask;
  SplitPattern(path, folder, mask);
  std::vector<Entry> entries = ReadFolder(folder);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return LessNoCase(a.name, b.name); });
  for (const Entry& e : entries) {
    // Both files and folders match; the results keep the pattern's folder part.
    if (IsSecurityIniName(e.name) || !MatchFileMask(e.name, mask)) continue;
    out.push_back(folder + e.name);
  }
  return out;
}

bool ShellCopyFiles(std::string_view from, std::string_view to) { return ForEachTransfer(from, to, CopyEntry); }

bool ShellMoveFiles(std::string_view from, std::string_view to) { return ForEachTransfer(from, to, MoveEntry); }

bool ShellDeleteFiles(std::string_view path) {
  const std::vector<std::string> sources = ExpandSources(TrimAll(path));
  if (sources.empty()) return false;
  bool ok = true;
  // Every source is tried, and any single failure makes the result false.
  for (const std::string& s : sources) ok = MoveToTrash(s) && ok;
  return ok;
}

bool MoveToTrash(std::string_view path) {
  std::error_code ec;
  // lexically_normal folds "." and "..", so "dir/." or the root has an empty filename and is
  // refused.
  const fs::path source = fs::absolute(fs::path(OsPath(path)), ec).lexically_normal();
  if (ec || source.filename().empty()) return false;
  struct stat st {};
  if (::lstat(source.c_str(), &st) != 0) return false;
  const std::string trash = TrashFolder();
  fs::create_directories(fs::path(trash).parent_path(), ec);
  // Creates the trash folder and its files and info folders with mode 0700, accepting folders that
  // already exist.
  for (const char* sub : {"", "/files", "/info"}) {
    if (::mkdir((trash + sub).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  const std::string name = source.filename().string();
  const size_t dot = name.rfind('.');
  // A leading dot belongs to the name: ".bashrc" stays whole, while "a.tar.gz" splits into "a.tar"
  // and ".gz".
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  // The info file is made exclusively; its name reserves the name in files/.
  for (int n = 1; n < 100000; ++n) {
    // Example: a second "a.txt" becomes "a 2.txt". At most 99999 names are tried.
    const std::string trashName = n == 1 ? name : stem + " " + std::to_string(n) + ext;
    const std::string info = trash + "/info/" + trashName + ".trashinfo";
    const std::string target = trash + "/files/" + trashName;
    // A name already taken in files/ is skipped, even when it has no info file.
    if (::access(target.c_str(), F_OK) == 0) continue;
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // If another process holds this info name, the next number is tried.
      if (errno == EEXIST) continue;
      return false;
    }
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string text =
        "[Trash Info]\nPath=" + PercentEncode(source.string()) + "\nDeletionDate=" + date + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    bool moved = written && ::rename(source.c_str(), target.c_str()) == 0;
    // Across file systems, the item is copied into files/ and then removed from its old place.
    if (!moved && written && errno == EXDEV) {
      fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
      moved = !ec && fs::remove_all(source, ec) != static_cast<std::uintmax_t>(-1) && !ec;
    }
    // On failure the info file is removed, so no info entry is left for an item that isn't there.
    if (!moved) ::unlink(info.c_str());
    // Returns after the first free name either way; only name collisions move on to the next
    // number.
    return moved;
  }
  return false;
}

bool DeleteFolderTree(std::string_view path) {
  const std::string p = SlashPath(path);
  if (p.empty()) return false;
  std::string os = OsPath(p);
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  if (os == "/") return false;
  return DeleteTreeOs(os);
}

bool WipeAndDeleteFile(std::string_view path) {
  const std::string os = OsPath(path);
  struct stat st {};
  if (::lstat(os.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    // If the open fails, the file is still unlinked without being overwritten.
    const int fd = ::open(os.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      const std::string zeros(64 * 1024, '\0');
      off_t left = st.st_size;
      bool ok = true;
      while (ok && left > 0) {
        // Writes in 64 KiB blocks; a short write lowers left by what was written, and a failed or
        // zero-length write stops the loop.
        const size_t n = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(zeros.size())));
        const ssize_t w = ::write(fd, zeros.data(), n);
        ok = w > 0;
        if (ok) left -= w;
      }
      ::fsync(fd);
      ::close(fd);
    }
  }
  // For a link, only the link itself is removed.
  return ::unlink(os.c_str()) == 0;
}

bool CreateShortcut(std::string_view link, std::string_view target) {
  std::error_code ec;
  const fs::path l(OsPath(link));
  // The target is made absolute so the link resolves from any folder; the target need not exist.
  const fs::path t = fs::absolute(fs::path(OsPath(target)), ec).lexically_normal();
  if (ec) return false;
  // Only an existing link is replaced; any other file at the link path makes create_symlink fail.
  if (fs::is_symlink(fs::symlink_status(l, ec))) fs::remove(l, ec);
  ec.clear();
  fs::create_symlink(t, l, ec);
  return !ec;
}

std::string DriveTypeName(std::string_view path) {
  const std::string os = OsPath(path);
  struct statfs fsInfo {};
  struct stat st {};
  // A path that can't be examined gets the same answer as a missing one.
  if (os.empty() || ::statfs(os.c_str(), &fsInfo) != 0 || ::stat(os.c_str(), &st) != 0) return "存在しない";
  switch (static_cast<unsigned long>(fsInfo.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x73757245:  // Coda
    case 0x5346414F:  // AFS
    case 0x564C:      // NCP
      return "リモート";
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
      return "RAMディスク";
    case 0x9660:      // ISO 9660
    case 0x15013346:  // UDF
      return "CD-ROM";
    default:
      break;
  }
  // A block device whose disk the kernel marks removable.
  const std::string dev = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  for (const std::string& file : {dev + "/removable", dev + "/../removable"}) {
    if (FILE* f = std::fopen(file.c_str(), "r")) {
      const int c = std::fgetc(f);
      std::fclose(f);
      if (c == '1') return "リムーバブルディスク";
      if (c == '0') break;
    }
  }
  return "固定";
}

std::string GetLongFileName(std::string_view path) {
  std::error_code ec;
  const fs::path full = fs::absolute(fs::path(OsPath(path)), ec);
  if (ec) return SlashPath(path);
  // Nothing is resolved on disk; "." and ".." are folded lexically.
  return platform::Utf8ToCp932(full.lexically_normal().string());
}

std::string GetSpecialFolder(IPinoServices& services, int csidl) {
  // Only the low 16 bits choose the folder, so any flag bits above them are ignored; an unlisted
  // number gives "".
  switch (csidl & 0xFFFF) {
    case 0:   // desktop
    case 16:  // desktop folder
      return services.GetDesktopDir();
    case 2:   // programs
    case 11:  // start menu
      return services.GetStartMenuDir();
    case 5:  // documents
      return services.GetPersonalDir();
    case 6:
      return services.GetFavoritesDir();
    case 7:
      return services.GetStartupDir();
    case 8:
      return services.GetRecentDir();
    case 9:
      return services.GetSendToDir();
    case 13:
      return services.GetMyMusicDir();
    case 20:
      return services.GetFontsDir();
    case 36:
      return services.GetWindowsDir();
    case 37:  // system
    case 41:  // system (x86)
      return services.GetSystemDir();
    case 39:
      return services.GetMyPicturesDir();
    default:
      return "";
  }
}

}  // namespace pino
