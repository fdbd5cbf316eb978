// The archive component the archive commands create for one call: it picks
// the format, makes exactly one per-format wrapper, holds the options, builds
// the file list for packing and forwards the operation, reporting progress
// through OnProgress.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archive/archiver.h"
#include "archive/archiver_options.h"
#include "archive/file_list.h"

namespace pino {

// The archive type of a file. By extension: the extension (without ASCII
// case) picks the type, and ".exe" is probed. Otherwise the file's content is
// probed: each wrapper class's check in the order tar, rar, arj, zip, bga,
// cab, lha, the last that accepts the file winning.
TArchiverType DetectArchiverType(const std::string& fileName, bool byExtension);

// The archive type of the tar library's type number: 1 tar, 2 to 5 tgz, 6
// and 7 bz2, anything else none.
TArchiverType ArchiverTypeOfTarType(int tarType);

// The cancel result of a pack whose file list was stopped.
inline constexpr int kArchiverCancelled = 0x8020;

class TArchiveFile {
 public:
  // Sender, state, record, abort flag.
  using TArchiverProgressEvent =
      std::function<void(TArchiveFile& sender, int state, arclib::TExtractingInfo* info, bool& abort)>;

  TArchiveFile();
  ~TArchiveFile();
  TArchiveFile(const TArchiveFile&) = delete;
  TArchiveFile& operator=(const TArchiveFile&) = delete;

  // Setting the name first selects the archive type by its extension.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& name);

  // The output buffer the library writes its messages into.
  int OutputSize() const { return static_cast<int>(output_.size()); }
  void SetOutputSize(int n);
  const std::string& Output() const { return output_; }

  TArchiverOptions& Options() { return options_; }

  TArchiverType ArchiverType() const { return type_; }
  // A type with a wrapper makes a new wrapper (loading its library) in place
  // of the old; atAutoDetect keeps the wrapper; atNone changes nothing; a
  // type without a wrapper raises EArchiver.
  void SetArchiverType(TArchiverType type);

  TArchiver* Archiver() const { return archiver_.get(); }
  const std::string& LastCommandLine() const { return lastCommandLine_; }

  TArchiverProgressEvent OnProgress;

  // The operations: null options mean Options(). The results are the
  // library's codes (0 = success).
  int Extract(uintptr_t window, const TArchiverOptions* options, const std::string& folder,
              const TFileNameArgs& files);
  // Packs the files. With the component's filter the file list is built
  // first: a stopped list gives kArchiverCancelled, an empty one 0, both
  // without calling the library.
  int Compress(uintptr_t window, const TArchiverOptions* options, const TFileNameArgs& files,
               const std::string& baseFolder);
  // A file the list of Compress never takes: the archive a pack into a
  // temporary name is to replace.
  void SetKeptOut(const std::string& path) { keptOut_ = path; }
  int MakeSfx(uintptr_t window, const TArchiverOptions* options, const std::string& folder);

  void DoProgress(int state, arclib::TExtractingInfo* info, bool& abort);

  // The progress owner registered for this component (0 until progress was
  // first asked for).
  uintptr_t ProgressOwner() const { return progressOwner_; }

 private:
  void Guard() const;
  void BeginProgress();
  void EndProgress();
  // One library call with the progress window around it; the command line
  // it built is kept whether it succeeds or throws.
  template <class Call>
  int RunStep(Call call) {
    BeginProgress();
    struct Finish {
      TArchiveFile& self;
      ~Finish() {
        self.lastCommandLine_ = self.archiver_->CommandLine;
        self.EndProgress();
      }
    } finish{*this};
    return call();
  }
  int PackStep(uintptr_t window, const TArchiverOptions& options, const TFileNameArgs& files,
               const std::string& baseFolder);

  TArchiverType type_ = TArchiverType::atAutoDetect;
  std::unique_ptr<TArchiver> archiver_;
  TArchiverOptions options_;
  std::string fileName_ = kNulText;
  std::string lastCommandLine_;
  std::string output_;
  std::string keptOut_;
  uintptr_t progressOwner_ = 0;
};

}  // namespace pino
