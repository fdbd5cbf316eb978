/*
 * Builds and reads encrypted text files and turns file lists into container entry lines.
 * EncryptText puts the text's length before it as four little-endian bytes and scrambles the whole
 * buffer with the save key. DecryptText runs the same keyed scramble and accepts the result only
 * when that length matches what follows exactly. The list functions split lines, bring them to
 * path=name=flag and leave finding each path to the caller.
 */
#include "system/packing.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "system/cipher.h"
#include "system/file_mix.h"
#include "system/mix_io.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {
namespace {

constexpr size_t kLengthField = 4;
constexpr std::string_view kPackedScriptEntry = "pinotaru.pnt";

bool HoldsEquals(std::string_view line) { return JFindFrom(line, "=", 0) != std::string_view::npos; }

// The lines of a list, trimmed, without the empty ones.
std::vector<std::string> ListLines(std::string_view list) {
  // Splits on CR LF, CR or LF; the loop runs through start == size so that a last line without an
  // end is kept. Example: "a\r\n\r\n b " gives {"a", "b"}.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = list.size();
    std::string line = TrimAll(list.substr(start, end - start));
    if (!line.empty()) lines.push_back(std::move(line));
    if (end == list.size()) break;
    start = end + 1;
    if (list[end] == '\r' && start < list.size() && list[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace

bool EncryptText(std::string_view text, std::string& bytes) {
  TCipher cipher;  // re-seeds the generator before anything is drawn
  // The empty text is the empty file, with no length field at all.
  if (text.empty()) {
    bytes.clear();
    return true;
  }
  // A text of more than 4294967295 bytes cannot be held in the u32 length.
  if (text.size() > std::numeric_limits<uint32_t>::max()) return false;
  std::string& data = cipher.Data();
  data.reserve(kLengthField + text.size());
  const auto length = static_cast<uint32_t>(text.size());
  // Low byte first: a length of 258 is written 02 01 00 00.
  for (int i = 0; i < 4; ++i) data += static_cast<char>((length >> (8 * i)) & 0xFF);
  data.append(text);
  // The buffer is scrambled in place inside the cipher and then moved out into bytes.
  cipher.Scramble(kCipherSaveKey);
  bytes = std::move(data);
  return true;
}

bool DecryptText(std::string_view bytes, std::string& text) {
  if (bytes.empty()) {
    text.clear();
    return true;
  }
  if (bytes.size() < kLengthField) return false;
  TCipher cipher{std::string(bytes)};
  cipher.Scramble(kCipherSaveKey);
  const std::string& data = cipher.Data();
  uint32_t length = 0;
  // Rebuilds the little-endian u32 from byte 3 down to byte 0, so 02 01 00 00 gives 258.
  for (int i = 3; i >= 0; --i) length = (length << 8) | static_cast<unsigned char>(data[i]);
  // Anything else than exactly the announced text is not a file this
  // command wrote (or one that was cut short or added to).
  if (length != data.size() - kLengthField) return false;
  text.assign(data, kLengthField, length);
  return true;
}

// With any comma present, every comma becomes "=" first, so "a.txt,b.txt,0" reads as
// "a.txt=b.txt=0"; a line still without "=" becomes path=name=0 under its file name.
std::vector<std::string> JoinListEntryLines(std::string_view list) {
  const std::string text = JFindFrom(list, ",", 0) == std::string_view::npos ? std::string(list)
                                                                             : JReplace(list, ",", "=", true);
  std::vector<std::string> lines = ListLines(text);
  for (std::string& line : lines) {
    if (!HoldsEquals(line)) line += "=" + FileNamePart(line) + "=0";
  }
  return lines;
}

std::vector<std::string> ProgramEntryLines(std::string_view scriptPath, std::string_view list,
                                           const std::function<std::string(std::string_view)>& resolve) {
  std::vector<std::string> lines;
  // The script always comes first, under pinotaru.pnt with flag 1.
  lines.push_back(resolve(scriptPath) + "=" + std::string(kPackedScriptEntry) + "=1");
  for (std::string& line : ListLines(list)) {
    if (HoldsEquals(line)) {
      std::string rest = line;
      // SplitToken returns the text before the first "=" and leaves name=flag in rest; only the
      // path goes through resolve.
      const std::string path = SplitToken("=", rest);
      lines.push_back(resolve(path) + "=" + rest);
    } else {
      lines.push_back(resolve(line) + "=" + FileNamePart(line) + "=1");
    }
  }
  return lines;
}

std::string EntryLinePath(std::string_view line) {
  std::string rest(line);
  return SplitToken("=", rest);
}

// A line fails when its path is empty, cannot be opened, or is no regular file (FileSize gives -1
// then); for an empty path the whole line is returned instead.
std::string FirstUnreadableEntry(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::string path = EntryLinePath(line);
    mixio::Fd fd = path.empty() ? mixio::Fd() : mixio::OpenForRead(OsPath(path));
    if (!fd.valid() || mixio::FileSize(fd.get()) < 0) return path.empty() ? line : path;
  }
  return std::string();
}

}  // namespace pino
