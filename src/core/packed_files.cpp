/*
 * Resolves the file names a script gives. FindFileInSearchPath tries a fixed list of folders in
 * order and takes the first one holding the file. ExtractFromPackedFile copies a named entry of
 * the open container into the temporary folder, after PackedEntryFileName has turned the entry
 * name into a flat file name. Each file it extracts is recorded in base.extractedFiles.
 */
#include "core/packed_files.h"

#include <filesystem>
#include <system_error>

#include "core/errors.h"
#include "core/pino_base.h"
#include "core/services.h"
#include "platform/text.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

std::string FindFileInSearchPath(TPinoBase& base, std::string_view name) {
  // A name holding a colon anywhere is left alone, not only one with a drive prefix, and an empty
  // name comes back empty without a search.
  if (name.empty() || IsAbsolutePath(name) || name.find(':') != std::string_view::npos) return std::string(name);

  std::string currentFolder;
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (!ec) currentFolder = platform::Utf8ToCp932(cwd.string());

  IPinoServices* services = base.services;
  const std::string folders[] = {
      currentFolder,
      base.baseFolder,
      services ? services->AppPath() : std::string(),
      services ? services->GetWindowsDir() : std::string(),
      services ? services->GetSystemDir() : std::string(),
      FolderPart(base.fileName),
  };
  for (const std::string& folder : folders) {
    const std::string candidate = JoinPath(folder, name);
    if (FileExists(candidate)) return candidate;
  }
  return std::string(name);
}

std::string PackedEntryFileName(std::string_view upperName) {
  std::string out;
  for (size_t i = 0; i < upperName.size();) {
    const size_t len = CharLen(upperName, i);
    const char c = upperName[i];
    // Only a one-byte character is tested, so a trail byte of a two-byte character is kept as it
    // is. For example, "A/B:C" becomes "A__B__C".
    if (len == 1 && (c == '/' || c == '\\' || c == ':')) out += "__";
    else out.append(upperName, i, len);
    i += len;
  }
  // Only a whole name of "." or ".." is refused, since it would name the temporary folder or its
  // parent.
  if (out == "." || out == "..") out.clear();
  return out;
}

std::string ExtractFromPackedFile(TPinoBase& base, std::string_view name) {
  IFileMixReader* reader = base.containerReader.get();
  if (!reader) return std::string();
  const std::string upper = JUpperCase(name);
  if (!reader->HasEntry(upper)) return std::string();

  const auto fail = [&]() -> EPino {
    return EPino(FormatErrorMsg(base, "実行ファイルに梱包されている\"%s\"の展開に失敗しました。", upper));
  };
  const std::string fileName = PackedEntryFileName(upper);
  if (fileName.empty() || !base.services) throw fail();
  std::string target;
  try {
    // Any exception from GetTempDir is reported as the same extraction failure.
    target = base.services->GetTempDir() + fileName;
  } catch (const std::exception&) {
    throw fail();
  }
  std::error_code ec;
  // An existing target is returned without extracting again and is not added to extractedFiles a
  // second time. symlink_status does not follow links, so a dangling link also counts as existing.
  if (std::filesystem::exists(std::filesystem::symlink_status(OsPath(target), ec))) return target;
  if (!reader->ExtractToFile(upper, target)) throw fail();
  base.extractedFiles.push_back(target);
  return target;
}

}  // namespace pino
