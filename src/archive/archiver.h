// The per-format archiver wrapper base and the table of wrapper classes.
//
// A wrapper turns the component's operations and options into one
// library's command lines. Each format's library binding is one object shared
// by every wrapper of that format: a wrapper class provides static LoadDLL
// and FreeDLL over it, and overrides EnsureDLL to call its LoadDLL. A wrapper
// is made through its class's factory (CreateArchiver), which constructs it
// and then calls EnsureDLL, so a missing library is reported the moment the
// wrapper is created.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archive/archiver_dll.h"
#include "archive/archiver_options.h"
#include "archive/cmd_opt.h"

namespace pino {

class TArchiver {
 public:
  TArchiver() = default;
  virtual ~TArchiver() = default;
  TArchiver(const TArchiver&) = delete;
  TArchiver& operator=(const TArchiver&) = delete;

  uintptr_t OwnerWindow = 0;
  std::string CommandLine;  // the last command line the wrapper built

  // The class-level library operations of the base: a wrapper hides them
  // with its own.
  static bool LoadDLL();
  static void FreeDLL();

  virtual uintptr_t OpenArchive(uintptr_t window, const std::string& archive, uint32_t mode);
  virtual int FindFirst(uintptr_t archive, const std::string& wildcard, TEntryRecord& record);
  virtual int FindNext(uintptr_t archive, TEntryRecord& record);
  virtual int CloseArchive(uintptr_t archive);
  virtual int Extract(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                      const std::string& folder, const TFileNameArgs& files, bool useResFile,
                      std::string& output) = 0;
  virtual int Pack(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                   const std::string& baseFolder, const TFileNameArgs& files, bool useResFile, std::string& output);
  virtual int Delete(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                     const std::string& baseFolder, const TFileNameArgs& files, bool useResFile, std::string& output);
  virtual int Freshen(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                      const std::string& baseFolder, const TFileNameArgs& files, bool useResFile,
                      std::string& output);
  virtual int MakeSfx(uintptr_t window, const std::string& archive, std::string& output, const std::string& folder,
                      const TArchiverOptions& options);
  virtual int ExtractMem(uintptr_t window, const std::string& archive, const TArchiverOptions& options,
                         const std::string& file, uint8_t* buffer, uint32_t size, uint32_t& written);
  virtual int CheckArchive(const std::string& archive, int mode, int extraMode);
  // The base records the window (and clears it) and answers 0.
  virtual int SetOwnerWindow(uintptr_t window, const arclib::ArchiverProc& proc);
  virtual int KillOwnerWindow(uintptr_t window);
  // Calls the class's LoadDLL; the base's raises the abstract-method error.
  virtual bool EnsureDLL();

  bool HasOwnerWindow() const { return OwnerWindow != 0; }

 protected:
  // The archive name in quotes, then the folder with its separator.
  static void AddArchiveAndFolder(TCmdOpt& builder, const std::string& archive, const std::string& folder);
  // The file names inline, or through the response file ResFileName when
  // asked for and one is named; then UserFileList. The count of names.
  static int AddFileList(bool useResFile, const TFileNameArgs& files, TCmdOpt& builder,
                         const TArchiverOptions& options);
};

// Constructs a wrapper of class T and loads its library.
template <class T>
std::unique_ptr<TArchiver> CreateArchiver() {
  auto archiver = std::make_unique<T>();
  archiver->EnsureDLL();
  return archiver;
}

// A wrapper class as the component sees it: its factory and its class-level
// archive check (the type the file is, or atNone; it never raises).
struct TArchiverClass {
  std::function<std::unique_ptr<TArchiver>()> create;
  std::function<TArchiverType(const std::string& file)> check;
};

// The wrapper classes by archive type.
class TArchiverClasses {
 public:
  void Set(TArchiverType type, TArchiverClass cls);
  void Remove(TArchiverType type);
  // The class of a type, or null when the type has none.
  const TArchiverClass* Find(TArchiverType type) const;

 private:
  TArchiverClass classes_[static_cast<int>(TArchiverType::atAutoDetect) + 1];
};

// The table in use: the built-in wrappers unless a scope replaced it.
TArchiverClasses& ArchiverClasses();

// Fills a table with the wrapper classes this runtime provides.
void RegisterBuiltinArchivers(TArchiverClasses& classes);

// Puts a table in place of the one in use for its lifetime (tests: fake
// wrappers). It starts empty.
class ScopedArchiverClasses {
 public:
  ScopedArchiverClasses();
  ~ScopedArchiverClasses();
  ScopedArchiverClasses(const ScopedArchiverClasses&) = delete;
  ScopedArchiverClasses& operator=(const ScopedArchiverClasses&) = delete;

  TArchiverClasses& classes() { return classes_; }

 private:
  TArchiverClasses classes_;
  TArchiverClasses* previous_;
};

}  // namespace pino
