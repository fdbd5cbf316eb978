/*
 * Finds, extracts and writes the fMix container that a stand-alone program carries behind its
 * executable image. FileView reads bounded ranges of one open file and serves any range inside its
 * first 4096 bytes from a single cached read. TrailerStart, ElfImageEnd and PeImageEnd each
 * propose a container offset, which HasContainerAt must then confirm. ExtractExeOverlay tries the
 * trailer, then the ELF end, then the PE end, while ImageSize (used by ExeImageSize and
 * JoinExeAndContainer) tries only the trailer and the ELF end. JoinExeAndContainer writes the stub
 * image, the container and a trailer, so the next read finds the container through TrailerStart.
 */
#include "system/exe_overlay.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/exe_image.h"
#include "textdata/paths.h"
#include "system/file_mix.h"
#include "system/mix_io.h"

namespace pino {
namespace {

// Eight magic bytes; together with the little-endian u64 offset after them they make the 16-byte
// trailer.
constexpr char kTrailerMagic[] = "fMixTail";
constexpr uint64_t kTrailerSize = 16;
// The container's fixed header of magic, version, entry count and total size; a tail shorter than
// this cannot hold a container.
constexpr uint64_t kContainerHeaderSize = 11;

// Reads fixed-size fields of an open file. Reads past the end give nothing
// (the structure lies about its size); read errors throw.
class FileView {
 public:
  FileView(int fd, uint64_t size, const std::string& name) : fd_(fd), size_(size), name_(name) {}
  uint64_t size() const { return size_; }

  std::optional<std::string> Bytes(uint64_t offset, uint64_t count) const {
    // Written as count > size_ - offset so that offset + count cannot wrap around; a range that
    // ends exactly at the file's end is still allowed.
    if (offset > size_ || count > size_ - offset) return std::nullopt;
    // The headers lie at the start: its fields come from one read of it
    // (every run looks behind its own executable for a container).
    if (offset + count <= kHeadSize) {
      if (!headRead_) {
        if (!mixio::ReadAt(fd_, 0, static_cast<size_t>(std::min(size_, kHeadSize)), head_))
          throw EFileMix(FileMixIoMessage(name_));
        headRead_ = true;
      }
      // head_ holds min(size_, 4096) bytes, and the first check already keeps offset + count
      // within size_, so substr never runs short, even for a file smaller than 4096 bytes.
      return head_.substr(static_cast<size_t>(offset), static_cast<size_t>(count));
    }
    std::string out;
    if (!mixio::ReadAt(fd_, offset, static_cast<size_t>(count), out)) throw EFileMix(FileMixIoMessage(name_));
    return out;
  }
  // An unsigned integer of width bytes.
  std::optional<uint64_t> Uint(uint64_t offset, int width, bool bigEndian = false) const {
    auto b = Bytes(offset, width);
    if (!b) return std::nullopt;
    uint64_t v = 0;
    // Little-endian takes the last byte first, so it ends up in the high end: bytes 34 12 with
    // width 2 give 0x12, then 0x1234.
    for (int i = 0; i < width; ++i) {
      auto byte = static_cast<unsigned char>((*b)[bigEndian ? i : width - 1 - i]);
      v = (v << 8) | byte;
    }
    return v;
  }
  bool HasContainerAt(uint64_t offset) const {
    // There must be room for a whole 11-byte header at offset, not only for the four magic bytes.
    if (offset >= size_ || size_ - offset < kContainerHeaderSize) return false;
    auto magic = Bytes(offset, 4);
    return magic && *magic == "fMix";
  }

 private:
  static constexpr uint64_t kHeadSize = 4096;
  int fd_;
  uint64_t size_;
  const std::string& name_;
  mutable std::string head_;
  mutable bool headRead_ = false;
};

// The container's offset from the trailer, when a valid trailer is there.
std::optional<uint64_t> TrailerStart(const FileView& f) {
  if (f.size() < kTrailerSize) return std::nullopt;
  auto tail = f.Bytes(f.size() - kTrailerSize, 8);
  if (!tail || *tail != kTrailerMagic) return std::nullopt;
  auto offset = f.Uint(f.size() - 8, 8);
  // The offset must lie before the trailer itself; f.size() - kTrailerSize cannot underflow here
  // because of the size check above.
  if (!offset || *offset >= f.size() - kTrailerSize) return std::nullopt;
  return offset;
}

// The image-end readers over an open file.
platform::ReadAtFn Reader(const FileView& f) {
  // The lambda keeps a reference to f, so the returned reader must not outlive the FileView it
  // reads.
  return [&f](uint64_t offset, uint64_t count) { return f.Bytes(offset, count); };
}

std::optional<uint64_t> ElfImageEnd(const FileView& f) { return platform::ElfImageEnd(f.size(), Reader(f)); }
std::optional<uint64_t> PeImageEnd(const FileView& f) { return platform::PeImageEnd(f.size(), Reader(f)); }

bool CopyFileInto(mixio::ReplacingFile& out, const std::string& osPath) {
  mixio::Fd in = mixio::OpenForRead(osPath);
  if (!in.valid()) return false;
  int64_t size = mixio::FileSize(in.get());
  // Copies the whole source from offset 0; false when it cannot be opened, its size is unknown or
  // the copy fails.
  return size >= 0 && out.CopyFrom(in.get(), 0, static_cast<uint64_t>(size));
}

// An open executable's image size (see ExeImageSize).
uint64_t ImageSize(const FileView& f) {
  // Unlike ExtractExeOverlay, no PE end is tried here; a file with neither a confirmed trailer nor
  // a container at its ELF end counts wholly as image.
  if (auto t = TrailerStart(f); t && f.HasContainerAt(*t)) return *t;
  if (auto e = ElfImageEnd(f); e && f.HasContainerAt(*e)) return *e;
  return f.size();
}

}  // namespace

bool ExtractExeOverlay(const std::string& exeFileName, std::string& stream) {
  mixio::Fd fd = mixio::OpenForRead(OsPath(exeFileName));
  if (!fd.valid()) throw EFileMix(FileMixIoMessage(exeFileName));
  const int64_t size = mixio::FileSize(fd.get());
  if (size < 0) throw EFileMix(FileMixIoMessage(exeFileName));
  const FileView f(fd.get(), static_cast<uint64_t>(size), exeFileName);

  uint64_t start = 0;
  uint64_t end = f.size();
  if (auto t = TrailerStart(f); t && f.HasContainerAt(*t)) {
    start = *t;
    // Only the trailer path leaves the 16 trailer bytes out of the stream; the other paths run to
    // the file's end.
    end = f.size() - kTrailerSize;
  } else if (auto e = ElfImageEnd(f)) {
    start = *e;
  } else if (auto p = PeImageEnd(f)) {
    start = *p;
  } else {
    return false;
  }
  // HasContainerAt is checked first: it rejects a start at or past the end, so end - start is
  // never computed with start > end.
  if (!f.HasContainerAt(start) || end - start < kContainerHeaderSize) return false;
  auto bytes = f.Bytes(start, end - start);
  if (!bytes) return false;
  stream = std::move(*bytes);
  return true;
}

bool JoinFiles(const std::string& outFileName, const std::string& firstFileName,
               const std::string& secondFileName) {
  try {
    mixio::ReplacingFile out(OsPath(outFileName));
    // The && chain stops at the first failed copy, so Commit is reached only after both files are
    // written; exceptions also give false.
    return CopyFileInto(out, OsPath(firstFileName)) &&
           CopyFileInto(out, OsPath(secondFileName)) && out.Commit();
  } catch (const std::exception&) {
    return false;
  }
}

uint64_t ExeImageSize(const std::string& exeFileName) {
  mixio::Fd fd = mixio::OpenForRead(OsPath(exeFileName));
  if (!fd.valid()) throw EFileMix(FileMixIoMessage(exeFileName));
  const int64_t size = mixio::FileSize(fd.get());
  if (size < 0) throw EFileMix(FileMixIoMessage(exeFileName));
  return ImageSize(FileView(fd.get(), static_cast<uint64_t>(size), exeFileName));
}

bool JoinExeAndContainer(const std::string& outFileName, const std::string& stubFileName,
                         const std::string& containerFileName) {
  try {
    mixio::Fd stub = mixio::OpenForRead(OsPath(stubFileName));
    if (!stub.valid()) return false;
    const int64_t stubSize = mixio::FileSize(stub.get());
    if (stubSize < 0) return false;
    // A stand-alone program as the stub: its own container is not carried on.
    const uint64_t image = ImageSize(FileView(stub.get(), static_cast<uint64_t>(stubSize), stubFileName));
    mixio::ReplacingFile out(OsPath(outFileName));
    // The stub is copied only up to its image size, so a stand-alone stub contributes its runtime
    // without its own container and trailer.
    if (!out.SetMode(0755) || !out.CopyFrom(stub.get(), 0, image)) return false;
    // The position after the stub bytes is the container's offset in the output.
    const uint64_t containerStart = out.Position();
    if (!CopyFileInto(out, OsPath(containerFileName))) return false;
    std::string trailer(kTrailerMagic, 8);
    // A little-endian u64, as TrailerStart reads it: a stub image of 1000 bytes gives E8 03 00 00
    // 00 00 00 00 after the magic.
    for (int i = 0; i < 8; ++i) trailer += static_cast<char>((containerStart >> (8 * i)) & 0xFF);
    // Commit runs only when every earlier step succeeded; any exception thrown on the way also
    // yields false.
    return out.Write(trailer) && out.Commit();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace pino
