/*
 * Rewrites the offsets of a ZIP that follows other bytes so that they count from the file's start
 * (AdjustZip*) or from the ZIP itself (StripZipPrefix), and reports those leading bytes
 * (ZipPrefix). Layout finds the end record, walks the central directory and collects the position
 * and width of each offset field, Zip64 ones included. It also records the gap between where the
 * directory really sits and where it is recorded. Shift adds one delta to every collected field,
 * and Replace writes the whole in-memory file back through a temporary file.
 */
#include "archive/arclib/zip_sfx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

#include "archive/arclib/arc_errors.h"
#include "textdata/paths.h"

namespace pino::arclib {
namespace {

// Little-endian read of width bytes: the bytes 34 12 at width 2 give 0x1234. Callers keep at +
// width inside b.
uint64_t Get(const std::string& b, size_t at, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}
void Set(std::string& b, size_t at, int width, uint64_t v) {
  for (int i = 0; i < width; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One offset to rewrite: its byte position in the file and its width, 4 or 8.
struct OffsetField {
  size_t at;
  int width;
};

// Where a ZIP's offsets are, and how far the recorded offsets are from the
// true positions in the file (what precedes an unadjusted ZIP).
struct ZipLayout {
  std::vector<OffsetField> fields;
  uint64_t shift = 0;
  uint64_t firstLocal = UINT64_MAX;  // the smallest recorded local offset
};

[[noreturn]] void Broken(const std::string& path) {
  throw ArcFailure(kArcErrNotArcFile, FormatArcMessage(kMsgArchiveBroken, path));
}

// Searches backward from the last place a 22-byte end record fits, and no further back than 65535
// bytes (the largest comment length) before that place.
ZipLayout Layout(const std::string& b, const std::string& path) {
  if (b.size() < 22) Broken(path);
  size_t eocd = std::string::npos;
  // For a 100000-byte file, lowest is 100000 - 22 - 65535 = 34443.
  const size_t lowest = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
  // The post-decrement visits positions size - 22 down to lowest, both included.
  for (size_t at = b.size() - 22 + 1; at-- > lowest;) {
    if (b.compare(at, 4, "PK\5\6") == 0) {
      eocd = at;
      break;
    }
  }
  if (eocd == std::string::npos) Broken(path);
  ZipLayout z;
  uint64_t cdSize = Get(b, eocd + 12, 4);
  uint64_t cdOffset = Get(b, eocd + 16, 4);
  uint64_t entries = Get(b, eocd + 10, 2);
  size_t cdEnd = eocd;
  // 0xFFFFFFFF means that the real offset is in the Zip64 record, so the 32-bit field is not
  // collected.
  if (cdOffset != 0xFFFFFFFF) z.fields.push_back({eocd + 16, 4});
  // The Zip64 locator sits 20 bytes before the end record, and the Zip64 end record is taken to be
  // exactly 56 bytes before the locator. The locator's pointer to that record and the record's
  // directory offset are both collected.
  if (eocd >= 20 + 56 && b.compare(eocd - 20, 4, "PK\6\7") == 0) {
    const size_t locator = eocd - 20;
    size_t z64 = locator - 56;
    if (b.compare(z64, 4, "PK\6\6") != 0) Broken(path);
    z.fields.push_back({locator + 8, 8});
    z.fields.push_back({z64 + 48, 8});
    cdSize = Get(b, z64 + 40, 8);
    cdOffset = Get(b, z64 + 48, 8);
    entries = Get(b, z64 + 32, 8);
    cdEnd = z64;
  }
  if (cdSize > cdEnd) Broken(path);
  // The directory's true start comes from its end and its size: a 100-byte directory ending at
  // 5000 and recorded at 4000 gives cd 4900 and shift 900.
  const uint64_t cd = cdEnd - cdSize;
  if (cd < cdOffset) Broken(path);
  z.shift = cd - cdOffset;
  size_t at = cd;
  for (uint64_t i = 0; i < entries; ++i) {
    if (at + 46 > cdEnd || b.compare(at, 4, "PK\1\2") != 0) Broken(path);
    const size_t nameLen = Get(b, at + 28, 2);
    const size_t extraLen = Get(b, at + 30, 2);
    const size_t commentLen = Get(b, at + 32, 2);
    const size_t extra = at + 46 + nameLen;
    if (extra + extraLen + commentLen > cdEnd) Broken(path);
    if (Get(b, at + 42, 4) != 0xFFFFFFFF) {
      z.fields.push_back({at + 42, 4});
      z.firstLocal = std::min<uint64_t>(z.firstLocal, Get(b, at + 42, 4));
    } else {
      // The Zip64 field: the sizes that overflowed come first.
      for (size_t e = extra; e + 4 <= extra + extraLen;) {
        const size_t id = Get(b, e, 2);
        const size_t len = Get(b, e + 2, 2);
        if (id == 1) {
          size_t pos = e + 4;
          // The Zip64 extra field holds the uncompressed size (+24), then the compressed size
          // (+20), then the offset, each present only when its header value is 0xFFFFFFFF.
          if (Get(b, at + 24, 4) == 0xFFFFFFFF) pos += 8;
          if (Get(b, at + 20, 4) == 0xFFFFFFFF) pos += 8;
          if (pos + 8 > e + 4 + len) Broken(path);
          z.fields.push_back({pos, 8});
          z.firstLocal = std::min<uint64_t>(z.firstLocal, Get(b, pos, 8));
          break;
        }
        e += 4 + len;
      }
    }
    at = extra + extraLen + commentLen;
  }
  // With no entry offsets, for instance a ZIP with zero entries, the first header is taken to be
  // where the directory is recorded.
  if (z.firstLocal == UINT64_MAX) z.firstLocal = cdOffset;
  return z;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(OsPath(path), std::ios::binary);
  if (!in) throw ArcFailure(kArcErrArcFileOpen, FormatArcMessage(kMsgArchiveOpen, path));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file through a temporary file beside it.
void Replace(const std::string& path, const std::string& bytes) {
  const std::string os = OsPath(path);
  struct stat st {};
  // Keeps the file's permission bits, or uses 0644 when stat fails.
  const mode_t mode = stat(os.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  const size_t slash = os.rfind('/');
  // The temporary ".name.XXXXXX" sits in the same folder, so rename replaces the file within one
  // filesystem.
  std::string pattern = (slash == std::string::npos ? std::string() : os.substr(0, slash + 1)) + "." +
                        (slash == std::string::npos ? os : os.substr(slash + 1)) + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, path));
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  fchmod(fd, mode);
  ok = ok && fsync(fd) == 0;
  // close runs even after a failed write; on any failure the temporary file is removed and the
  // original stays.
  ok = close(fd) == 0 && ok;
  if (!ok || rename(pattern.c_str(), os.c_str()) != 0) {
    unlink(pattern.c_str());
    throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, path));
  }
}

// A negative delta wraps as uint64_t, and the modular sum then subtracts; Set keeps only the
// field's width.
void Shift(std::string& b, const ZipLayout& z, int64_t delta) {
  for (const OffsetField& f : z.fields) Set(b, f.at, f.width, Get(b, f.at, f.width) + static_cast<uint64_t>(delta));
}

}  // namespace

void AdjustZipBytes(std::string& bytes, const std::string& path) {
  const ZipLayout z = Layout(bytes, path);
  Shift(bytes, z, static_cast<int64_t>(z.shift));
}

void AdjustZipOffsets(const std::string& path) {
  std::string b = ReadAll(path);
  const ZipLayout z = Layout(b, path);
  // Offsets that already count from the file's start are left as they are, and the file is not
  // rewritten.
  if (z.shift == 0) return;
  Shift(b, z, static_cast<int64_t>(z.shift));
  Replace(path, b);
}

std::string ZipPrefix(const std::string& path) {
  try {
    const std::string b = ReadAll(path);
    // A file that begins with "PK" is taken as a plain ZIP with nothing before it.
    if (b.compare(0, 2, "PK") == 0) return {};
    const ZipLayout z = Layout(b, path);
    const uint64_t start = z.firstLocal + z.shift;
    // A prefix is reported only when the recorded first offset, shifted, lands on a local-header
    // signature.
    if (start > b.size() || b.compare(start, 4, "PK\3\4") != 0) return {};
    return b.substr(0, start);
  } catch (const ArcFailure&) {
    return {};
  }
}

void StripZipPrefix(const std::string& path) {
  std::string b = ReadAll(path);
  const ZipLayout z = Layout(b, path);
  const uint64_t start = z.firstLocal + z.shift;  // where the first local header is
  if (start == 0) return;
  if (start > b.size() || b.compare(start, 4, "PK\3\4") != 0) Broken(path);
  // The new offset is the true position minus start. With a 1000-byte prefix and offsets already
  // adjusted (shift 0), the delta is -1000; with unadjusted offsets (shift 1000, firstLocal 0),
  // start is 1000 and the delta is 0.
  Shift(b, z, static_cast<int64_t>(z.shift) - static_cast<int64_t>(start));
  Replace(path, b.substr(start));
}

}  // namespace pino::arclib
