/*
 * One libcrypto library object, made on first use, for the digest macros.
 */
#include "textdata/crypto_library.h"

namespace pino {

platform::LazyLibrary& CryptoLibrary() {
  static platform::LazyLibrary library{PINO_SONAME_CRYPTO};
  return library;
}

}  // namespace pino
