/*
 * Reads archives through libarchive. The constructor opens the file and tries each candidate start
 * with TryOpen: the file's start, then the end of an executable image. TryOpen keeps the first
 * header it reads, so Next can hand it out before it reads further headers. A Source object feeds
 * libarchive the file region through pread-based callbacks, which lets an archive begin at any
 * offset. Next turns each header into an ArcEntry with UTF-8 and CP932 names, and ReadData streams
 * the current entry's data to a sink. Calls into libarchive run under ScopedArcLocale's UTF-8
 * thread locale.
 */
#include "archive/arclib/arc_reader.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "archive/arclib/arc_errors.h"
#include "archive/arclib/libarchive_library.h"
#include "platform/exe_image.h"
#include "platform/text.h"
#include "textdata/paths.h"
#include "textdata/zlib_library.h"

namespace pino::arclib {

// Only the first "%s" is replaced. A message without one, such as kMsgNoArchive, comes back
// unchanged.
std::string FormatArcMessage(std::string_view message, std::string_view arg) {
  std::string out(message);
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

namespace {

locale_t Utf8Locale() {
  // Built once on first use, trying two spellings of the locale name. When neither exists the
  // result is null, and ScopedArcLocale then leaves the thread's locale alone.
  static locale_t locale = [] {
    locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr)) l = newlocale(LC_ALL_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    return l;
  }();
  return locale;
}

// A stored name or link as UTF-8: valid UTF-8 stands, anything else is read
// as CP932 (old tar and ZIP tools wrote the system's code page).
std::string StoredToUtf8(const char* stored) {
  if (stored == nullptr) return {};
  std::string_view raw(stored);
  if (platform::IsValidUtf8(raw)) return std::string(raw);
  return platform::Cp932ToUtf8(raw);
}

std::string NormalizedName(std::string name) {
  // For example, ".\\./dir\\" becomes "././dir/", then "dir/", then "dir". The size > 1 test keeps
  // a lone "/".
  std::replace(name.begin(), name.end(), '\\', '/');
  while (name.size() >= 2 && name[0] == '.' && name[1] == '/') name.erase(0, 2);
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

// The name of a lone compressed file: the archive's name without the
// compression suffix.
std::string RawEntryName(const std::string& archivePath) {
  std::string base = FileNamePart(archivePath);
  const std::string ext = FileExtPart(base);
  // The guard keeps the name whole when the extension part is the entire name.
  if (!ext.empty() && ext.size() < base.size()) base.resize(base.size() - ext.size());
  return platform::Cp932ToUtf8(base);
}

}  // namespace

bool ArcEntry::IsDir() const { return type == AE_IFDIR; }
bool ArcEntry::IsRegular() const { return type == AE_IFREG; }
bool ArcEntry::IsSymlink() const { return type == AE_IFLNK; }

ScopedArcLocale::ScopedArcLocale() : previous_(nullptr) {
  locale_t l = Utf8Locale();
  // previous_ stays null when no UTF-8 locale exists, which tells the destructor there is nothing
  // to restore.
  if (l != static_cast<locale_t>(nullptr)) previous_ = uselocale(l);
}

ScopedArcLocale::~ScopedArcLocale() {
  if (previous_ != nullptr) uselocale(static_cast<locale_t>(previous_));
}

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
  const auto* p = static_cast<const Bytef*>(data);
  while (size > 0) {
    // zlib's crc32 takes a uInt length, so large buffers go in chunks of at most 1 << 30 bytes,
    // each chained on the previous CRC.
    const uInt n = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    crc = static_cast<uint32_t>(crc32(crc, p, n));
    p += n;
    size -= n;
  }
  return crc;
}

// The file region libarchive reads: from the archive's start to the end of
// the file.
struct ArcReader::Source {
  int fd = -1;
  // Absolute file offset where the archive begins. pos and length are relative to it, and length
  // reaches to the end of the file.
  uint64_t start = 0;
  uint64_t length = 0;
  uint64_t pos = 0;
  std::vector<char> buffer = std::vector<char>(64 * 1024);

  static la_ssize_t Read(struct archive* a, void* self, const void** out) {
    auto* s = static_cast<Source*>(self);
    // min keeps left at 0 rather than wrapping if pos has passed length.
    const uint64_t left = s->length - std::min(s->pos, s->length);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, s->buffer.size()));
    *out = s->buffer.data();
    // *out is set even at the end, where returning 0 tells libarchive there is no more data.
    if (want == 0) return 0;
    for (;;) {
      // Retries only on EINTR. A short read is returned as it stands, and pos advances by what was
      // read.
      const ssize_t n = pread(s->fd, s->buffer.data(), want, static_cast<off_t>(s->start + s->pos));
      if (n >= 0) {
        s->pos += static_cast<uint64_t>(n);
        return n;
      }
      if (errno != EINTR) {
        archive_set_error(a, errno, "read error");
        return -1;
      }
    }
  }
  static la_int64_t Skip(struct archive*, void* self, la_int64_t request) {
    auto* s = static_cast<Source*>(self);
    if (request <= 0) return 0;
    const uint64_t left = s->length - std::min(s->pos, s->length);
    // Clamped to what is left. libarchive receives the count actually skipped, 0 for a
    // non-positive request.
    const uint64_t n = std::min<uint64_t>(left, static_cast<uint64_t>(request));
    s->pos += n;
    return static_cast<la_int64_t>(n);
  }
  static la_int64_t Seek(struct archive*, void* self, la_int64_t offset, int whence) {
    auto* s = static_cast<Source*>(self);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<int64_t>(s->pos);
    if (whence == SEEK_END) base = static_cast<int64_t>(s->length);
    // For example, with length 100, offset -10 from SEEK_END gives 90. A negative target fails,
    // and one past the end is clamped to length.
    int64_t next = base + offset;
    if (next < 0) return ARCHIVE_FATAL;
    s->pos = std::min<uint64_t>(static_cast<uint64_t>(next), s->length);
    return static_cast<la_int64_t>(s->pos);
  }
};

ArcReader::ArcReader(LibraryKind kind, const std::string& path) : kind_(kind), path_(path) {
  ScopedArcLocale locale;
  fd_ = open(OsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // Directories and other non-regular files are refused as unopenable.
  if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    throw ArcFailure(kArcErrArcFileOpen, FormatArcMessage(kMsgArchiveOpen, path));
  }
  fileSize_ = static_cast<uint64_t>(st.st_size);
  // The archive at the start of the file, else behind a program's image. A
  // lone compressed file is a TAR32 archive too, but only behind a filter:
  // raw reading alone would take any file.
  std::vector<uint64_t> offsets{0};
  const int fd = fd_;
  const uint64_t size = fileSize_;
  platform::ReadAtFn readAt = [fd, size](uint64_t offset, uint64_t count) -> std::optional<std::string> {
    // Written as count > size - offset so the bounds check cannot overflow. A short read also
    // gives nullopt.
    if (offset > size || count > size - offset) return std::nullopt;
    std::string out(static_cast<size_t>(count), '\0');
    const ssize_t n = pread(fd, out.data(), out.size(), static_cast<off_t>(offset));
    if (n != static_cast<ssize_t>(out.size())) return std::nullopt;
    return out;
  };
  // The image end counts only when it lies strictly inside the file, so a plain executable adds no
  // second candidate.
  if (auto end = platform::ExeImageEnd(fileSize_, readAt); end && *end > 0 && *end < fileSize_) {
    offsets.push_back(*end);
  }
  for (uint64_t offset : offsets) {
    // The formatted read comes first. The raw, filtered read is tried only for Tar, and only after
    // the formatted read fails at that offset.
    if (TryOpen(offset, false)) return;
    if (kind_ == LibraryKind::Tar && TryOpen(offset, true)) return;
  }
  // No candidate opened, so the descriptor is closed before the throw, because the destructor will
  // not run for a constructor that throws.
  close(fd_);
  fd_ = -1;
  throw ArcFailure(kArcErrNotArcFile, FormatArcMessage(kMsgArchiveBroken, path));
}

ArcReader::~ArcReader() {
  Close();
  if (fd_ >= 0) close(fd_);
}

// The reader is freed before source_, because the reader's callbacks hold a pointer to it.
void ArcReader::Close() {
  if (a_ != nullptr) {
    ScopedArcLocale locale;
    archive_read_free(a_);
    a_ = nullptr;
  }
  source_.reset();
}

bool ArcReader::TryOpen(uint64_t offset, bool raw) {
  // Discards any earlier attempt's reader and source. The constructor only passes offsets within
  // fileSize_.
  Close();
  source_ = std::make_unique<Source>();
  source_->fd = fd_;
  source_->start = offset;
  source_->length = fileSize_ - offset;
  a_ = archive_read_new();
  switch (kind_) {
    case LibraryKind::Lha:
      archive_read_support_format_lha(a_);
      archive_read_set_format_option(a_, "lha", "hdrcharset", "CP932");
      break;
    case LibraryKind::Zip:
      // No character set for ZIP: a name without the UTF-8 flag comes as
      // stored, and StoredToUtf8 takes it as UTF-8 when it is valid UTF-8
      // (Linux zip tools write such names without the flag), else as CP932.
      archive_read_support_format_zip(a_);
      break;
    case LibraryKind::Cab:
      archive_read_support_format_cab(a_);
      archive_read_set_format_option(a_, "cab", "hdrcharset", "CP932");
      break;
    case LibraryKind::Rar:
      archive_read_support_format_rar(a_);
      archive_read_support_format_rar5(a_);
      archive_read_set_format_option(a_, "rar", "hdrcharset", "CP932");
      break;
    case LibraryKind::SevenZip:
      archive_read_support_format_7zip(a_);
      break;
    case LibraryKind::Tar:
      archive_read_support_filter_all(a_);
      if (raw) {
        archive_read_support_format_raw(a_);
      } else {
        archive_read_support_format_tar(a_);
        archive_read_support_format_cpio(a_);
        archive_read_support_format_ar(a_);
      }
      break;
  }
  archive_read_set_callback_data(a_, source_.get());
  archive_read_set_read_callback(a_, &Source::Read);
  archive_read_set_skip_callback(a_, &Source::Skip);
  archive_read_set_seek_callback(a_, &Source::Seek);
  if (archive_read_open1(a_) != ARCHIVE_OK) {
    Close();
    return false;
  }
  struct archive_entry* entry = nullptr;
  // The first header is read here to prove that a format accepts the file. It is kept in pending_
  // for Next.
  const int r = archive_read_next_header(a_, &entry);
  if (r == ARCHIVE_EOF) {
    // An empty archive is one only when a format claimed the file.
    if (archive_format(a_) == 0) {
      Close();
      return false;
    }
    pendingEof_ = true;
  } else if (r < ARCHIVE_WARN) {
    Close();
    return false;
  } else {
    pending_ = entry;
  }
  // A raw read with no compression filter would accept any file, so it counts only when a
  // decompression filter was recognised.
  if (raw && archive_filter_code(a_, 0) == ARCHIVE_FILTER_NONE) {
    Close();
    return false;
  }
  raw_ = raw;
  return true;
}

void ArcReader::Broken() { throw ArcFailure(kArcErrNotArcFile, FormatArcMessage(kMsgArchiveBroken, path_)); }

bool ArcReader::Next(ArcEntry& out) {
  if (a_ == nullptr) return false;
  ScopedArcLocale locale;
  struct archive_entry* entry = nullptr;
  // The first call hands out the header TryOpen already read, or ends at once for an empty
  // archive.
  if (first_) {
    first_ = false;
    if (pendingEof_) return false;
    entry = pending_;
  } else {
    const int r = archive_read_next_header(a_, &entry);
    if (r == ARCHIVE_EOF) return false;
    if (r < ARCHIVE_WARN) Broken();
  }
  out = ArcEntry{};
  const char* stored = archive_entry_pathname(entry);
  // Falls back to the UTF-8 form when no stored form of the name is available.
  if (stored == nullptr) stored = archive_entry_pathname_utf8(entry);
  // In raw mode the stored name is ignored, and the entry is named after the archive file.
  out.osName = raw_ ? RawEntryName(path_) : NormalizedName(StoredToUtf8(stored));
  out.name = platform::Utf8ToCp932(out.osName);
  if (const char* link = archive_entry_symlink(entry)) out.linkTarget = StoredToUtf8(link);
  if (const char* link = archive_entry_hardlink(entry)) out.hardlink = NormalizedName(StoredToUtf8(link));
  out.hasSize = archive_entry_size_is_set(entry) != 0;
  out.size = out.hasSize ? archive_entry_size(entry) : 0;
  out.hasMtime = archive_entry_mtime_is_set(entry) != 0;
  out.mtime = archive_entry_mtime(entry);
  out.mtimeNsec = archive_entry_mtime_nsec(entry);
  out.hasAtime = archive_entry_atime_is_set(entry) != 0;
  out.atime = archive_entry_atime(entry);
  out.hasBirthtime = archive_entry_birthtime_is_set(entry) != 0;
  out.birthtime = archive_entry_birthtime(entry);
  out.type = archive_entry_filetype(entry);
  // A missing file type is treated as a regular file, and so is every hard link.
  if (out.type == 0) out.type = AE_IFREG;
  if (!out.hardlink.empty()) out.type = AE_IFREG;
  out.perm = archive_entry_perm(entry);
  if (const char* f = archive_format_name(a_)) out.format = f;
  return true;
}

// Reads the current entry's data. It stops at the entry's end or as soon as the sink returns
// false, and throws on a read error.
void ArcReader::ReadData(const std::function<bool(const void* data, size_t size)>& sink) {
  ScopedArcLocale locale;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const la_ssize_t n = archive_read_data(a_, buffer.data(), buffer.size());
    if (n == 0) return;
    if (n < 0) Broken();
    if (!sink(buffer.data(), static_cast<size_t>(n))) return;
  }
}

int64_t ArcReader::RawPosition() {
  if (a_ == nullptr) return 0;
  // Index -1 asks for the bytes the last filter has consumed, so the count is in compressed bytes.
  return archive_filter_bytes(a_, -1);
}

// Picks a code from the outermost filter and whether the read is raw. For example, gzip under a
// tar format gives 2 and a lone gzip file gives 4. Other filters, or no open archive, give 0.
int ArcReader::TarArchiveType() {
  if (a_ == nullptr) return 0;
  const int filter = archive_filter_code(a_, 0);
  switch (filter) {
    case ARCHIVE_FILTER_NONE:
      return raw_ ? 0 : 1;
    case ARCHIVE_FILTER_GZIP:
      return raw_ ? 4 : 2;
    case ARCHIVE_FILTER_COMPRESS:
      return raw_ ? 5 : 3;
    case ARCHIVE_FILTER_BZIP2:
      return raw_ ? 7 : 6;
    default:
      return 0;
  }
}

}  // namespace pino::arclib
