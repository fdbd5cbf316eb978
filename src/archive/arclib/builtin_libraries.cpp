// The table of archiver libraries this runtime provides. A library that is
// not listed here is absent: loading it fails as a missing DLL does, and the
// archive component reports that the format needs it. UNARJ32J.DLL,
// BGA32.DLL and LMZIP32.DLL stay absent for good (nothing here reads ARJ or
// BGA archives, and the other ZIP libraries cover ZIP).
#include "archive/arclib/arclib.h"
#include "archive/arclib/libraries.h"

namespace pino::arclib {

void RegisterBuiltinLibraries(ArcRegistry& registry) {
  static const LibraryInfo kLibraries[] = {
      {LibraryKind::Lha, "UNLHA32.DLL", "Unlha"},   {LibraryKind::Zip, "UNZIP32.DLL", "UnZip"},
      {LibraryKind::Cab, "CAB32.DLL", "Cab"},       {LibraryKind::Tar, "TAR32.DLL", "Tar"},
      {LibraryKind::Rar, "UNRAR32.DLL", "Unrar"},   {LibraryKind::SevenZip, "7-zip32.dll", "SevenZip"},
  };
  for (const LibraryInfo& info : kLibraries) {
    registry.Register(info.fileName, [info] { return MakeLibraryModule(info); });
  }
  registry.Register("ZIP32J.DLL", [] { return MakeZipWriterModule(); });
}

}  // namespace pino::arclib
