// CAB32's writer: one folder of MSZIP blocks of 32 KB ("CK" and a finished
// raw deflate stream each, the previous 32 KB its dictionary), CFDATA
// checksums, CP932 names with "\" between folders and no UTF flag, as the
// Windows peers read them. libarchive reads cabinets but does not write them.
#pragma once

#include <memory>

#include "archive/arclib/archive_writer.h"

namespace pino::arclib {

std::unique_ptr<ArchiveSink> MakeCabSink(int fd, const std::string& archive);

}  // namespace pino::arclib
