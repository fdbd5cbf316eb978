// zlib, loaded the first time a CRC-32 is taken or data is deflated
// (platform/module_loader.h): a script that does neither starts without
// mapping it. Include this in place of <zlib.h>.
#pragma once

#include <zlib.h>

#include "platform/module_loader.h"

namespace pino {
platform::LazyLibrary& ZlibLibrary();
}

#define crc32 PINO_LAZY_FN(::pino::ZlibLibrary(), crc32)
#define deflate PINO_LAZY_FN(::pino::ZlibLibrary(), deflate)
#define deflateInit2_ PINO_LAZY_FN(::pino::ZlibLibrary(), deflateInit2_)
#define deflateEnd PINO_LAZY_FN(::pino::ZlibLibrary(), deflateEnd)
#define deflateReset PINO_LAZY_FN(::pino::ZlibLibrary(), deflateReset)
#define deflateSetDictionary PINO_LAZY_FN(::pino::ZlibLibrary(), deflateSetDictionary)
#define deflateBound PINO_LAZY_FN(::pino::ZlibLibrary(), deflateBound)
