// The shared vocabulary of the archive component and the per-format
// wrappers: the archive formats, the option switches by their archiver
// letters, the file-name arguments and the archive exceptions.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pino {

enum class TArchiverType : uint8_t {
  atLha,
  atZip,
  atCab,
  atArj,
  atTar,
  atTgz,
  atBZ2,
  atRar,
  atBga,
  atYz1,
  atGCA,
  atBel,
  at7z,
  atNone,
  atAutoDetect,
};

// The value of a text switch that is not given: one NUL character (the
// empty text is a given, empty value).
inline const std::string kNulText(1, '\0');
inline bool IsNulText(std::string_view s) { return s.size() == 1 && s[0] == '\0'; }

enum class TPackFilter : uint8_t { pfArchiver, pfComponent };

// When the file names go through a response file.
enum TResFileUse : uint8_t {
  ruOnPack = 1,
  ruOnUnpack = 2,
  ruOnRemoveItem = 4,
  ruOnUpdate = 8,
};

// The option switches, named by their archiver letters. A number switch of
// -1 is not given; a text switch not given holds kNulText. Copying copies
// every switch (the exclusion list by content).
struct TArchiverOptions {
  int8_t a = -1, c = -1, e = -1, f = -1, h = -1, i = -1, l = -1, m = -1, n = -1, o = -1, p = -1, r = -1, s = -1,
         t = -1, u = -1;
  std::string w = kNulText;
  int8_t x = -1, y = -1, z = -1, jc = -1, jd = -1, je = -1, jf = -1, jh = -1, ji = -1, jm = -1, jn = -1;
  std::string jo = kNulText, job = kNulText;
  int8_t jp = -1, jr = -1, jsb = -1, jsc = -1, jsd = -1, jse = -1, jsf = -1, jsl = -1, jso = -1, jss = -1, jst = -1,
         jsv = -1, jsz = -1, jw = -1;
  std::vector<std::string> jx;  // exclusion patterns
  int8_t jyc = -1, jyd = -1, jyk = -1, jyn = -1, jyo = -1;
  std::string jz = kNulText;
  int8_t ga = -1, gd = -1, ge = -1, gf = -1, gj = -1, gm = -1, gn = -1, go = -1, gp = -1;
  std::string gr = kNulText;
  int8_t gs = -1, gu = -1, gw = -1;
  std::string UserOptions, UserFileList;
  TPackFilter PackFilter = TPackFilter::pfComponent;
  std::string ResFileName;
  uint8_t ResFileUsage = ruOnPack | ruOnUnpack | ruOnRemoveItem;

  bool UsesResFile(TResFileUse use) const { return (ResFileUsage & use) != 0; }
};

// One element of a file-name argument: a single name, or a list of names.
using TFileNameArg = std::variant<std::string, std::vector<std::string>>;
using TFileNameArgs = std::vector<TFileNameArg>;

class EArchiver : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A format's library is absent.
class ENoArchiverDLL : public EArchiver {
 public:
  ENoArchiverDLL(std::string_view displayName, std::string_view fileName);
};

// A library lacks an entry the operation needs.
class EEntryNotFound : public EArchiver {
 public:
  EEntryNotFound(std::string_view moduleFileName, std::string_view entryName);
  // The ZIP binding's message, which names the entry alone.
  static EEntryNotFound InAnyLibrary(std::string_view entryName);

 private:
  explicit EEntryNotFound(const std::string& message) : EArchiver(message) {}
};

// A file the self-extractor of a format needs is missing.
class ESfxNoRequiredFile : public EArchiver {
 public:
  ESfxNoRequiredFile(std::string archiveKind, std::string sfxKind, std::string requiredFile);
  const std::string& ArchiveKind() const { return archiveKind_; }
  const std::string& SfxKind() const { return sfxKind_; }
  const std::string& RequiredFile() const { return requiredFile_; }

 private:
  std::string archiveKind_, sfxKind_, requiredFile_;
};

// A date text of the file-list options that is not a date.
class EFilterDateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace pino
