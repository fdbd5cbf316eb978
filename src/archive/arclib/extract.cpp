#include "archive/arclib/extract.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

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
// (one the archive made): writing through it could leave the destination.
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

bool IsDangerousLinkTarget(const std::string& osName, const std::string& target) {
  std::string t = target;
  for (char& c : t) {
    if (c == '\\') c = '/';
  }
  if (t.empty() || t[0] == '/' || HasDrive(t)) return true;
  // Depth of the link's own folder below the destination.
  int depth = static_cast<int>(Components(osName).size()) - 1;
  for (const std::string& part : Components(t)) {
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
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
  std::vector<std::string> dangerous;
  ArcEntry entry;
  while (reader.Next(entry)) {
    // The archive's own root folder ("./", as tar writes it for ".") is the
    // destination itself: nothing to make.
    if (entry.IsDir() && (entry.osName.empty() || entry.osName == "." || entry.osName == "/")) continue;
    if (!EntrySelected(entry.name, request.names, request.excluded)) continue;
    if (IsDangerousEntryName(entry.osName) ||
        (entry.IsSymlink() && IsDangerousLinkTarget(request.flat ? OsFileNamePart(entry.osName) : entry.osName,
                                                    entry.linkTarget)) ||
        (!entry.hardlink.empty() && IsDangerousEntryName(entry.hardlink))) {
      dangerous.push_back(entry.name);
      continue;
    }
    // Devices, pipes and sockets are never made.
    if (!entry.IsDir() && !entry.IsRegular() && !entry.IsSymlink()) continue;
    if (request.flat && entry.IsDir()) continue;
    const std::string rel = request.flat ? OsFileNamePart(entry.osName) : entry.osName;
    if (PassesThroughLink(root, rel)) {
      dangerous.push_back(entry.name);
      continue;
    }
    std::string dest = root + rel;
    struct stat st {};
    if (!entry.IsDir() && lstat(dest.c_str(), &st) == 0) {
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
          break;
        case Overwrite::IfNewer:
          write = entry.hasMtime && entry.mtime > st.st_mtime;
          break;
      }
      if (!write) continue;
    }
    if (!Report(request, entry, dest)) throw ArcFailure(kArcErrUserCancel, std::string(kMsgCancelled));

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
      if (entry.hasSize) archive_entry_set_size(out.get(), entry.size);
      if (!entry.hardlink.empty()) {
        const std::string target = root + (request.flat ? OsFileNamePart(entry.hardlink) : entry.hardlink);
        archive_entry_set_hardlink(out.get(), target.c_str());
      }
    }
    const std::string destName = platform::Utf8ToCp932(dest);
    if (archive_write_header(writer.get(), out.get()) < ARCHIVE_WARN) {
      throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, destName));
    }
    if (entry.IsRegular() && entry.hardlink.empty()) {
      bool writeFailed = false;
      reader.ReadData([&](const void* data, size_t size) {
        if (archive_write_data(writer.get(), data, size) < 0) {
          writeFailed = true;
          return false;
        }
        return true;
      });
      if (writeFailed) throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, destName));
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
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
