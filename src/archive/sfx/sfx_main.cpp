// pinotaru-sfx: our self-extractor. A self-extracting program is this
// program with an archive appended; run, it finds the archive at the end of
// its own image and extracts it into a folder (default: the current one),
// printing each name, or lists it with -l. On failure it prints the
// library's message and exits 1.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "archive/arclib/arc_errors.h"
#include "archive/arclib/arc_reader.h"
#include "archive/arclib/extract.h"
#include "platform/text.h"

namespace {

using namespace pino;
using namespace pino::arclib;

constexpr LibraryKind kKinds[] = {LibraryKind::Lha, LibraryKind::Zip,      LibraryKind::Cab,
                                  LibraryKind::Rar, LibraryKind::SevenZip, LibraryKind::Tar};

int Fail(const std::string& cp932Message) {
  std::fprintf(stderr, "%s\n", platform::Cp932ToUtf8(cp932Message).c_str());
  return 1;
}

int Run(int argc, char** argv) {
  bool list = false;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-l") == 0) {
      list = true;
    } else if (folder.empty()) {
      folder = argv[i];
    } else {
      std::fprintf(stderr, "usage: %s [-l] [folder]\n", argv[0]);
      return 2;
    }
  }
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Fail(FormatArcMessage(kMsgArchiveOpen, platform::Utf8ToCp932(argv[0])));
  const std::string archive = platform::Utf8ToCp932(self.string());

  // The first library whose formats the appended archive is in.
  const LibraryKind* found = nullptr;
  std::string firstFailure;
  for (const LibraryKind& kind : kKinds) {
    try {
      ArcReader probe(kind, archive);
      found = &kind;
      break;
    } catch (const ArcFailure& failure) {
      if (firstFailure.empty()) firstFailure = failure.what();
    }
  }
  if (found == nullptr) return Fail(firstFailure);

  try {
    if (list) {
      ArcReader reader(*found, archive);
      ArcEntry entry;
      while (reader.Next(entry)) std::printf("%s\n", entry.osName.c_str());
      return 0;
    }
    ExtractRequest request;
    request.archive = archive;
    request.folder = platform::Utf8ToCp932(folder);
    request.overwrite = Overwrite::IfNewer;
    const ArchiverProc print = [](uintptr_t, unsigned state, TExtractingInfo* info) {
      if (state == 0 && info != nullptr) {
        const std::string name = GetText(info->at(TExtractingInfo::kSourceName), TExtractingInfo::kSourceNameSize);
        std::printf("%s\n", platform::Cp932ToUtf8(name).c_str());
      }
      return true;
    };
    request.proc = &print;
    ExtractArchive(*found, request);
    return 0;
  } catch (const ArcFailure& failure) {
    std::fflush(stdout);
    return Fail(failure.what());
  }
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
