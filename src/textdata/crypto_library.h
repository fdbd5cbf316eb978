// libcrypto, loaded the first time an MD5 digest is made
// (platform/module_loader.h). Include this in place of <openssl/evp.h>.
#pragma once

#include <openssl/evp.h>

#include "platform/module_loader.h"

namespace pino {
platform::LazyLibrary& CryptoLibrary();
}

#define EVP_Digest PINO_LAZY_FN(::pino::CryptoLibrary(), EVP_Digest)
#define EVP_md5 PINO_LAZY_FN(::pino::CryptoLibrary(), EVP_md5)
