/*
 * Builds the callable modules of the archiver libraries over ArcReader and the writers. Each
 * module has a command entry that routes a line to a write, self-extractor or extraction command,
 * and functions that list an archive, extract to memory, check an archive and hold owner-window
 * callbacks. A module's functions share one LibraryState, so a handle from OpenArchive works only
 * with the same module. OpenArchive reads the whole archive at once, and FindFirst and FindNext
 * then walk that list. The time and size getters report the entry last returned; ArcFailure
 * becomes each function's error code and message.
 */
#include "archive/arclib/libraries.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>

#include "archive/arclib/arc_errors.h"
#include "archive/arclib/archive_writer.h"
#include "archive/arclib/arc_reader.h"
#include "archive/arclib/cab_writer.h"
#include "archive/arclib/extract.h"
#include "archive/arclib/lha_writer.h"
#include "archive/arclib/zip_sfx.h"
#include "archive/arclib/sfx_command.h"
#include "textdata/paths.h"

namespace pino::arclib {
namespace {

// FILETIME: 100-nanosecond intervals since 1601-01-01.
uint64_t ToFileTime(int64_t unixSeconds, long nsec = 0) {
  // Seconds from 1601-01-01 to 1970-01-01; Unix time 0 gives 116444736000000000 intervals.
  constexpr int64_t kEpochDelta = 11644473600LL;
  // Times before 1601 clamp to 0, and a negative nsec counts as 0; nsec 150 adds one interval.
  const int64_t seconds = std::max<int64_t>(unixSeconds + kEpochDelta, 0);
  return static_cast<uint64_t>(seconds) * 10000000ULL + static_cast<uint64_t>(std::max<long>(nsec, 0) / 100);
}

// The method text of a record: what libarchive says of the entry's format,
// in a few letters.
std::string MethodText(LibraryKind kind, const std::string& format) {
  // A format text holding an LHA method such as "-lh5-" yields those five characters, provided all
  // five are present; otherwise known words, then the library's default name.
  const size_t lh = format.find("-l");
  if (lh != std::string::npos && lh + 5 <= format.size()) return format.substr(lh, 5);
  if (format.find("deflat") != std::string::npos) return "deflate";
  if (format.find("uncompressed") != std::string::npos || format.find("stored") != std::string::npos) return "store";
  switch (kind) {
    case LibraryKind::Lha: return "lha";
    case LibraryKind::Zip: return "zip";
    case LibraryKind::Cab: return "cab";
    case LibraryKind::Tar: return "tar";
    case LibraryKind::Rar: return "rar";
    case LibraryKind::SevenZip: return "7z";
  }
  return {};
}

struct OpenEntry {
  ArcEntry entry;
  uint32_t crc = 0;
  int64_t compressedSize = 0;
};

// The entries are filled once when the archive opens and never change afterwards, so pointers into
// the vector stay valid. next is the index FindNext resumes at, and current is the entry last
// returned, or null after the end.
struct OpenArchiveState {
  std::vector<OpenEntry> entries;
  std::string wildcard;
  size_t next = 0;
  const OpenEntry* current = nullptr;
};

// What one library keeps between calls: its open archives and the callbacks
// given with SetOwnerWindowEx.
struct LibraryState {
  LibraryKind kind;
  // Handles start at 1 and only grow, so 0 can mean a failed OpenArchive.
  uintptr_t nextHandle = 1;
  std::map<uintptr_t, std::unique_ptr<OpenArchiveState>> open;
  std::map<uintptr_t, ArchiverProc> procs;
};

// A null or zero-sized output buffer is left untouched.
void PutMessage(char* output, uint32_t size, std::string_view message) {
  if (output == nullptr || size == 0) return;
  PutText(reinterpret_cast<uint8_t*>(output), size, message);
}

std::unique_ptr<OpenArchiveState> ReadWholeArchive(LibraryKind kind, const std::string& path) {
  auto state = std::make_unique<OpenArchiveState>();
  ArcReader reader(kind, path);
  OpenEntry e;
  while (reader.Next(e.entry)) {
    // The compressed size is how far the raw stream moves while the data is read. When it does not
    // move, the uncompressed size stands in.
    const int64_t before = reader.RawPosition();
    e.crc = 0;
    int64_t total = 0;
    // Every entry's data is read in full to compute its CRC-32, so opening costs a full pass over
    // the archive.
    reader.ReadData([&](const void* data, size_t size) {
      e.crc = Crc32(e.crc, data, size);
      total += static_cast<int64_t>(size);
      return true;
    });
    // A header that gives size 0 gets the number of bytes actually read.
    if (e.entry.size == 0) e.entry.size = total;
    const int64_t used = reader.RawPosition() - before;
    e.compressedSize = used > 0 ? used : e.entry.size;
    state->entries.push_back(e);
  }
  return state;
}

void FillRecord(LibraryKind kind, const OpenEntry& e, TEntryRecord& record) {
  record = TEntryRecord{};
  const ArcEntry& entry = e.entry;
  // Both sizes clamp to UINT32_MAX; the Ex getters report the full 64-bit values.
  PutU32(record.at(TEntryRecord::kOriginalSize), static_cast<uint32_t>(std::min<int64_t>(entry.size, UINT32_MAX)));
  PutU32(record.at(TEntryRecord::kCompressedSize),
         static_cast<uint32_t>(std::min<int64_t>(e.compressedSize, UINT32_MAX)));
  PutU32(record.at(TEntryRecord::kCrc), e.crc);
  // The ratio is per mille: 250 compressed bytes of 1000 gives 250, and a stored entry gives about
  // 1000.
  const int64_t ratio = entry.size > 0 ? e.compressedSize * 1000 / entry.size : 0;
  PutU16(record.at(TEntryRecord::kRatio), static_cast<uint16_t>(std::clamp<int64_t>(ratio, 0, 65535)));
  uint16_t date = 0;
  uint16_t time = 0;
  DosDateTime(entry.mtime, date, time);
  PutU16(record.at(TEntryRecord::kDate), date);
  PutU16(record.at(TEntryRecord::kTime), time);
  PutText(record.at(TEntryRecord::kFileName), TEntryRecord::kFileNameSize, entry.name);
  // Four letters: directory flag, '-', owner-write flag, then archive flag for files, e.g. "--wa"
  // for a writable file and "d---" for a read-only folder.
  std::string attribute = entry.IsDir() ? "d" : "-";
  attribute += '-';
  attribute += (entry.perm & 0200) ? 'w' : '-';
  attribute += entry.IsDir() ? '-' : 'a';
  PutText(record.at(TEntryRecord::kAttribute), TEntryRecord::kAttributeSize, attribute);
  PutText(record.at(TEntryRecord::kMode), TEntryRecord::kModeSize,
          entry.IsDir() ? std::string() : MethodText(kind, entry.format));
}

// The extraction a command line asks for, by library.
ExtractRequest ExtractRequestOf(LibraryKind kind, const ParsedCommandLine& line, bool& flat) {
  // flat comes in from the command, e.g. LHA "e", and options can only turn it on, never off.
  ExtractRequest r;
  r.archive = line.archive;
  r.folder = line.folder;
  r.names = line.names;
  r.excluded = line.excluded;
  std::string value;
  switch (kind) {
    case LibraryKind::Lha:
      // Here Value yields the text after "-x", so "-x0" drops folders.
      flat = flat || (line.Value("-x", value) && value == "0");
      r.overwrite = (line.Value("-c", value) && value == "1") ? Overwrite::Always : Overwrite::IfNewer;
      break;
    case LibraryKind::Zip:
    case LibraryKind::Cab:
      flat = flat || line.Has("-j");
      r.overwrite = line.Has("-o") ? Overwrite::Always : Overwrite::IfNewer;
      break;
    case LibraryKind::Tar:
      flat = flat || (line.Value("--use-directory=", value) && value == "0");
      r.overwrite = Overwrite::IfNewer;
      break;
    case LibraryKind::Rar:
      // RAR overwrites by default; "-u" limits it to newer entries.
      r.overwrite = line.Has("-u") ? Overwrite::IfNewer : Overwrite::Always;
      break;
    case LibraryKind::SevenZip:
      // When several 7-Zip switches are given, "-aoa" beats "-aos", which beats "-aou".
      if (line.Has("-aoa")) {
        r.overwrite = Overwrite::Always;
      } else if (line.Has("-aos")) {
        r.overwrite = Overwrite::Never;
      } else if (line.Has("-aou")) {
        r.overwrite = Overwrite::Rename;
      } else {
        r.overwrite = Overwrite::IfNewer;
      }
      break;
  }
  r.flat = flat;
  return r;
}

// The extraction commands of each library, and whether they drop folders.
bool IsExtractCommand(LibraryKind kind, const std::string& command, bool& flat) {
  // flat is reset first, so a caller never sees a value left from an earlier call. ZIP and CAB
  // only turn it on later through "-j".
  flat = false;
  switch (kind) {
    case LibraryKind::Lha:
      flat = command == "e";
      return command == "x" || command == "e";
    case LibraryKind::Zip:
    case LibraryKind::Cab:
      return command == "-x";
    case LibraryKind::Tar:
      return command == "x" || command == "-x";
    case LibraryKind::Rar:
      flat = command == "-e";
      return command == "-x" || command == "-e";
    case LibraryKind::SevenZip:
      flat = command == "e";
      return command == "x" || command == "e";
  }
  return false;
}

// The write commands: by library and command, the mode, the gathering
// rules and the format's writer. False when the command is none of them.
bool RunWriteCommand(LibraryKind kind, const ParsedCommandLine& line) {
  struct WriteCommand {
    LibraryKind kind;
    const char* command;
    WriteMode mode;
  };
  static const WriteCommand kCommands[] = {
      {LibraryKind::Tar, "c", WriteMode::Create},          {LibraryKind::SevenZip, "u", WriteMode::Add},
      {LibraryKind::SevenZip, "d", WriteMode::Delete},   {LibraryKind::Lha, "u", WriteMode::AddNewer},
      {LibraryKind::Lha, "f", WriteMode::Freshen},         {LibraryKind::Lha, "d", WriteMode::Delete},
      {LibraryKind::Cab, "-a", WriteMode::Add},
  };
  const WriteCommand* found = nullptr;
  // Each (kind, command) pair occurs once in the table, so at most one row matches.
  for (const WriteCommand& c : kCommands) {
    if (c.kind == kind && line.command == c.command) found = &c;
  }
  if (found == nullptr) return false;
  GatherRules rules;
  std::string value;
  switch (kind) {
    case LibraryKind::Tar:
      rules.recurse = true;
      break;
    case LibraryKind::SevenZip:
      rules.recurse = line.Has("-r");
      break;
    case LibraryKind::Cab:
      rules.flat = line.Has("-j");
      rules.recurse = line.Has("-r");
      break;
    case LibraryKind::Lha:
      // LHA options carry values: "-x0" drops folders, and any "-r" value other than "0" recurses.
      rules.flat = line.Value("-x", value) && value == "0";
      rules.recurse = line.Value("-r", value) && value != "0";
      break;
    default:
      break;
  }
  // libarchive writes the other formats; LHA and CAB have writers of their own, and the CAB writer
  // gets the archive path.
  SinkFactory factory = &MakeLibarchiveSink;
  if (kind == LibraryKind::Lha) {
    factory = [](LibraryKind, int fd, const ParsedCommandLine&) { return MakeLhaSink(fd); };
  } else if (kind == LibraryKind::Cab) {
    factory = [](LibraryKind, int fd, const ParsedCommandLine& l) { return MakeCabSink(fd, l.archive); };
  }
  WriteArchive(kind, found->mode, line, rules, factory);
  return true;
}

// ZIP32J.DLL's command: adding with no command (only newer files with -u),
// "-d" deleting, "-f" freshening.
void RunZipWriter(std::string_view text) {
  // "-A": the rest of the line is the program's path, blanks and all.
  if (text.size() > 3 && text.substr(0, 3) == "-A ") {
    std::string path(text.substr(3));
    while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.erase(0, 1);
    while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.pop_back();
    // One pair of surrounding quotes is removed after the blanks are trimmed, so a quoted path
    // keeps its inner blanks.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    if (path.empty()) throw ArcFailure(kArcErrArcFileOpen, std::string(kMsgNoArchive));
    AdjustZipOffsets(path);
    return;
  }
  const ParsedCommandLine line = ParseCommandLine(LibraryKind::Zip, text);
  // "-J" alone strips what precedes the ZIP; with names the archive is
  // written afresh, which leaves no prefix either.
  if (line.command.empty() && line.Has("-J") && line.names.empty()) {
    if (line.archive.empty()) throw ArcFailure(kArcErrArcFileOpen, std::string(kMsgNoArchive));
    StripZipPrefix(line.archive);
    return;
  }
  WriteMode mode;
  if (line.command.empty()) {
    // No command means adding; "-u" limits it to newer files.
    mode = line.Has("-u") ? WriteMode::AddNewer : WriteMode::Add;
  } else if (line.command == "-d") {
    mode = WriteMode::Delete;
  } else if (line.command == "-f") {
    mode = WriteMode::Freshen;
  } else {
    throw ArcFailure(kArcErrCommandName, FormatArcMessage(kMsgUnknownCommand, line.command));
  }
  GatherRules rules;
  rules.flat = line.Has("-j");
  rules.recurse = line.Has("-r");
  // Folder entries are written unless "-D" is given.
  rules.folderEntries = !line.Has("-D");
  WriteArchive(LibraryKind::Zip, mode, line, rules, &MakeLibarchiveSink);
}

void RunCommandLine(LibraryKind kind, uintptr_t window, std::string_view line, const ArchiverProc* proc) {
  const ParsedCommandLine parsed = ParseCommandLine(kind, line);
  // Write commands are tried first, then self-extractor commands; only extraction needs an archive
  // name checked here.
  if (RunWriteCommand(kind, parsed)) return;
  bool flat = false;
  if (IsSfxCommand(kind, parsed.command)) return RunSfxCommand(kind, parsed);
  if (!IsExtractCommand(kind, parsed.command, flat)) {
    throw ArcFailure(kArcErrCommandName, FormatArcMessage(kMsgUnknownCommand, parsed.command));
  }
  if (parsed.archive.empty()) throw ArcFailure(kArcErrArcFileOpen, std::string(kMsgNoArchive));
  ExtractRequest request = ExtractRequestOf(kind, parsed, flat);
  request.window = window;
  request.proc = proc;
  ExtractArchive(kind, request);
}

}  // namespace

void RunLibraryCommand(LibraryKind kind, uintptr_t window, std::string_view line) {
  // No owner-window callback is passed, so this extraction reports no progress through one.
  RunCommandLine(kind, window, line, nullptr);
}

void RunZipWriterCommand(std::string_view line) { RunZipWriter(line); }

ModuleHandle MakeZipWriterModule() {
  auto module = std::make_shared<ArcModule>("ZIP32J.DLL");
  module->Add("Zip", CommandFn([](uintptr_t, std::string_view line, char* output, uint32_t size) {
    // The output starts empty, so success leaves an empty message and failure leaves ArcFailure's
    // text next to its code.
    PutMessage(output, size, "");
    try {
      RunZipWriter(line);
      return 0;
    } catch (const ArcFailure& failure) {
      PutMessage(output, size, failure.what());
      return failure.code();
    }
  }));
  return module;
}

ModuleHandle MakeLibraryModule(const LibraryInfo& info) {
  auto module = std::make_shared<ArcModule>(info.fileName);
  // Shared by every function added below, so handles and callbacks persist between calls for as
  // long as any of them lives.
  auto state = std::make_shared<LibraryState>();
  state->kind = info.kind;
  const LibraryKind kind = info.kind;
  const std::string prefix = info.prefix;
  // UNZIP32's write-time getter is spelt with a lower-case z.
  const std::string timePrefix = kind == LibraryKind::Zip ? "Unzip" : prefix;

  module->Add(prefix, CommandFn([state, kind](uintptr_t window, std::string_view line, char* output, uint32_t size) {
    PutMessage(output, size, "");
    try {
      ArchiverProc proc;
      // The callback registered for this window, if any, is copied so the extraction can report
      // progress through it.
      if (auto it = state->procs.find(window); it != state->procs.end()) proc = it->second;
      RunCommandLine(kind, window, line, proc ? &proc : nullptr);
      return 0;
    } catch (const ArcFailure& failure) {
      PutMessage(output, size, failure.what());
      return failure.code();
    }
  }));

  module->Add(prefix + "OpenArchive", OpenArchiveFn([state, kind](uintptr_t, std::string_view archive, uint32_t) {
    try {
      // Any ArcFailure while reading makes OpenArchive return handle 0, with no state kept.
      auto open = ReadWholeArchive(kind, std::string(archive));
      const uintptr_t handle = state->nextHandle++;
      state->open[handle] = std::move(open);
      return handle;
    } catch (const ArcFailure&) {
      return uintptr_t{0};
    }
  }));
  module->Add(prefix + "CloseArchive", CloseArchiveFn([state](uintptr_t handle) {
    // Closing drops the entry list; a handle that is unknown or already closed gives
    // kArcErrNotOpened.
    return state->open.erase(handle) > 0 ? 0 : kArcErrNotOpened;
  }));

  auto findNext = [state, kind](uintptr_t handle, TEntryRecord& record) {
    auto it = state->open.find(handle);
    if (it == state->open.end()) return kArcErrNotOpened;
    OpenArchiveState& open = *it->second;
    while (open.next < open.entries.size()) {
      const OpenEntry& e = open.entries[open.next++];
      const std::string& w = open.wildcard;
      // An empty wildcard, "*" and "*.*" select every entry; any other wildcard goes through
      // EntryMatches, so "*.*" also takes names without a dot.
      if (w.empty() || w == "*" || w == "*.*" || EntryMatches(e.entry.name, w)) {
        open.current = &e;
        FillRecord(kind, e, record);
        return 0;
      }
    }
    // Clearing current at the end makes every time and size getter return false until FindFirst
    // runs again.
    open.current = nullptr;
    return kArcNoMoreEntries;
  };
  module->Add(prefix + "FindFirst",
              FindFirstFn([state, findNext](uintptr_t handle, std::string_view wildcard, TEntryRecord& record) {
                auto it = state->open.find(handle);
                if (it == state->open.end()) return kArcErrNotOpened;
                it->second->wildcard = std::string(wildcard);
                // FindFirst restarts the walk from the first entry and shares the matching with
                // FindNext.
                it->second->next = 0;
                return findNext(handle, record);
              }));
  module->Add(prefix + "FindNext", FindNextFn(findNext));

  auto current = [state](uintptr_t handle) -> const OpenEntry* {
    auto it = state->open.find(handle);
    return it == state->open.end() ? nullptr : it->second->current;
  };
  module->Add(timePrefix + "GetWriteTimeEx", GetTimeExFn([current](uintptr_t handle, uint64_t& fileTime) {
    const OpenEntry* e = current(handle);
    if (e == nullptr || !e->entry.hasMtime) return false;
    fileTime = ToFileTime(e->entry.mtime, e->entry.mtimeNsec);
    return true;
  }));
  module->Add(prefix + "GetCreateTimeEx", GetTimeExFn([current](uintptr_t handle, uint64_t& fileTime) {
    const OpenEntry* e = current(handle);
    if (e == nullptr) return false;
    if (e->entry.hasBirthtime) {
      // The birth time carries no nanoseconds here; a missing one falls back to the modification
      // time.
      fileTime = ToFileTime(e->entry.birthtime);
    } else if (e->entry.hasMtime) {
      fileTime = ToFileTime(e->entry.mtime, e->entry.mtimeNsec);
    } else {
      return false;
    }
    return true;
  }));
  module->Add(prefix + "GetAccessTimeEx", GetTimeExFn([current](uintptr_t handle, uint64_t& fileTime) {
    const OpenEntry* e = current(handle);
    if (e == nullptr) return false;
    if (e->entry.hasAtime) {
      fileTime = ToFileTime(e->entry.atime);
    } else if (e->entry.hasMtime) {
      fileTime = ToFileTime(e->entry.mtime, e->entry.mtimeNsec);
    } else {
      return false;
    }
    return true;
  }));
  module->Add(prefix + "GetOriginalSizeEx", GetSizeExFn([current](uintptr_t handle, int64_t& size) {
    const OpenEntry* e = current(handle);
    if (e == nullptr) return false;
    size = e->entry.size;
    return true;
  }));
  module->Add(prefix + "GetCompressedSizeEx", GetSizeExFn([current](uintptr_t handle, int64_t& size) {
    const OpenEntry* e = current(handle);
    if (e == nullptr) return false;
    size = e->compressedSize;
    return true;
  }));

  module->Add(prefix + "ExtractMem",
              ExtractMemFn([kind](uintptr_t, std::string_view line, uint8_t* buffer, uint32_t size, int64_t* time,
                                  uint16_t* attributes, uint32_t* written) {
                try {
                  const ParsedCommandLine parsed = ParseCommandLine(kind, line);
                  // Only the first name on the line is looked for; the first regular file it
                  // matches is the one copied.
                  if (parsed.archive.empty() || parsed.names.empty()) return kArcErrNotFound;
                  ArcReader reader(kind, parsed.archive);
                  ArcEntry entry;
                  while (reader.Next(entry)) {
                    if (!entry.IsRegular() || !EntryMatches(entry.name, parsed.names[0])) continue;
                    uint32_t copied = 0;
                    bool tooSmall = false;
                    reader.ReadData([&](const void* data, size_t n) {
                      // At most size bytes are copied. Returning false from the callback stops the
                      // read once a chunk does not fit, which yields kArcErrBufferTooSmall with
                      // the copied count still reported.
                      const size_t room = size - copied;
                      const size_t take = std::min(room, n);
                      if (take > 0) std::memcpy(buffer + copied, data, take);
                      copied += static_cast<uint32_t>(take);
                      if (take < n) tooSmall = true;
                      return !tooSmall;
                    });
                    if (written != nullptr) *written = copied;
                    if (time != nullptr) *time = entry.mtime;
                    // DOS attributes: 0x20 marks an archived file, 0x21 adds read-only when the
                    // owner-write bit is clear. time receives Unix seconds.
                    if (attributes != nullptr) *attributes = (entry.perm & 0200) ? 0x20 : 0x21;
                    return tooSmall ? kArcErrBufferTooSmall : 0;
                  }
                  return kArcErrNotFound;
                } catch (const ArcFailure& failure) {
                  return failure.code();
                }
              }));

  module->Add(prefix + "CheckArchive", CheckArchiveFn([kind](std::string_view file, int mode) {
    try {
      ArcReader reader(kind, std::string(file));
      ArcEntry entry;
      while (reader.Next(entry)) {
        // Mode bit 2 asks for the data too (every check sum).
        if (mode & 2) reader.ReadData([](const void*, size_t) { return true; });
      }
      return true;
    } catch (const ArcFailure&) {
      return false;
    }
  }));

  module->Add(prefix + "SetOwnerWindowEx", SetOwnerWindowExFn([state](uintptr_t window, const ArchiverProc& proc) {
    // A second registration for the same window replaces the first.
    state->procs[window] = proc;
    return true;
  }));
  module->Add(prefix + "KillOwnerWindowEx", KillOwnerWindowExFn([state](uintptr_t window) {
    state->procs.erase(window);
    return true;
  }));

  // Only the TAR library exports GetArchiveType; a file that cannot be read gives 0.
  if (kind == LibraryKind::Tar) {
    module->Add(prefix + "GetArchiveType", GetArchiveTypeFn([](std::string_view file) {
      try {
        ArcReader reader(LibraryKind::Tar, std::string(file));
        return reader.TarArchiveType();
      } catch (const ArcFailure&) {
        return 0;
      }
    }));
  }
  return module;
}

}  // namespace pino::arclib
