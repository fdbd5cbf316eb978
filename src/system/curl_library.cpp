/*
 * The single libcurl library that every curl macro calls through, created on first use.
 */
#include "system/curl_library.h"

namespace pino {

platform::LazyLibrary& CurlLibrary() {
  static platform::LazyLibrary library{PINO_SONAME_CURL};
  return library;
}

}  // namespace pino
