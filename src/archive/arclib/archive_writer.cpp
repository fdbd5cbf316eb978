/*
 * Turns the files a command line names into entries with stored names, and rewrites or creates an
 * archive from them. GatherSources walks the disk through AddFound, AddTree and AddMatching, which
 * share one Gathering so each stored name is taken once and the archive itself is skipped.
 * WriteArchive then opens a TempArchive, keeps an SFX program prefix for ZIP, copies, replaces or
 * drops the old entries read through ArcReader, appends the unused sources, and commits by rename.
 * Every entry goes through an ArchiveSink; LibarchiveSink is the libarchive one, and each of its
 * calls runs under ScopedArcLocale.
 */
#include "archive/arclib/archive_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>

#include "archive/arclib/arc_errors.h"
#include "archive/arclib/libarchive_library.h"
#include "archive/arclib/arc_reader.h"
#include "archive/arclib/extract.h"
#include "archive/arclib/zip_sfx.h"
#include "platform/text.h"
#include "textdata/paths.h"

namespace pino::arclib {
namespace {

// A file on disk by device and inode, so the archive is skipped whatever path names it; the
// ordering is (dev, ino) for std::set.
struct FileId {
  dev_t dev;
  ino_t ino;
  bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// What gathering collects: the sources, the stored names seen, and the
// files never to take (the archive and its temporary file).
struct Gathering {
  // Referenced, not copied: the GatherRules must outlive the Gathering.
  const GatherRules& rules;
  std::vector<SourceFile> sources;
  // Stored names already taken, made-up folder entries included; a later source with a taken name
  // is dropped.
  std::set<std::string> stored;
  std::set<FileId> skip;
};

// perm keeps the low 12 mode bits, so st_mode 0100644 gives 0644; the time keeps its nanoseconds.
WriteEntry EntryOf(const std::string& stored, const struct stat& st) {
  WriteEntry e;
  e.name = stored;
  e.dir = S_ISDIR(st.st_mode);
  e.mtime = st.st_mtim.tv_sec;
  e.mtimeNsec = st.st_mtim.tv_nsec;
  e.perm = st.st_mode & 07777;
  return e;
}

// For "a/b/c.txt" this adds "a", then "a/b", each once and before the file. These made-up entries
// have no path, perm 0755 and the current time until AddFound meets the folder itself on disk.
void AddFolderEntries(Gathering& g, const std::string& stored) {
  if (!g.rules.folderEntries || g.rules.flat) return;
  size_t slash = 0;
  while ((slash = stored.find('/', slash)) != std::string::npos) {
    const std::string folder = stored.substr(0, slash);
    ++slash;
    if (folder.empty() || g.stored.count(folder)) continue;
    SourceFile s;
    s.entry.name = folder;
    s.entry.dir = true;
    s.entry.perm = 0755;
    s.entry.mtime = time(nullptr);
    // The folder's own time when it is on disk.
    g.stored.insert(folder);
    g.sources.push_back(s);
  }
}

// Adds one file or folder found on disk (osPath UTF-8; stored CP932).
void AddFound(Gathering& g, const std::string& osPath, std::string stored, const struct stat& st) {
  if (g.skip.count(FileId{st.st_dev, st.st_ino})) return;
  // Flat mode drops folders and keeps only the file name, so "x/y.txt" and "z/y.txt" both become
  // "y.txt" and the second is dropped below.
  if (g.rules.flat) {
    if (S_ISDIR(st.st_mode)) return;
    stored = FileNamePart(stored);
  }
  if (stored.empty()) return;
  AddFolderEntries(g, stored);
  // Without folderEntries a folder has no entry of its own; AddTree still adds its files.
  if (S_ISDIR(st.st_mode) && !g.rules.folderEntries) return;
  // For a taken name, only a made-up folder entry (empty path) is updated, taking the disk
  // folder's path and stat. Any other duplicate is ignored, so the first source named wins.
  if (g.stored.count(stored)) {
    // A folder entry made for a path takes the folder's own time.
    for (SourceFile& s : g.sources) {
      if (s.entry.name == stored && s.entry.dir && s.path.empty()) {
        s.path = osPath;
        s.entry = EntryOf(stored, st);
      }
    }
    return;
  }
  SourceFile s;
  s.path = osPath;
  s.entry = EntryOf(stored, st);
  g.stored.insert(stored);
  g.sources.push_back(std::move(s));
}

// The entries of a folder on disk, sorted; links to folders are not
// followed (a loop would never end), links to files are taken as files.
std::vector<std::pair<std::string, struct stat>> ListFolder(const std::string& osFolder) {
  std::vector<std::pair<std::string, struct stat>> out;
  DIR* d = opendir(osFolder.empty() ? "." : osFolder.c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = osFolder.empty() ? name : osFolder + "/" + name;
    struct stat st {};
    // lstat first, so a link can be told apart from what it points to.
    if (lstat(full.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // st now describes the link's target; a dangling link is skipped.
      if (stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    }
    // Sockets, FIFOs and devices are not archived.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    out.emplace_back(name, st);
  }
  closedir(d);
  // Sorting by the bytes of the UTF-8 name makes the entry order independent of readdir's order.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// ("", "a") gives "a"; ("d", "a") gives "d/a".
std::string JoinStored(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Recurses depth-first. Each entry is added before its folder's contents, and stored names follow
// the disk path with each part passed through ScriptName.
void AddTree(Gathering& g, const std::string& osFolder, const std::string& storedFolder) {
  for (const auto& [name, st] : ListFolder(osFolder)) {
    const std::string osPath = osFolder + "/" + name;
    const std::string stored = JoinStored(storedFolder, ScriptName(name));
    AddFound(g, osPath, stored, st);
    if (S_ISDIR(st.st_mode) && !g.skip.count(FileId{st.st_dev, st.st_ino})) AddTree(g, osPath, stored);
  }
}

// Only file names are matched against the mask. Folders are walked, and only when recurse is set,
// and never become entries here.
void AddMatching(Gathering& g, const std::string& osFolder, const std::string& storedFolder,
                 const std::string& mask) {
  for (const auto& [name, st] : ListFolder(osFolder)) {
    const std::string cpName = ScriptName(name);
    // An empty osFolder stands for the current folder (ListFolder opens "."), so the name gets no
    // prefix.
    const std::string osPath = osFolder.empty() ? name : osFolder + "/" + name;
    const std::string stored = JoinStored(storedFolder, cpName);
    if (S_ISDIR(st.st_mode)) {
      if (g.rules.recurse) AddMatching(g, osPath, stored, mask);
      continue;
    }
    if (MatchFileMask(cpName, mask)) AddFound(g, osPath, stored, st);
  }
}


}  // namespace

// Each part between slashes is kept unless it is empty, "." or "..". "/a/./b/../c" gives parts "",
// "a", ".", "b", "..", "c" and so "a/b/c": ".." is dropped, not resolved.
std::string StoredName(const std::string& path) {
  const std::string slashed = SlashPath(path);
  std::string out;
  size_t i = 0;
  // The bound is "<=" so the part after the last slash is read; a trailing "/" yields an empty
  // part that is skipped.
  while (i <= slashed.size()) {
    size_t end = slashed.find('/', i);
    if (end == std::string::npos) end = slashed.size();
    const std::string part = slashed.substr(i, end - i);
    if (!part.empty() && part != "." && part != "..") {
      if (!out.empty()) out += '/';
      out += part;
    }
    i = end + 1;
  }
  return out;
}

std::vector<SourceFile> GatherSources(const ParsedCommandLine& line, const GatherRules& rules) {
  Gathering g{rules, {}, {}, {}};
  struct stat st {};
  // Skipping the archive's own file keeps a folder that contains it from putting the archive into
  // itself.
  if (!line.archive.empty() && stat(OsPath(line.archive).c_str(), &st) == 0) g.skip.insert({st.st_dev, st.st_ino});
  // The trailing slash makes the prefix test below match whole folder names only.
  const std::string base = line.folder.empty() ? std::string() : WithTrailingSlash(SlashPath(line.folder));
  for (const std::string& rawName : line.names) {
    const std::string name = SlashPath(rawName);
    std::string full;
    std::string rel;
    if (IsAbsolutePath(name)) {
      full = name;
      // An absolute name under the base is stored relative to it: base "/w/", name "/w/d/f" gives
      // "d/f". Any other absolute name is kept whole, and StoredName drops its root.
      rel = (!base.empty() && name.compare(0, base.size(), base) == 0) ? name.substr(base.size()) : name;
    } else {
      full = base + name;
      rel = name;
    }
    // Wildcards count only in the last part; the folder part is taken literally.
    if (HasPathWildcard(FileNamePart(full))) {
      std::string osFolder = OsPath(FolderPart(full));
      while (osFolder.size() > 1 && osFolder.back() == '/') osFolder.pop_back();
      AddMatching(g, osFolder, StoredName(FolderPart(rel)), FileNamePart(full));
    } else {
      std::string osPath = OsPath(full);
      while (osPath.size() > 1 && osPath.back() == '/') osPath.pop_back();
      // A literal name that is absent throws. A wildcard that matches nothing adds nothing, and
      // WriteArchive checks for an empty result.
      if (stat(osPath.c_str(), &st) != 0) {
        throw ArcFailure(kArcErrNotFound, FormatArcMessage(kMsgFileNotFound, rawName));
      }
      const std::string stored = StoredName(rel);
      AddFound(g, osPath, stored, st);
      // A named folder brings its whole tree; in flat mode the folder prefix is dropped.
      if (S_ISDIR(st.st_mode)) AddTree(g, osPath, rules.flat ? std::string() : stored);
    }
  }
  return g.sources;
}

namespace {

// Loads the whole file into memory. Both an open failure and a read failure are reported as "not
// found".
std::string ReadWholeFile(const std::string& osPath) {
  std::ifstream in(osPath, std::ios::binary);
  if (!in) throw ArcFailure(kArcErrNotFound, FormatArcMessage(kMsgFileNotFound, ScriptName(osPath)));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw ArcFailure(kArcErrNotFound, FormatArcMessage(kMsgFileNotFound, ScriptName(osPath)));
  return s.str();
}

// The temporary file beside the archive, removed unless it is kept.
class TempArchive {
 public:
  // mkstemp makes ".<name>.XXXXXX" in the archive's own folder, so the rename in Commit stays on
  // one file system.
  explicit TempArchive(const std::string& archive) : archive_(archive) {
    const std::string os = OsPath(archive);
    const size_t slash = os.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : os.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? os : os.substr(slash + 1);
    std::string pattern = folder + "." + base + ".XXXXXX";
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, archive));
    path_ = pattern;
  }
  // Unless Commit finished, the temporary file is removed, so any throw before it leaves the old
  // archive alone.
  ~TempArchive() {
    if (fd_ >= 0) close(fd_);
    if (!kept_) unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the file and puts it in the archive's place.
  void Commit(mode_t mode) {
    fchmod(fd_, mode);
    // "|" rather than "||" so close runs even when fsync fails.
    const int rc = fsync(fd_) | close(fd_);
    // Cleared so the destructor does not close the descriptor again.
    fd_ = -1;
    if (rc != 0 || rename(path_.c_str(), OsPath(archive_).c_str()) != 0) {
      throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, archive_));
    }
    kept_ = true;
  }

 private:
  std::string archive_;
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

// A linear scan returning the first match; GatherSources already keeps names unique.
const SourceFile* FindSource(const std::vector<SourceFile>& sources, const std::string& name) {
  for (const SourceFile& s : sources) {
    if (s.entry.name == name) return &s;
  }
  return nullptr;
}

// Folders and made-up folder entries carry no data; a file's bytes are read only when it is
// written.
void AddSource(ArchiveSink& sink, const SourceFile& s) {
  sink.Add(s.entry, s.entry.dir || s.path.empty() ? std::string() : ReadWholeFile(s.path));
}

}  // namespace

void WriteArchive(LibraryKind kind, WriteMode mode, const ParsedCommandLine& line, const GatherRules& rules,
                  SinkFactory factory) {
  if (line.archive.empty()) throw ArcFailure(kArcErrArcFileOpen, std::string(kMsgNoArchive));
  struct stat old {};
  // exists is true only for a regular file; anything else counts as a new archive.
  const bool exists = stat(OsPath(line.archive).c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (!exists && (mode == WriteMode::Delete || mode == WriteMode::Freshen)) {
    throw ArcFailure(kArcErrArcFileOpen, FormatArcMessage(kMsgArchiveOpen, line.archive));
  }
  std::vector<SourceFile> sources;
  // Delete takes the names as patterns on the archive's entries and gathers nothing from disk.
  if (mode != WriteMode::Delete) sources = GatherSources(line, rules);
  if (mode != WriteMode::Delete && sources.empty()) {
    throw ArcFailure(kArcErrNotFound,
                     FormatArcMessage(kMsgFileNotFound, line.names.empty() ? std::string() : line.names[0]));
  }
  if (mode == WriteMode::Delete && line.names.empty()) {
    throw ArcFailure(kArcErrNotFound, FormatArcMessage(kMsgFileNotFound, ""));
  }

  // Made only after the checks, so a rejected command leaves no temporary file.
  TempArchive temp(line.archive);
  // A ZIP behind a program keeps its program unless -J asks to drop it.
  std::string prefix;
  if (kind == LibraryKind::Zip && exists && mode != WriteMode::Create && !line.Has("-J")) {
    prefix = ZipPrefix(line.archive);
    // The program bytes go first; the sink then writes from the descriptor's current offset, just
    // after them.
    if (!prefix.empty() && ::write(temp.fd(), prefix.data(), prefix.size()) != static_cast<ssize_t>(prefix.size())) {
      throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, line.archive));
    }
  }
  std::unique_ptr<ArchiveSink> sink = factory(kind, temp.fd(), line);
  // Names already replaced. A second old entry of the same name falls through and is copied
  // unchanged.
  std::set<std::string> used;
  if (exists && mode != WriteMode::Create) {
    ArcReader reader(kind, line.archive);
    ArcEntry entry;
    while (reader.Next(entry)) {
      if (mode == WriteMode::Delete && EntrySelected(entry.name, line.names, line.excluded)) continue;
      if (const SourceFile* s = FindSource(sources, entry.name); s != nullptr && !used.count(entry.name)) {
        used.insert(entry.name);
        // Add always replaces. AddNewer and Freshen replace only when the disk time is later in
        // whole seconds (disk 100, entry 100 keeps the old entry), while folders are always
        // replaced.
        const bool newer = s->entry.mtime > entry.mtime;
        if (mode == WriteMode::Add || newer || s->entry.dir) {
          AddSource(*sink, *s);
          continue;
        }
      }
      // The old entry is copied with its header fields, and its data is read whole into memory.
      WriteEntry kept;
      kept.name = entry.name;
      kept.dir = entry.IsDir();
      kept.mtime = entry.mtime;
      kept.mtimeNsec = entry.mtimeNsec;
      kept.perm = entry.perm;
      std::string data;
      if (entry.IsRegular()) {
        reader.ReadData([&](const void* p, size_t n) {
          data.append(static_cast<const char*>(p), n);
          return true;
        });
      } else if (!entry.IsDir()) {
        continue;  // links and devices are not carried over
      }
      sink->Add(kept, data);
    }
  }
  // Freshen never adds; the other adding modes append the unused sources after all old entries, in
  // gathering order.
  if (mode == WriteMode::Create || mode == WriteMode::Add || mode == WriteMode::AddNewer) {
    for (const SourceFile& s : sources) {
      if (!used.count(s.entry.name)) AddSource(*sink, s);
    }
  }
  // The writer is closed and freed before the file is read back, so its bytes are all on disk when
  // they are changed.
  sink->Finish();
  sink.reset();
  if (!prefix.empty()) {
    // The writer counted offsets from its own first byte: shift them past
    // the program.
    struct stat st {};
    std::string bytes;
    bool ok = fstat(temp.fd(), &st) == 0;
    if (ok) {
      // The whole temporary file, program included, is read, changed in memory, and written back
      // at offset 0 at the same size.
      bytes.resize(static_cast<size_t>(st.st_size));
      ok = pread(temp.fd(), bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    }
    if (ok) {
      AdjustZipBytes(bytes, line.archive);
      ok = pwrite(temp.fd(), bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    }
    if (!ok) throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, line.archive));
  }
  // umask can only be read by setting it, so it is restored at once. A new archive gets 0666 minus
  // the umask (022 gives 0644); an existing one keeps its permission bits.
  const mode_t umaskNow = umask(0);
  umask(umaskNow);
  temp.Commit(exists ? (old.st_mode & 07777) : (0666 & ~umaskNow));
}

namespace {

class LibarchiveSink : public ArchiveSink {
 public:
  LibarchiveSink(LibraryKind kind, int fd, const ParsedCommandLine& line) : archive_(line.archive) {
    ScopedArcLocale locale;
    a_ = archive_write_new();
    bool ok = true;
    std::string value;
    switch (kind) {
      case LibraryKind::Zip: {
        ok = archive_write_set_format_zip(a_) == ARCHIVE_OK &&
             archive_write_set_format_option(a_, "zip", "hdrcharset", "CP932") == ARCHIVE_OK;
        // The last "-N" switch wins: "-0" stores, "-9" gives deflate level 9, and with no switch
        // the level is 6.
        int level = 6;
        for (const std::string& s : line.switches) {
          if (s.size() == 2 && s[0] == '-' && s[1] >= '0' && s[1] <= '9') level = s[1] - '0';
        }
        if (level == 0) {
          ok = ok && archive_write_set_format_option(a_, "zip", "compression", "store") == ARCHIVE_OK;
        } else {
          ok = ok && archive_write_set_format_option(a_, "zip", "compression", "deflate") == ARCHIVE_OK &&
               archive_write_set_format_option(a_, "zip", "compression-level", std::to_string(level).c_str()) ==
                   ARCHIVE_OK;
        }
        break;
      }
      case LibraryKind::SevenZip:
        ok = archive_write_set_format_7zip(a_) == ARCHIVE_OK &&
             archive_write_set_format_option(a_, "7zip", "compression", "lzma2") == ARCHIVE_OK;
        break;
      case LibraryKind::Tar:
        ok = archive_write_set_format_pax_restricted(a_) == ARCHIVE_OK;
        // -z is tried before -B. A level is passed only for a single digit 1 to 9; otherwise the
        // filter's default is used.
        if (line.Value("-z", value)) {
          ok = ok && archive_write_add_filter_gzip(a_) == ARCHIVE_OK;
          if (IsLevel(value)) ok = ok && archive_write_set_filter_option(a_, "gzip", "compression-level", value.c_str()) == ARCHIVE_OK;
        } else if (line.Value("-B", value)) {
          ok = ok && archive_write_add_filter_bzip2(a_) == ARCHIVE_OK;
          if (IsLevel(value)) ok = ok && archive_write_set_filter_option(a_, "bzip2", "compression-level", value.c_str()) == ARCHIVE_OK;
        }
        break;
      default:
        ok = false;
    }
    // One byte in the last block means the output is not padded out to a block size.
    ok = ok && archive_write_set_bytes_in_last_block(a_, 1) == ARCHIVE_OK && archive_write_open_fd(a_, fd) == ARCHIVE_OK;
    // An empty name makes Fail report the archive's name.
    if (!ok) Fail("");
  }
  ~LibarchiveSink() override {
    if (a_ != nullptr) archive_write_free(a_);
  }

  void Add(const WriteEntry& e, const std::string& data) override {
    ScopedArcLocale locale;
    struct archive_entry* entry = archive_entry_new();
    // A folder's stored name gets its trailing "/" only here.
    const std::string utf8 = platform::Cp932ToUtf8(e.name) + (e.dir ? "/" : "");
    archive_entry_update_pathname_utf8(entry, utf8.c_str());
    archive_entry_set_filetype(entry, e.dir ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, e.perm & 07777);
    archive_entry_set_mtime(entry, e.mtime, e.mtimeNsec);
    archive_entry_set_size(entry, e.dir ? 0 : static_cast<la_int64_t>(data.size()));
    // Warnings are accepted; anything worse makes Fail throw with the entry's name.
    bool ok = archive_write_header(a_, entry) >= ARCHIVE_WARN;
    archive_entry_free(entry);
    size_t done = 0;
    while (ok && done < data.size()) {
      // Data goes in chunks of at most 1 MiB, and a short write continues from done. A result of 0
      // or less ends the loop as a failure.
      const la_ssize_t n = archive_write_data(a_, data.data() + done, std::min<size_t>(data.size() - done, 1 << 20));
      if (n <= 0) {
        ok = false;
        break;
      }
      done += static_cast<size_t>(n);
    }
    ok = ok && archive_write_finish_entry(a_) >= ARCHIVE_WARN;
    if (!ok) Fail(e.name);
  }

  void Finish() override {
    ScopedArcLocale locale;
    const int rc = archive_write_close(a_);
    // Only ARCHIVE_OK counts: a warning at close is a failure here.
    if (rc != ARCHIVE_OK) Fail("");
  }

 private:
  // Accepts exactly one digit from 1 to 9.
  static bool IsLevel(const std::string& v) { return v.size() == 1 && v[0] >= '1' && v[0] <= '9'; }
  [[noreturn]] void Fail(const std::string& name) {
    throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, name.empty() ? archive_ : name));
  }
  std::string archive_;
  struct archive* a_ = nullptr;
};

}  // namespace

std::unique_ptr<ArchiveSink> MakeLibarchiveSink(LibraryKind kind, int fd, const ParsedCommandLine& line) {
  return std::make_unique<LibarchiveSink>(kind, fd, line);
}

}  // namespace pino::arclib
