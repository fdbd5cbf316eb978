/*
 * Picks an archive format for a file, either from the extension table or by asking each registered
 * wrapper class to check the content, and then drives one wrapper through TArchiveFile.
 * SetFileName or SetArchiverType makes the wrapper from the class table. Each operation first
 * calls Guard, then runs one library call inside RunStep, which registers the progress owner
 * before the call and afterwards keeps the command line and releases the owner window. Compress
 * may build its own file list first, and that list's progress also reaches OnProgress through
 * DoProgress.
 */
#include "archive/archive_file.h"

#include "textdata/paths.h"

namespace pino {

namespace {

// Only A to Z are shifted by 32 and every other byte is kept, so ".ZIP" becomes ".zip" while
// multibyte text compares unchanged.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

struct ExtensionType {
  const char* ext;
  TArchiverType type;
};

// Looked up with the lowercased extension including its dot, and the first equal row wins. ".exe"
// is absent on purpose because DetectArchiverType probes it instead.
constexpr ExtensionType kExtensions[] = {
    {".7z", TArchiverType::at7z},    {".z", TArchiverType::atTgz},    {".gz", TArchiverType::atTgz},
    {".tgz", TArchiverType::atTgz},  {".taz", TArchiverType::atTgz},  {".a", TArchiverType::atTar},
    {".lib", TArchiverType::atTar},  {".tar", TArchiverType::atTar},  {".deb", TArchiverType::atTar},
    {".rpm", TArchiverType::atTar},  {".cpio", TArchiverType::atTar}, {".bz2", TArchiverType::atBZ2},
    {".gza", TArchiverType::atBga},  {".bza", TArchiverType::atBga},  {".gca", TArchiverType::atGCA},
    {".rar", TArchiverType::atRar},  {".arj", TArchiverType::atArj},  {".jar", TArchiverType::atZip},
    {".zip", TArchiverType::atZip},  {".cab", TArchiverType::atCab},  {".lzh", TArchiverType::atLha},
};

// Asks each wrapper class whether it takes the file; the tar family's answer
// is the starting value, every later acceptance replaces it.
TArchiverType Probe(const std::string& fileName) {
  const TArchiverClasses& classes = ArchiverClasses();
  // A missing class, a class without a check, or a check that throws all count as atNone, so one
  // failing wrapper cannot end the probe.
  auto check = [&](TArchiverType type) {
    const TArchiverClass* cls = classes.Find(type);
    if (!cls || !cls->check) return TArchiverType::atNone;
    try {
      return cls->check(fileName);
    } catch (...) {
      return TArchiverType::atNone;
    }
  };
  // Example: tar's check answers atTgz, zip answers atZip and lha answers atNone, so the result
  // moves from atTgz to atZip and stays there.
  TArchiverType result = check(TArchiverType::atTar);
  for (TArchiverType type : {TArchiverType::atRar, TArchiverType::atArj, TArchiverType::atZip, TArchiverType::atBga,
                             TArchiverType::atCab, TArchiverType::atLha}) {
    const TArchiverType found = check(type);
    if (found != TArchiverType::atNone) result = found;
  }
  return result;
}

// Types outside this list, such as atGCA, are refused by SetArchiverType before the class table is
// asked.
bool HasWrapperClass(TArchiverType type) {
  switch (type) {
    case TArchiverType::atLha:
    case TArchiverType::atZip:
    case TArchiverType::atCab:
    case TArchiverType::atArj:
    case TArchiverType::atTar:
    case TArchiverType::atTgz:
    case TArchiverType::atBZ2:
    case TArchiverType::atRar:
    case TArchiverType::atBga:
    case TArchiverType::at7z:
      return true;
    default:
      return false;
  }
}

}  // namespace

TArchiverType ArchiverTypeOfTarType(int tarType) {
  if (tarType == 1) return TArchiverType::atTar;
  if (tarType >= 2 && tarType <= 5) return TArchiverType::atTgz;
  if (tarType == 6 || tarType == 7) return TArchiverType::atBZ2;
  return TArchiverType::atNone;
}

TArchiverType DetectArchiverType(const std::string& fileName, bool byExtension) {
  if (!byExtension) return Probe(fileName);
  // An unknown extension gives atNone, which SetArchiverType ignores, so any earlier wrapper
  // stays.
  const std::string ext = AsciiLower(FileExtPart(fileName));
  if (ext == ".exe") return Probe(fileName);
  for (const ExtensionType& row : kExtensions) {
    if (ext == row.ext) return row.type;
  }
  return TArchiverType::atNone;
}

TArchiveFile::TArchiveFile() = default;

// progressOwner_ is nonzero only after BeginProgress ran with a handler, so 0 means nothing was
// registered.
TArchiveFile::~TArchiveFile() {
  if (progressOwner_) arclib::UnregisterProgressOwner(progressOwner_);
}

// The type is set before the name is stored. A known extension whose class is not registered
// raises EArchiver and leaves the old name in place.
void TArchiveFile::SetFileName(const std::string& name) {
  SetArchiverType(DetectArchiverType(name, true));
  fileName_ = name;
}

// Example: n = 4 gives a NUL followed by three spaces, four characters in all. n ≤ 0 gives an
// empty buffer, which Compress checks before it writes a terminator.
void TArchiveFile::SetOutputSize(int n) {
  output_.assign(n > 0 ? static_cast<size_t>(n) : 0, ' ');
  if (n > 0) output_[0] = '\0';
}

void TArchiveFile::SetArchiverType(TArchiverType type) {
  if (type == TArchiverType::atAutoDetect) {
    type_ = type;
    return;
  }
  // atNone returns before touching archiver_, so the current wrapper and type survive.
  if (type == TArchiverType::atNone) return;
  const TArchiverClass* cls = HasWrapperClass(type) ? ArchiverClasses().Find(type) : nullptr;
  if (!cls) throw EArchiver("書庫の形式を特定できませんでした。");
  // The wrapper is made into a local first: if the factory throws, archiver_ and type_ keep their
  // old values.
  std::unique_ptr<TArchiver> made = cls->create();
  archiver_ = std::move(made);
  type_ = type;
}

void TArchiveFile::Guard() const {
  if (!archiver_) throw EArchiver("書庫の形式を判別できません。");
}

void TArchiveFile::DoProgress(int state, arclib::TExtractingInfo* info, bool& abort) {
  if (OnProgress) OnProgress(*this, state, info, abort);
}

void TArchiveFile::BeginProgress() {
  // Nothing happens without an OnProgress handler. The owner is registered once and reused for
  // every later step of this object.
  if (!OnProgress) return;
  if (!progressOwner_) {
    progressOwner_ = arclib::RegisterProgressOwner([this](unsigned state, arclib::TExtractingInfo* info) {
      bool abort = false;
      // The top bit of the library's state is masked off, so 0x80000001 arrives as 1. A true abort
      // flag answers 1 to the library.
      DoProgress(static_cast<int>(state & 0x7FFFFFFF), info, abort);
      return abort ? 1 : 0;
    });
  }
  try {
    archiver_->SetOwnerWindow(progressOwner_, nullptr);
  } catch (...) {
    // Without the registration progress simply does not arrive.
  }
}

void TArchiveFile::EndProgress() {
  // Mirrors BeginProgress: without a handler nothing was set up to undo.
  if (!OnProgress || !archiver_) return;
  try {
    archiver_->KillOwnerWindow(progressOwner_);
  } catch (...) {
  }
}

int TArchiveFile::Extract(uintptr_t window, const TArchiverOptions* options, const std::string& folder,
                          const TFileNameArgs& files) {
  Guard();
  // A null options pointer selects the component's own options_.
  const TArchiverOptions& opts = options ? *options : options_;
  return RunStep([&] { return archiver_->Extract(window, fileName_, opts, folder, files, opts.UsesResFile(ruOnUnpack), output_); });
}

int TArchiveFile::PackStep(uintptr_t window, const TArchiverOptions& options, const TFileNameArgs& files,
                           const std::string& baseFolder) {
  return RunStep([&] { return archiver_->Pack(window, fileName_, options, baseFolder, files, options.UsesResFile(ruOnPack), output_); });
}

int TArchiveFile::Compress(uintptr_t window, const TArchiverOptions* options, const TFileNameArgs& files,
                           const std::string& baseFolder) {
  // With atAutoDetect the file's content is probed here. An undetectable file yields atNone, which
  // leaves no wrapper if there was none, so Guard then raises.
  if (type_ == TArchiverType::atAutoDetect) SetArchiverType(DetectArchiverType(fileName_, false));
  Guard();
  const TArchiverOptions& opts = options ? *options : options_;
  // The library is loaded before the file list is built, so it is in place before any file is
  // scanned.
  archiver_->EnsureDLL();
  if (opts.PackFilter == TPackFilter::pfArchiver) return PackStep(window, opts, files, baseFolder);
  // The list is built on a copy, so filtering leaves the caller's options untouched. keptOut_ is
  // excluded and progress goes to OnProgress.
  TArchiverOptions temp = opts;
  bool abort = false;
  const std::vector<std::string> list = BuildArchiveFileList(
      temp, baseFolder, files, abort,
      [this](int state, arclib::TExtractingInfo* info, bool& stop) { DoProgress(state, info, stop); }, 0,
      keptOut_);
  if (abort) return kArchiverCancelled;
  if (list.empty()) {
    if (!output_.empty()) output_[0] = '\0';
    return 0;
  }
  // Only the copy's jx is emptied before the built list is packed.
  temp.jx.clear();
  return PackStep(window, temp, TFileNameArgs{list}, baseFolder);
}

int TArchiveFile::MakeSfx(uintptr_t window, const TArchiverOptions* options, const std::string& folder) {
  Guard();
  const TArchiverOptions& opts = options ? *options : options_;
  return RunStep([&] { return archiver_->MakeSfx(window, fileName_, output_, folder, opts); });
}

}  // namespace pino
