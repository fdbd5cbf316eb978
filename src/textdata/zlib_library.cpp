/*
 * Gives the header's zlib macros one shared library object, built on first call.
 */
#include "textdata/zlib_library.h"

namespace pino {

platform::LazyLibrary& ZlibLibrary() {
  static platform::LazyLibrary library{PINO_SONAME_ZLIB};
  return library;
}

}  // namespace pino
