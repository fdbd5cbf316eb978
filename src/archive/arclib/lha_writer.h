// UNLHA32's writer: LHA archives with level 2 headers (header CRC, file-name
// and folder extensions with 0xFF between folders, OS "M", UTC times), CP932
// names, and "-lh5-" data (LZSS over an 8 KB window, static Huffman blocks),
// or "-lh0-" when lh5 does not make a file smaller. libarchive reads LHA but
// does not write it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "archive/arclib/archive_writer.h"

namespace pino::arclib {

// The lh5 stream of data (nothing for no data).
std::string Lh5Compress(std::string_view data);

// The sink of UNLHA32's write commands; with forceLh5 every file is stored
// as lh5 even when that is not smaller (tests of the coder use it).
std::unique_ptr<ArchiveSink> MakeLhaSink(int fd, bool forceLh5 = false);

}  // namespace pino::arclib
