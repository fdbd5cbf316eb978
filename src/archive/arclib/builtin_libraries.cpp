// The table of archiver libraries this runtime provides. A library that is
// not listed here is absent: loading it fails as a missing DLL does, and the
// archive component reports that the format needs it. UNARJ32J.DLL,
// BGA32.DLL and LMZIP32.DLL stay absent for good (nothing here reads ARJ or
// BGA archives, and the other ZIP libraries cover ZIP).
#include "archive/arclib/arclib.h"

namespace pino::arclib {

void RegisterBuiltinLibraries(ArcRegistry& registry) { (void)registry; }

}  // namespace pino::arclib
