/*
 * Gives every call site one shared library object, created on first call.
 */
#include "textdata/onig_library.h"

namespace pino {

platform::LazyLibrary& OnigLibrary() {
  static platform::LazyLibrary library{PINO_SONAME_ONIG};
  return library;
}

}  // namespace pino
