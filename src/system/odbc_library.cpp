/*
 * One process-wide lazy handle to the ODBC driver manager library.
 */
#include "system/odbc_library.h"

namespace pino {

platform::LazyLibrary& OdbcLibrary() {
  static platform::LazyLibrary library{PINO_SONAME_ODBC};
  return library;
}

}  // namespace pino
