#include "archive/arclib/extract.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "archive/arclib/arc_errors.h"
#include "archive/arclib/libarchive_library.h"
#include "archive/arclib/arc_reader.h"
#include "platform/text.h"
#include "textdata/paths.h"

namespace pino::arclib {
namespace {

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// The parts of a "/"-separated relative path with "." and empty parts
// (repeated separators) dropped; ".." is kept.
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  for (std::string& part : Components(path)) {
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
  }
  return parts;
}

std::string JoinParts(const std::vector<std::string>& parts, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

bool HasDrive(const std::string& name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

std::string OsFolderPart(const std::string& osPath) {
  const size_t slash = osPath.rfind('/');
  return slash == std::string::npos ? std::string() : osPath.substr(0, slash);
}

std::string OsFileNamePart(const std::string& osPath) {
  const size_t slash = osPath.rfind('/');
  return slash == std::string::npos ? osPath : osPath.substr(slash + 1);
}

// A name for a new file beside an existing one: "a_1.txt", "a_2.txt" …
std::string FreeName(const std::string& osPath) {
  const std::string folder = OsFolderPart(osPath);
  const std::string file = OsFileNamePart(osPath);
  const size_t dot = file.rfind('.');
  const std::string stem = (dot == std::string::npos || dot == 0) ? file : file.substr(0, dot);
  const std::string ext = (dot == std::string::npos || dot == 0) ? std::string() : file.substr(dot);
  for (int n = 1;; ++n) {
    std::string candidate = stem + "_" + std::to_string(n) + ext;
    if (!folder.empty() || osPath[0] == '/') candidate = folder + "/" + candidate;
    struct stat st {};
    if (lstat(candidate.c_str(), &st) != 0) return candidate;
  }
}

// The destination folder as the OS names it, with links resolved: the
// symbolic-link guard then only sees links the archive itself made.
std::string DestinationRoot(const std::string& folder) {
  std::string os = folder.empty() ? std::string(".") : OsPath(folder);
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  if (os.empty()) os = "/";
  // A missing destination is made, as the archivers do.
  std::string made;
  for (const std::string& part : Components(os)) {
    made += part;
    if (!made.empty()) mkdir(made.c_str(), 0777);
    made += '/';
  }
  char resolved[PATH_MAX];
  if (realpath(os.c_str(), resolved) == nullptr) {
    throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, folder));
  }
  std::string root(resolved);
  if (root != "/") root += '/';
  return root;
}

// True when a folder between the root and the entry is a symbolic link
// (one the archive made or one that was there): writing through it could
// leave the destination.
bool PassesThroughLink(const std::string& root, const std::string& rel) {
  std::string path = root;
  const std::vector<std::string> parts = Components(rel);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    path += parts[i];
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return true;
    path += '/';
  }
  return false;
}

struct WriterDeleter {
  void operator()(struct archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
  void operator()(struct archive_entry* e) const { archive_entry_free(e); }
};

// Reports one entry to the owner; false when the owner asks to stop.
bool Report(const ExtractRequest& request, const ArcEntry& entry, const std::string& dest) {
  if (request.window == 0 && (request.proc == nullptr || !*request.proc)) return true;
  TExtractingInfo info;
  PutU32(info.at(TExtractingInfo::kFileSize), static_cast<uint32_t>(std::min<int64_t>(entry.size, UINT32_MAX)));
  PutText(info.at(TExtractingInfo::kSourceName), TExtractingInfo::kSourceNameSize, entry.name);
  PutText(info.at(TExtractingInfo::kDestName), TExtractingInfo::kDestNameSize, platform::Utf8ToCp932(dest));
  if (request.window != 0 && SendProgress(request.window, 0, &info) == 1) return false;
  if (request.proc != nullptr && *request.proc && !(*request.proc)(request.window, 0, &info)) return false;
  return true;
}

// The symbolic links one extraction makes. A link's target is resolved
// from the folder the link is in, part by part, following the links on disk
// below the root (those made before and those that were there); a link made
// later at a place an earlier resolution went through changes where that
// one leads, so those are resolved again before it is made.
class LinkGuard {
 public:
  explicit LinkGuard(std::string root) : root_(std::move(root)) {}

  // The target of a link at a path relative to the root, as it stands on
  // disk; none when no link is there.
  std::optional<std::string> LinkAt(const std::string& rel) const {
    const std::string full = root_ + rel;
    struct stat st {};
    if (lstat(full.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = readlink(full.c_str(), target.data(), target.size());
    // An unreadable link counts as one that leads out.
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return std::string("/");
    target.resize(static_cast<size_t>(n));
    return target;
  }

  // True when a link at rel (a normalised relative path) with this target
  // stays inside the root, and every link made before still does with it
  // in place; it is then counted as made.
  bool MayMake(const std::string& rel, const std::string& target) {
    const Link link{rel, target};
    std::vector<size_t> visited;
    if (!StaysInside(link, link, visited)) return false;
    std::vector<std::pair<size_t, std::vector<size_t>>> again;
    if (auto it = dependents_.find(Hash(rel)); it != dependents_.end()) {
      for (size_t index : it->second) {
        std::vector<size_t> seen;
        if (!StaysInside(made_[index], link, seen)) return false;
        again.emplace_back(index, std::move(seen));
      }
    }
    made_.push_back(link);
    Depend(made_.size() - 1, visited);
    for (auto& [index, seen] : again) Depend(index, seen);
    return true;
  }

 private:
  struct Link {
    std::string rel;
    std::string target;
  };
  // Links followed in one resolution before it counts as a loop, and parts
  // looked at before it counts as hostile (no real target comes near).
  static constexpr int kMaxFollowed = 40;
  static constexpr int kMaxSteps = 4096;

  // Places are remembered by their hash: a collision only costs a needless
  // second look.
  static size_t Hash(const std::string& path) { return std::hash<std::string>{}(path); }

  void Depend(size_t index, std::vector<size_t>& visited) {
    std::sort(visited.begin(), visited.end());
    visited.erase(std::unique(visited.begin(), visited.end()), visited.end());
    for (size_t place : visited) {
      std::vector<size_t>& list = dependents_[place];
      if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
    }
  }

  // Resolves a link's target with `pending` standing at its place; visited
  // gets every place looked at. The path is kept as text with the length
  // before each part, so a step costs the length of its part.
  bool StaysInside(const Link& link, const Link& pending, std::vector<size_t>& visited) const {
    if (link.target.size() > PATH_MAX) return false;
    std::string path;
    std::vector<size_t> ends;
    for (const std::string& part : PathParts(link.rel)) {
      ends.push_back(path.size());
      if (!path.empty()) path += '/';
      path += part;
    }
    if (ends.empty()) return false;
    path.resize(ends.back());
    ends.pop_back();
    std::deque<std::string> todo;
    if (!Push(todo, link.target)) return false;
    int followed = 0;
    int steps = 0;
    while (!todo.empty()) {
      if (++steps > kMaxSteps) return false;
      std::string part = std::move(todo.front());
      todo.pop_front();
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (ends.empty()) return false;
        path.resize(ends.back());
        ends.pop_back();
        continue;
      }
      ends.push_back(path.size());
      if (!path.empty()) path += '/';
      path += part;
      if (path.size() > PATH_MAX) return false;
      visited.push_back(Hash(path));
      const std::optional<std::string> next = path == pending.rel ? pending.target : LinkAt(path);
      if (!next) continue;
      if (++followed > kMaxFollowed || next->size() > PATH_MAX) return false;
      path.resize(ends.back());
      ends.pop_back();
      if (!Push(todo, *next)) return false;
    }
    return true;
  }

  // Puts a target's parts before what is left; false for a target that is
  // absolute or names a drive.
  static bool Push(std::deque<std::string>& todo, std::string target) {
    std::replace(target.begin(), target.end(), '\\', '/');
    if (target.empty() || target[0] == '/' || HasDrive(target)) return false;
    const std::vector<std::string> parts = Components(target);
    todo.insert(todo.begin(), parts.begin(), parts.end());
    return true;
  }

  std::string root_;
  std::vector<Link> made_;
  std::unordered_map<size_t, std::vector<size_t>> dependents_;
};

// The permission bits a new file gets: the entry's, less the process's mask.
mode_t CreationMode(unsigned perm) {
  static const mode_t mask = [] {
    const mode_t m = umask(022);
    umask(m);
    return m;
  }();
  return static_cast<mode_t>(perm & 07777 & ~mask);
}

void MakeFolders(const std::string& root, const std::string& rel) {
  std::string path = root;
  const std::vector<std::string> parts = Components(rel);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    path += parts[i];
    mkdir(path.c_str(), 0777);
    path += '/';
  }
}

// A regular entry's data goes to a temporary file beside its place, which
// takes the place only when the whole entry was read and checked: a broken
// entry leaves nothing, and an older file of the name stays as it was.
void WriteRegularFile(ArcReader& reader, const ArcEntry& entry, const std::string& root, const std::string& rel) {
  const std::string dest = root + rel;
  const std::string destName = platform::Utf8ToCp932(dest);
  MakeFolders(root, rel);
  std::string temp = OsFolderPart(dest) + "/." + OsFileNamePart(dest).substr(0, 200) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, destName));
  bool writeFailed = false;
  int64_t written = 0;
  try {
    reader.ReadData([&](const void* data, size_t size) {
      const char* p = static_cast<const char*>(data);
      while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          writeFailed = true;
          return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        written += n;
      }
      return true;
    });
  } catch (const ArcFailure&) {
    close(fd);
    unlink(temp.c_str());
    throw ArcFailure(kArcErrNotArcFile, FormatArcMessage(kMsgEntryBroken, entry.name));
  }
  if (!writeFailed && entry.hasSize && written != entry.size) {
    close(fd);
    unlink(temp.c_str());
    throw ArcFailure(kArcErrNotArcFile, FormatArcMessage(kMsgEntryBroken, entry.name));
  }
  fchmod(fd, CreationMode(entry.perm));
  if (entry.hasMtime) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(entry.hasAtime ? entry.atime : entry.mtime);
    times[0].tv_nsec = entry.hasAtime ? 0 : entry.mtimeNsec;
    times[1].tv_sec = static_cast<time_t>(entry.mtime);
    times[1].tv_nsec = entry.mtimeNsec;
    futimens(fd, times);
  }
  if (close(fd) != 0 || writeFailed || rename(temp.c_str(), dest.c_str()) != 0) {
    unlink(temp.c_str());
    throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, destName));
  }
}

}  // namespace

bool EntryMatches(const std::string& name, const std::string& wildcard) {
  std::string w = SlashPath(wildcard);
  while (w.size() > 1 && w.back() == '/') w.pop_back();
  while (w.size() >= 2 && w[0] == '.' && w[1] == '/') w.erase(0, 2);
  if (w.empty()) return false;
  if (MatchFileMask(name, w)) return true;
  // A folder selects what lies in it.
  if (name.size() > w.size() && name[w.size()] == '/' && MatchFileMask(name.substr(0, w.size()), w)) return true;
  if (w.find('/') == std::string::npos) return MatchFileMask(FileNamePart(name), w);
  return false;
}

bool EntrySelected(const std::string& name, const std::vector<std::string>& names,
                   const std::vector<std::string>& excluded) {
  for (const std::string& x : excluded) {
    if (EntryMatches(name, x)) return false;
  }
  if (names.empty()) return true;
  for (const std::string& n : names) {
    if (EntryMatches(name, n)) return true;
  }
  return false;
}

bool IsDangerousEntryName(const std::string& osName) {
  if (osName.empty() || osName[0] == '/' || HasDrive(osName)) return true;
  for (const std::string& part : Components(osName)) {
    if (part == "..") return true;
  }
  return false;
}

void ExtractArchive(LibraryKind kind, const ExtractRequest& request) {
  ArcReader reader(kind, request.archive);
  const std::string root = DestinationRoot(request.folder);
  ScopedArcLocale locale;
  std::unique_ptr<struct archive, WriterDeleter> writer(archive_write_disk_new());
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SAFE_WRITES);
  LinkGuard links(root);
  std::vector<std::string> dangerous;
  ArcEntry entry;
  while (reader.Next(entry)) {
    // The archive's own root folder ("./", as tar writes it for ".") is the
    // destination itself: nothing to make.
    if (entry.IsDir() && PathParts(entry.osName).empty()) continue;
    if (!EntrySelected(entry.name, request.names, request.excluded)) continue;
    if (IsDangerousEntryName(entry.osName) || (!entry.hardlink.empty() && IsDangerousEntryName(entry.hardlink))) {
      dangerous.push_back(entry.name);
      continue;
    }
    // Devices, pipes and sockets are never made.
    if (!entry.IsDir() && !entry.IsRegular() && !entry.IsSymlink()) continue;
    if (request.flat && entry.IsDir()) continue;
    // The place within the destination, "." and repeated separators
    // dropped; a name that is no place ("." for a file) is refused.
    const std::vector<std::string> parts = PathParts(entry.osName);
    const std::vector<std::string> hardParts = PathParts(entry.hardlink);
    if (parts.empty() || (!entry.hardlink.empty() && hardParts.empty())) {
      dangerous.push_back(entry.name);
      continue;
    }
    std::string rel = request.flat ? parts.back() : JoinParts(parts, parts.size());
    const std::string hardRel =
        hardParts.empty() ? std::string() : request.flat ? hardParts.back() : JoinParts(hardParts, hardParts.size());
    if (PassesThroughLink(root, rel) || (!hardRel.empty() && PassesThroughLink(root, hardRel))) {
      dangerous.push_back(entry.name);
      continue;
    }
    std::string dest = root + rel;
    struct stat st {};
    const bool exists = lstat(dest.c_str(), &st) == 0;
    // A folder entry where a link already stands would make nothing but
    // let later entries follow the link.
    if (entry.IsDir() && exists && S_ISLNK(st.st_mode)) {
      dangerous.push_back(entry.name);
      continue;
    }
    if (!entry.IsDir() && exists) {
      if (S_ISDIR(st.st_mode)) {
        throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, platform::Utf8ToCp932(dest)));
      }
      bool write = true;
      switch (request.overwrite) {
        case Overwrite::Always:
          break;
        case Overwrite::Never:
          write = false;
          break;
        case Overwrite::Rename:
          dest = FreeName(dest);
          rel = dest.substr(root.size());
          break;
        case Overwrite::IfNewer:
          write = entry.hasMtime && entry.mtime > st.st_mtime;
          break;
      }
      if (!write) continue;
    }
    // A link, or a hard link to a link (which copies the link as it stands),
    // is made only when it leads inside, and when no link made before comes
    // to lead outside through it.
    std::string linkTarget;
    bool isLink = entry.IsSymlink();
    if (isLink) {
      linkTarget = entry.linkTarget;
    } else if (!hardRel.empty()) {
      const std::optional<std::string> existing = links.LinkAt(hardRel);
      isLink = existing.has_value();
      if (isLink) linkTarget = *existing;
    }
    if (isLink && !links.MayMake(rel, linkTarget)) {
      dangerous.push_back(entry.name);
      continue;
    }
    if (!Report(request, entry, dest)) throw ArcFailure(kArcErrUserCancel, std::string(kMsgCancelled));

    const std::string destName = platform::Utf8ToCp932(dest);
    if (entry.IsRegular() && entry.hardlink.empty()) {
      WriteRegularFile(reader, entry, root, rel);
      continue;
    }
    std::unique_ptr<struct archive_entry, EntryDeleter> out(archive_entry_new());
    archive_entry_set_pathname(out.get(), dest.c_str());
    archive_entry_set_perm(out.get(), entry.perm);
    if (entry.hasMtime) archive_entry_set_mtime(out.get(), entry.mtime, entry.mtimeNsec);
    if (entry.IsSymlink()) {
      archive_entry_set_filetype(out.get(), AE_IFLNK);
      archive_entry_set_symlink(out.get(), entry.linkTarget.c_str());
    } else if (entry.IsDir()) {
      archive_entry_set_filetype(out.get(), AE_IFDIR);
    } else {
      archive_entry_set_filetype(out.get(), AE_IFREG);
      archive_entry_set_hardlink(out.get(), (root + hardRel).c_str());
    }
    if (archive_write_header(writer.get(), out.get()) < ARCHIVE_WARN ||
        archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
      throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, destName));
    }
  }
  if (archive_write_close(writer.get()) < ARCHIVE_WARN) {
    throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, request.folder));
  }
  if (!dangerous.empty()) {
    std::string message;
    for (const std::string& name : dangerous) {
      if (!message.empty()) message += "\r\n";
      message += FormatArcMessage(kMsgDangerousPath, name);
    }
    throw ArcFailure(kArcErrDangerousPath, message);
  }
}

}  // namespace pino::arclib
