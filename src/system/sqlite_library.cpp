/*
 * One SQLite library object, made on first use, shared by every wrapped call.
 */
#include "system/sqlite_library.h"

namespace pino {

platform::LazyLibrary& SqliteLibrary() {
  static platform::LazyLibrary library{PINO_SONAME_SQLITE};
  return library;
}

}  // namespace pino
