/*
 * Builds a cabinet archive in memory and writes it to a file descriptor in one pass at the end.
 * Add skips folders and appends each file's data to one shared folder buffer, recording its offset
 * and size. Finish cuts that buffer into 32 KB MSZIP blocks, then builds the file records and the
 * header from the block sizes. It writes header, records and blocks in that order. Finish must
 * come after every Add, since the header needs every file and every block size.
 */
#include "archive/arclib/cab_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "archive/arclib/arc_errors.h"
#include "archive/arclib/arclib.h"
#include "textdata/zlib_library.h"

namespace pino::arclib {
namespace {

constexpr size_t kBlock = 32768;
constexpr size_t kMaxFiles = 65535;
constexpr uint64_t kMaxInput = 0x7FFFFFFF;

void PutU16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& s, uint32_t v) {
  PutU16(s, v & 0xFFFF);
  PutU16(s, v >> 16);
}

// The cabinet checksum: the bytes taken four at a time as little-endian
// words and XORed; a tail of one to three bytes forms a last word with its
// first byte highest.
uint32_t CabChecksum(const uint8_t* p, size_t n, uint32_t seed) {
  uint32_t sum = seed;
  size_t words = n / 4;
  while (words-- > 0) {
    sum ^= static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
    p += 4;
  }
  uint32_t last = 0;
  switch (n % 4) {
    case 3:
      last |= static_cast<uint32_t>(*p++) << 16;
      [[fallthrough]];
    case 2:
      last |= static_cast<uint32_t>(*p++) << 8;
      [[fallthrough]];
    case 1:
      last |= *p++;
      break;
    default:
      break;
  }
  return sum ^ last;
}

class CabSink : public ArchiveSink {
 public:
  CabSink(int fd, std::string archive) : fd_(fd), archive_(std::move(archive)) {}

  void Add(const WriteEntry& e, const std::string& data) override {
    if (e.dir) return;  // a cabinet holds files only
    // The file count goes into a 16-bit header field, and each offset must fit the 32-bit casts
    // below.
    if (files_.size() >= kMaxFiles || folder_.size() + data.size() > kMaxInput) {
      throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, archive_));
    }
    File f;
    f.entry = e;
    f.offset = static_cast<uint32_t>(folder_.size());
    f.size = static_cast<uint32_t>(data.size());
    files_.push_back(std::move(f));
    folder_ += data;
  }

  void Finish() override {
    // The blocks first: the header needs their sizes.
    std::vector<std::string> blocks;
    z_stream z{};
    // Window bits of -15 give a raw deflate stream with no zlib header or trailer, so the block
    // holds only "CK" and deflate data.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) Fail();
    for (size_t at = 0; at < folder_.size(); at += kBlock) {
      const size_t n = std::min(kBlock, folder_.size() - at);
      // Each block is reset to a fresh, finished stream. The dictionary is then the preceding
      // input: at 65536 it is bytes 32768 to 65535, and the first block has none.
      deflateReset(&z);
      if (at > 0) {
        const size_t dict = std::min(kBlock, at);
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(folder_.data() + at - dict),
                             static_cast<uInt>(dict));
      }
      // The two extra bytes hold the "CK" signature ahead of the deflate output.
      std::string out(deflateBound(&z, n) + 2, '\0');
      out[0] = 'C';
      out[1] = 'K';
      z.next_in = reinterpret_cast<Bytef*>(folder_.data() + at);
      z.avail_in = static_cast<uInt>(n);
      z.next_out = reinterpret_cast<Bytef*>(out.data() + 2);
      z.avail_out = static_cast<uInt>(out.size() - 2);
      if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
        deflateEnd(&z);
        Fail();
      }
      // Trims the buffer to the bytes deflate actually produced, signature included.
      out.resize(out.size() - z.avail_out);
      std::string block;
      // Zero placeholder for the checksum. The compressed size counts "CK", and the uncompressed
      // size is n.
      PutU32(block, 0);
      PutU16(block, static_cast<uint32_t>(out.size()));
      PutU16(block, static_cast<uint32_t>(n));
      // The data's checksum seeds a second pass over the four size bytes that follow the checksum
      // field.
      const uint32_t sum = CabChecksum(reinterpret_cast<const uint8_t*>(block.data() + 4), 4,
                                       CabChecksum(reinterpret_cast<const uint8_t*>(out.data()), out.size(), 0));
      block[0] = static_cast<char>(sum & 0xFF);
      block[1] = static_cast<char>((sum >> 8) & 0xFF);
      block[2] = static_cast<char>((sum >> 16) & 0xFF);
      block[3] = static_cast<char>(sum >> 24);
      blocks.push_back(block + out);
    }
    deflateEnd(&z);

    std::string fileRecords;
    for (const File& f : files_) {
      uint16_t date = 0;
      uint16_t time = 0;
      DosDateTime(f.entry.mtime, date, time);
      PutU32(fileRecords, f.size);
      PutU32(fileRecords, f.offset);
      PutU16(fileRecords, 0);  // folder 0
      PutU16(fileRecords, date);
      PutU16(fileRecords, time);
      // DOS attributes: 0x20 is archive, and 0x21 adds read-only when the owner-write bit is
      // clear.
      PutU16(fileRecords, (f.entry.perm & 0200) ? 0x20 : 0x21);
      std::string name = f.entry.name;
      std::replace(name.begin(), name.end(), '/', '\\');
      fileRecords += name;
      fileRecords += '\0';
    }
    constexpr uint32_t kHeader = 36;
    constexpr uint32_t kFolder = 8;
    const uint32_t dataStart = kHeader + kFolder + static_cast<uint32_t>(fileRecords.size());
    uint64_t total = dataStart;
    for (const std::string& b : blocks) total += b.size();
    // The cabinet size is a 32-bit field and the block count a 16-bit one.
    if (total > UINT32_MAX || blocks.size() > 0xFFFF) Fail();
    std::string h;
    h += "MSCF";
    PutU32(h, 0);
    PutU32(h, static_cast<uint32_t>(total));
    PutU32(h, 0);
    PutU32(h, kHeader + kFolder);  // the first file record
    PutU32(h, 0);
    h += '\x03';  // version 1.3
    h += '\x01';
    PutU16(h, 1);  // one folder
    PutU16(h, static_cast<uint32_t>(files_.size()));
    PutU16(h, 0);  // flags
    PutU16(h, 0);  // set id
    PutU16(h, 0);  // cabinet number
    // The folder record follows the 36-byte header here, so h ends at byte 44, where the file
    // records start. It gives where the blocks begin, how many there are and their compression.
    PutU32(h, dataStart);
    PutU16(h, static_cast<uint32_t>(blocks.size()));
    PutU16(h, 1);  // MSZIP
    Write(h);
    Write(fileRecords);
    for (const std::string& b : blocks) Write(b);
  }

 private:
  struct File {
    WriteEntry entry;
    uint32_t offset = 0;
    uint32_t size = 0;
  };
  [[noreturn]] void Fail() { throw ArcFailure(kArcErrCannotWrite, FormatArcMessage(kMsgCannotWrite, archive_)); }
  // Loops because write may accept only part of the buffer.
  void Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) Fail();
      done += static_cast<size_t>(n);
    }
  }
  int fd_;
  std::string archive_;
  std::vector<File> files_;
  std::string folder_;
};

}  // namespace

std::unique_ptr<ArchiveSink> MakeCabSink(int fd, const std::string& archive) {
  return std::make_unique<CabSink>(fd, archive);
}

}  // namespace pino::arclib
