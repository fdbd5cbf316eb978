/*
 * Gives GMime calls one shared lazily loaded library object.
 */
#include "system/gmime_library.h"

namespace pino {

platform::LazyLibrary& GMimeLibrary() {
  static platform::LazyLibrary library{PINO_SONAME_GMIME};
  return library;
}

}  // namespace pino
