/*
 * Gives the wrapper base its default behaviour and keeps the table of wrapper classes. An
 * operation a format lacks either answers a neutral code (open 0, find -1, close 0) or raises
 * EArchiver, and the owner-window pair only records the window. ArchiverClasses returns the scoped
 * table while a ScopedArchiverClasses is alive, and otherwise a built-in table that
 * RegisterBuiltinArchivers fills once.
 */
#include "archive/archiver.h"

namespace pino {

// This is reached through the base EnsureDLL when a wrapper does not override it, so such a
// wrapper fails as soon as CreateArchiver makes it.
bool TArchiver::LoadDLL() { throw EArchiver("Abstract method 'TArchiver.LoadDLL' was called"); }

void TArchiver::FreeDLL() { throw EArchiver("Abstract method 'TArchiver.FreeDLL' was called"); }

// By default enumeration reports nothing: a 0 handle, -1 from both finds and 0 on close, so a
// caller's loop ends at once.
uintptr_t TArchiver::OpenArchive(uintptr_t, const std::string&, uint32_t) { return 0; }

int TArchiver::FindFirst(uintptr_t, const std::string&, TEntryRecord&) { return -1; }

int TArchiver::FindNext(uintptr_t, TEntryRecord&) { return -1; }

int TArchiver::CloseArchive(uintptr_t) { return 0; }

int TArchiver::Pack(uintptr_t, const std::string&, const TArchiverOptions&, const std::string&, const TFileNameArgs&,
                    bool, std::string&) {
  throw EArchiver("この形式では書庫ファイルの作成をサポートしておりません。");
}

int TArchiver::Delete(uintptr_t, const std::string&, const TArchiverOptions&, const std::string&,
                      const TFileNameArgs&, bool, std::string&) {
  throw EArchiver("この形式の書庫ではファイルの削除をサポートしておりません。");
}

int TArchiver::Freshen(uintptr_t, const std::string&, const TArchiverOptions&, const std::string&,
                       const TFileNameArgs&, bool, std::string&) {
  throw EArchiver("この形式の書庫では書庫の更新をサポートしておりません。");
}

int TArchiver::MakeSfx(uintptr_t, const std::string&, std::string&, const std::string&, const TArchiverOptions&) {
  throw EArchiver("この形式では自己解凍書庫の作成をサポートしておりません。");
}

int TArchiver::ExtractMem(uintptr_t, const std::string&, const TArchiverOptions&, const std::string&, uint8_t*,
                          uint32_t, uint32_t&) {
  throw EArchiver("この形式ではメモリへの展開をサポートしておりません。");
}

int TArchiver::CheckArchive(const std::string&, int, int) {
  throw EArchiver("この形式では書庫チェック機能をサポートしておりません。");
}

// The proc is ignored and only the window is kept, so HasOwnerWindow becomes true for any nonzero
// window.
int TArchiver::SetOwnerWindow(uintptr_t window, const arclib::ArchiverProc&) {
  OwnerWindow = window;
  return 0;
}

// The stored window is cleared whichever window is passed.
int TArchiver::KillOwnerWindow(uintptr_t) {
  OwnerWindow = 0;
  return 0;
}

bool TArchiver::EnsureDLL() { return LoadDLL(); }

void TArchiver::AddArchiveAndFolder(TCmdOpt& builder, const std::string& archive, const std::string& folder) {
  builder.AddSwitch("", archive);
  builder.AddFolder("", folder);
}

int TArchiver::AddFileList(bool useResFile, const TFileNameArgs& files, TCmdOpt& builder,
                           const TArchiverOptions& options) {
  int count;
  // A response file is written only when one is asked for and ResFileName is neither empty nor the
  // nul text. Otherwise the names go inline, and UserFileList follows in both cases.
  if (useResFile && !options.ResFileName.empty() && !IsNulText(options.ResFileName)) {
    count = builder.WriteResponseFile(files, options.ResFileName);
  } else {
    count = builder.AddFilesInline(files);
  }
  builder.AddText(options.UserFileList);
  return count;
}

// A class without a create factory stored here makes Find report the type as absent.
void TArchiverClasses::Set(TArchiverType type, TArchiverClass cls) { classes_[static_cast<int>(type)] = std::move(cls); }

void TArchiverClasses::Remove(TArchiverType type) { classes_[static_cast<int>(type)] = TArchiverClass{}; }

const TArchiverClass* TArchiverClasses::Find(TArchiverType type) const {
  const int i = static_cast<int>(type);
  // An out-of-range index gives null, as does a slot with an empty factory, which is how Remove
  // hides a type.
  if (i < 0 || i > static_cast<int>(TArchiverType::atAutoDetect)) return nullptr;
  return classes_[i].create ? &classes_[i] : nullptr;
}

namespace {

// Null while no ScopedArchiverClasses is alive.
TArchiverClasses*& CurrentClasses() {
  static TArchiverClasses* current = nullptr;
  return current;
}

}  // namespace

TArchiverClasses& ArchiverClasses() {
  if (TArchiverClasses* current = CurrentClasses()) return *current;
  // Built on first use and never freed, so the references handed out stay valid until the process
  // ends.
  static TArchiverClasses* builtin = [] {
    auto* classes = new TArchiverClasses;
    RegisterBuiltinArchivers(*classes);
    return classes;
  }();
  return *builtin;
}

// Saves the table in use and installs its own empty one. Scopes nest and each destructor restores
// the table before it, so they must end in reverse order.
ScopedArchiverClasses::ScopedArchiverClasses() : previous_(CurrentClasses()) { CurrentClasses() = &classes_; }

ScopedArchiverClasses::~ScopedArchiverClasses() { CurrentClasses() = previous_; }

}  // namespace pino
