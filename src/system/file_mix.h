// The packed-file container (magic "fMix") that stand-alone programs carry:
// an 11-byte header (magic, version u8, entry count u16, total size u32), one
// 265-byte directory entry per file (name field of 256 bytes, offset u32,
// size u32, flag u8) and the payloads, all little-endian. A payload whose flag
// is 1 is scrambled with the container key (see cipher.h).
//
// File names given to these classes are the script's CP932 names; they are
// converted for the OS here, and error messages carry them as given.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "system/mix_io.h"

namespace pino {

// A failure of the container, cipher or overlay code that reaches the caller.
// The message is CP932 text.
class EFileMix : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ""name"は、TFileMixHeaderでは形式が違うため読めません。"
std::string FileMixFormatMessage(std::string_view fileName);
// "ファイル"name"の、読み込みか書き込みに、失敗しました。"
std::string FileMixIoMessage(std::string_view fileName);

// Cuts the text before the first occurrence of delimiter off source and
// returns it; the delimiter is removed too. The search steps over double-byte
// characters whole and stops at a NUL byte. Without a match (or with an empty
// delimiter) the whole source is returned and source becomes empty. This is
// the text library's GetToken with the search ending at NUL.
std::string SplitToken(std::string_view delimiter, std::string& source);

// Upper-cases an entry name as the container stores it: the text library's
// JUpperCase (ASCII and full-width letters alike), so a name looked up here
// matches the name the language core upper-cases.
std::string FileMixUpperCase(std::string_view name);

// One directory entry in memory.
struct TFileMixHashNode {
  std::string Name;  // upper-cased as stored
  uint32_t Offset = 0;
  uint32_t Size = 0;
  uint8_t Flag = 0;
};

// The directory: 1024 buckets (a name's bucket is the sum of its bytes modulo
// 1024), each holding its nodes in insertion order.
class TFileMixHash {
 public:
  static constexpr int kBuckets = 1024;

  // Adds a node; a node of exactly the same name is replaced in its place.
  // Returns the node count, -1 for a null node.
  int Add(std::unique_ptr<TFileMixHashNode> node);
  // The node of exactly this name (case-sensitive), or null; null for "".
  const TFileMixHashNode* Find(std::string_view name) const;
  void Clear();
  int Count() const { return count_; }

 private:
  static int BucketOf(std::string_view name);
  std::array<std::vector<std::unique_ptr<TFileMixHashNode>>, kBuckets> buckets_;
  int count_ = 0;
};

// Writes containers. Each line of Lines is path "=" entry name "=" flag.
class TFileMixWriter {
 public:
  std::vector<std::string> Lines;

  // Adds the line path=name=flag and returns its index.
  int AddFile(std::string_view path, std::string_view name, uint8_t flag);
  // Replaces Lines by the lines of a text (CR LF, LF or CR breaks).
  void SetText(std::string_view text);

  // Writes the container. More than 65535 lines throw EFileMix (a range
  // error). Every other failure (a file that cannot be read, a flag outside 0
  // to 255, a container beyond 4 GiB, a write error) returns false and leaves
  // an existing file of that name untouched.
  bool SaveToFile(const std::string& fileName);
};

// Reads a container file, which it keeps open for its lifetime.
class TFileMixReader {
 public:
  // Opens the file and reads the directory. Throws EFileMix with
  // FileMixFormatMessage when the file is not a container or its directory
  // or an entry lies outside the file, and with FileMixIoMessage when it
  // cannot be opened or read.
  explicit TFileMixReader(const std::string& fileName);
  TFileMixReader(const TFileMixReader&) = delete;
  TFileMixReader& operator=(const TFileMixReader&) = delete;

  const std::string& FileName() const { return fileName_; }
  const TFileMixHash& Hash() const { return hash_; }

  // The payload of an entry (the name is upper-cased first), unscrambled
  // when its flag is 1. False, with stream untouched, when there is no such
  // entry or reading fails.
  bool GetStream(std::string_view name, std::string& stream) const;
  // GetStream, then the payload written to fileName. False when either fails.
  bool ExtractToFile(std::string_view name, const std::string& fileName) const;
  // GetStream, the payload cut at its first NUL byte.
  bool GetString(std::string_view name, std::string& text) const;
  // Copies the whole container file to fileName; throws EFileMix with
  // FileMixIoMessage (of fileName) on failure.
  void SaveAllToFile(const std::string& fileName) const;

 private:
  std::string fileName_;
  mixio::Fd fd_;
  uint64_t fileSize_ = 0;
  TFileMixHash hash_;
};

}  // namespace pino
