// The table of per-format wrappers the archive component can create. A type
// without an entry has no wrapper: selecting it raises
// "書庫の形式を特定できませんでした。".
#include "archive/archiver.h"
#include "archive/bga32.h"
#include "archive/cab32.h"
#include "archive/lha32.h"
#include "archive/rar32.h"
#include "archive/sevenzip32.h"
#include "archive/tar32.h"
#include "archive/zip32.h"

namespace pino {

namespace {

// A class-level yes/no check as the type it stands for.
template <bool (*IsArchive)(const std::string&), TArchiverType type>
TArchiverType CheckAs(const std::string& file) {
  return IsArchive(file) ? type : TArchiverType::atNone;
}

}  // namespace

void RegisterBuiltinArchivers(TArchiverClasses& classes) {
  using T = TArchiverType;
  classes.Set(T::atLha, {CreateArchiver<TLha32>, CheckAs<TLha32::IsArchive, T::atLha>});
  classes.Set(T::atArj, {CreateArchiver<TArj32>, CheckAs<TArj32::IsArchive, T::atArj>});
  classes.Set(T::atCab, {CreateArchiver<TCab32>, CheckAs<TCab32::IsArchive, T::atCab>});
  classes.Set(T::atTar, {CreateArchiver<TTar32>, TTar32::ArchiveTypeOf});
  classes.Set(T::atTgz, {CreateArchiver<TTgz32>, TTar32::ArchiveTypeOf});
  classes.Set(T::atBZ2, {CreateArchiver<TBZ232>, TTar32::ArchiveTypeOf});
  classes.Set(T::atRar, {CreateArchiver<TRar32>, CheckAs<TRar32::IsArchive, T::atRar>});
  classes.Set(T::atBga, {CreateArchiver<TBGA32>, CheckAs<TBGA32::IsArchive, T::atBga>});
  classes.Set(T::at7z, {CreateArchiver<TSevenZip32>, nullptr});
  classes.Set(T::atZip, {CreateArchiver<TZip32>, CheckAs<TZip32::IsArchive, T::atZip>});
}

}  // namespace pino
