/*
 * Hands out one shared lazily loaded libarchive library, made on first call.
 */
#include "archive/arclib/libarchive_library.h"

namespace pino::arclib {

platform::LazyLibrary& LibarchiveLibrary() {
  static platform::LazyLibrary library{PINO_SONAME_LIBARCHIVE};
  return library;
}

}  // namespace pino::arclib
