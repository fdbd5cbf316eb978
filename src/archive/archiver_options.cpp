/*
 * Builds each archive exception's message from its arguments. ESfxNoRequiredFile also keeps its
 * three parts so callers can read them back.
 */
#include "archive/archiver_options.h"

namespace pino {

ENoArchiverDLL::ENoArchiverDLL(std::string_view displayName, std::string_view fileName)
    : EArchiver(std::string(displayName) + " を扱うには " + std::string(fileName) + " が 必要です。") {}

EEntryNotFound::EEntryNotFound(std::string_view moduleFileName, std::string_view entryName)
    : EArchiver(std::string(moduleFileName) + " に " + std::string(entryName) + " のエントリが見つかりません。") {}

// Goes through the private message constructor, so the message names the entry but no module.
EEntryNotFound EEntryNotFound::InAnyLibrary(std::string_view entryName) {
  return EEntryNotFound(std::string(entryName) + " のエントリが DLL に見つかりませんでした。");
}

ESfxNoRequiredFile::ESfxNoRequiredFile(std::string archiveKind, std::string sfxKind, std::string requiredFile)
    : EArchiver(archiveKind + " 書庫からの" + sfxKind + "自己解凍書庫の作成には '" + requiredFile +
                "' ファイルが必要です。"),
      archiveKind_(std::move(archiveKind)),
      sfxKind_(std::move(sfxKind)),
      requiredFile_(std::move(requiredFile)) {}

}  // namespace pino
