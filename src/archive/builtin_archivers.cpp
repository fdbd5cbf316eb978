// The table of per-format wrappers the archive component can create. A type
// without an entry has no wrapper: selecting it raises
// "書庫の形式を特定できませんでした。".
#include "archive/archiver.h"

namespace pino {

void RegisterBuiltinArchivers(TArchiverClasses& classes) { (void)classes; }

}  // namespace pino
