/*
 * Holds the single lazily loaded libffi library behind the ffi macros.
 */
#include "core/ffi_library.h"

namespace pino {

platform::LazyLibrary& FfiLibrary() {
  static platform::LazyLibrary library{PINO_SONAME_FFI};
  return library;
}

}  // namespace pino
