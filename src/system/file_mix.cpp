/*
 * Writes and reads the fMix container described in file_mix.h. TFileMixWriter turns each
 * path=name=flag line into one directory entry and one payload. It first writes a header with
 * total size 0 and a zeroed directory, then for each line writes the entry into its slot and
 * appends the payload, and finally rewrites the header with the total size. TFileMixReader checks
 * the header and the directory once in its constructor, fills a TFileMixHash with the stored
 * names, and later reads payloads from the file it keeps open. Both sides pass flag-1 payloads
 * through ScrambleStream.
 */
#include "system/file_mix.h"

#include <limits>
#include <utility>

#include "textdata/paths.h"
#include "system/cipher.h"
#include "textdata/sjis_string.h"

namespace pino {
namespace {

constexpr size_t kHeaderSize = 11;
constexpr size_t kEntrySize = 265;
constexpr size_t kNameField = 256;
// A name keeps at most 255 bytes, so its 256-byte field always ends with a NUL; 65535 is the most
// entries a u16 count can hold.
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxEntries = 65535;

void PutU16(std::string& out, size_t pos, uint32_t v) {
  out[pos] = static_cast<char>(v & 0xFF);
  out[pos + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& out, size_t pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t GetU16(std::string_view in, size_t pos) {
  return static_cast<unsigned char>(in[pos]) | static_cast<uint32_t>(static_cast<unsigned char>(in[pos + 1])) << 8;
}
uint32_t GetU32(std::string_view in, size_t pos) {
  uint32_t v = 0;
  // Bytes are taken from the highest address down: 78 56 34 12 give 0x12345678.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[pos + i]);
  return v;
}

std::string Header(size_t count, uint32_t totalSize) {
  std::string h(kHeaderSize, '\0');
  h.replace(0, 4, "fMix");
  h[4] = 1;  // version
  PutU16(h, 5, static_cast<uint32_t>(count));
  // totalSize is 0 in the first, placeholder header and the file's final size in the header
  // written last.
  PutU32(h, 7, totalSize);
  return h;
}

// The flag text as a number the way the original tools read it: optional
// leading blanks, an optional sign and decimal digits, nothing else; anything
// that is not such a number counts as 0.
long ParseFlag(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // A text that is empty, or only a sign, gives 0.
  if (i == text.size()) return 0;
  long value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Values beyond the int32 range count as 0, like any other non-number. For example, "300"
    // gives 300 and "-5" gives -5, and SaveToFile rejects both.
    if (value > std::numeric_limits<int32_t>::max()) return 0;
  }
  return negative ? -value : value;
}

}  // namespace

std::string FileMixFormatMessage(std::string_view fileName) {
  std::string m = "\"";
  m += fileName;
  m += "\"は、TFileMixHeaderでは形式が違うため読めません。";
  return m;
}

std::string FileMixIoMessage(std::string_view fileName) {
  std::string m = "ファイル\"";
  m += fileName;
  m += "\"の、読み込みか書き込みに、失敗しました。";
  return m;
}

std::string SplitToken(std::string_view delimiter, std::string& source) {
  return GetToken(delimiter, source, /*stopAtNul=*/true);
}

std::string FileMixUpperCase(std::string_view name) { return JUpperCase(name); }

// ---- TFileMixHash ----

int TFileMixHash::BucketOf(std::string_view name) {
  unsigned sum = 0;
  for (unsigned char c : name) sum += c;
  // For example, "AB" sums to 65 + 66 = 131 and lands in bucket 131; names that differ only in
  // byte order share a bucket.
  return static_cast<int>(sum % kBuckets);
}

int TFileMixHash::Add(std::unique_ptr<TFileMixHashNode> node) {
  if (!node) return -1;
  auto& bucket = buckets_[BucketOf(node->Name)];
  for (auto& existing : bucket) {
    if (existing->Name == node->Name) {
      // Replacing in place keeps the bucket's order and the count, and the old node is destroyed.
      existing = std::move(node);
      return count_;
    }
  }
  bucket.push_back(std::move(node));
  return ++count_;
}

const TFileMixHashNode* TFileMixHash::Find(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& node : buckets_[BucketOf(name)]) {
    if (node->Name == name) return node.get();
  }
  return nullptr;
}

void TFileMixHash::Clear() {
  for (auto& bucket : buckets_) {
    bucket.clear();
    // shrink_to_fit releases each bucket's storage, not only its nodes.
    bucket.shrink_to_fit();
  }
  count_ = 0;
}

// ---- TFileMixWriter ----

int TFileMixWriter::AddFile(std::string_view path, std::string_view name, uint8_t flag) {
  std::string line(path);
  line += '=';
  line += name;
  line += '=';
  // The flag is written in decimal, the form ParseFlag reads back.
  line += std::to_string(flag);
  Lines.push_back(std::move(line));
  return static_cast<int>(Lines.size()) - 1;
}

void TFileMixWriter::SetText(std::string_view text) {
  Lines.clear();
  size_t start = 0;
  // A CR LF pair is one break and a lone CR or LF is one each. Empty lines between breaks are
  // kept, but a final break adds no empty line, so "a\r\n\nb\n" gives "a", "", "b".
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      Lines.emplace_back(text.substr(start));
      break;
    }
    Lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

bool TFileMixWriter::SaveToFile(const std::string& fileName) {
  const size_t count = Lines.size();
  // Checked before the output is opened and outside the try, so this exception reaches the caller
  // instead of turning into false.
  if (count > kMaxEntries) throw EFileMix("範囲チェックエラー");
  try {
    mixio::ReplacingFile out(OsPath(fileName));
    if (!out.Write(Header(count, 0))) return false;
    // Reserves the directory with zeros; each entry is filled in once its payload's offset is
    // known.
    if (!out.Write(std::string(kEntrySize * count, '\0'))) return false;

    std::string entry(kEntrySize, '\0');
    std::string payload;
    for (size_t i = 0; i < count; ++i) {
      std::string rest = Lines[i];
      // Each SplitToken cuts one field off rest; a line without "=" gives the whole line as path,
      // an empty name and an empty flag text, which parses as 0.
      std::string path = SplitToken("=", rest);
      std::string name = SplitToken("=", rest);
      long flag = ParseFlag(rest);
      if (flag < 0 || flag > 255) return false;

      name = FileMixUpperCase(name);
      // The name is upper-cased first and then cut to 255 bytes, so lookups that upper-case a name
      // match it and the field keeps its NUL terminator.
      if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
      if (!mixio::ReadWholeFile(OsPath(path), payload)) return false;
      // Only flag 1 scrambles; any other value from 0 to 255 is stored unchanged.
      if (flag == 1) ScrambleStream(payload);

      const uint64_t offset = out.Position();
      // Offsets and sizes are 32-bit fields; a container that outgrows them
      // cannot be written correctly.
      if (offset + payload.size() > std::numeric_limits<uint32_t>::max()) return false;

      entry.assign(kEntrySize, '\0');
      entry.replace(0, name.size(), name);
      PutU32(entry, kNameField, static_cast<uint32_t>(offset));
      PutU32(entry, kNameField + 4, static_cast<uint32_t>(payload.size()));
      entry[kNameField + 8] = static_cast<char>(flag);
      // Entry i lies at 11 + 265 * i; entry 2, for example, starts at byte 541.
      if (!out.WriteAt(kHeaderSize + kEntrySize * i, entry)) return false;
      if (!out.Write(payload)) return false;
    }
    // The total size is the position after the last payload.
    if (!out.WriteAt(0, Header(count, static_cast<uint32_t>(out.Position())))) return false;
    // Commit is reached only when every entry was written; any earlier return false or exception
    // skips it.
    return out.Commit();
  } catch (const std::exception&) {
    return false;
  }
}

// ---- TFileMixReader ----

TFileMixReader::TFileMixReader(const std::string& fileName) : fileName_(fileName) {
  fd_ = mixio::OpenForRead(OsPath(fileName));
  if (!fd_.valid()) throw EFileMix(FileMixIoMessage(fileName));
  const int64_t size = mixio::FileSize(fd_.get());
  if (size < 0) throw EFileMix(FileMixIoMessage(fileName));
  fileSize_ = static_cast<uint64_t>(size);

  std::string header;
  // The length check comes first, so ReadAt is never asked for a header the file cannot hold.
  if (fileSize_ < kHeaderSize || !mixio::ReadAt(fd_.get(), 0, kHeaderSize, header) ||
      header.compare(0, 4, "fMix") != 0) {
    throw EFileMix(FileMixFormatMessage(fileName));
  }
  const size_t count = GetU16(header, 5);
  // Computed in 64 bits; with the largest count, 65535, the directory ends at 11 + 265 * 65535 =
  // 17366786.
  const uint64_t directoryEnd = kHeaderSize + uint64_t{kEntrySize} * count;
  if (directoryEnd > fileSize_) throw EFileMix(FileMixFormatMessage(fileName));

  std::string directory;
  if (!mixio::ReadAt(fd_.get(), kHeaderSize, kEntrySize * count, directory)) {
    throw EFileMix(FileMixIoMessage(fileName));
  }
  for (size_t i = 0; i < count; ++i) {
    std::string_view entry(directory.data() + kEntrySize * i, kEntrySize);
    auto node = std::make_unique<TFileMixHashNode>();
    std::string_view nameField = entry.substr(0, kNameField);
    // The name ends at its first NUL; a field without one gives all 256 bytes.
    node->Name = std::string(nameField.substr(0, nameField.find('\0')));
    node->Offset = GetU32(entry, kNameField);
    node->Size = GetU32(entry, kNameField + 4);
    node->Flag = static_cast<uint8_t>(entry[kNameField + 8]);
    // A payload outside the file means a truncated or damaged container.
    if (uint64_t{node->Offset} + node->Size > fileSize_) throw EFileMix(FileMixFormatMessage(fileName));
    // A later entry with the same name replaces an earlier one, so lookups see the last.
    hash_.Add(std::move(node));
  }
}

bool TFileMixReader::GetStream(std::string_view name, std::string& stream) const {
  // Names are looked up upper-cased, matching how SaveToFile stored them; an empty name finds
  // nothing.
  const TFileMixHashNode* node = hash_.Find(FileMixUpperCase(name));
  if (!node) return false;
  try {
    std::string payload;
    // A failed or throwing read gives false; stream is assigned only at the very end, so it stays
    // untouched on any failure.
    if (!mixio::ReadAt(fd_.get(), node->Offset, node->Size, payload)) return false;
    // The reader calls the same ScrambleStream that the writer applied.
    if (node->Flag == 1) ScrambleStream(payload);
    stream = std::move(payload);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TFileMixReader::ExtractToFile(std::string_view name, const std::string& fileName) const {
  std::string payload;
  if (!GetStream(name, payload)) return false;
  return mixio::WriteWholeFile(OsPath(fileName), payload);
}

bool TFileMixReader::GetString(std::string_view name, std::string& text) const {
  std::string payload;
  if (!GetStream(name, payload)) return false;
  size_t nul = payload.find('\0');
  // Everything from the first NUL on is dropped; a payload without a NUL is kept whole.
  if (nul != std::string::npos) payload.resize(nul);
  text = std::move(payload);
  return true;
}

void TFileMixReader::SaveAllToFile(const std::string& fileName) const {
  mixio::ReplacingFile out(OsPath(fileName));
  // The whole container file from offset 0 is copied, not only the known entries; errors name the
  // output file.
  if (!out.CopyFrom(fd_.get(), 0, fileSize_) || !out.Commit()) throw EFileMix(FileMixIoMessage(fileName));
}

}  // namespace pino
