// Services of the files-and-system layer that the interpreter core calls.
// The core sees them only through this interface; the real implementations
// live with the files-and-system code, tests use FakePinoServices
// (core/fake_services.h). All texts are CP932; folders end with a separator.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pino {

// Reader of the packed-file container carried by stand-alone executables.
class IFileMixReader {
 public:
  virtual ~IFileMixReader() = default;
  // The bytes of the entry of that name (upper-cased first); false when the
  // container has no such entry (bytes unchanged).
  virtual bool GetStream(std::string_view name, std::string& bytes) const = 0;
  // Writes the entry to a file; the result of GetStream.
  virtual bool ExtractToFile(std::string_view name, const std::string& path) const = 0;
  // True when the container has an entry of that name (upper-cased first).
  virtual bool HasEntry(std::string_view name) const = 0;
  // The file the reader was opened on.
  virtual std::string FileName() const = 0;
};

class IPinoServices {
 public:
  virtual ~IPinoServices() = default;

  // Folders.
  virtual std::string AppPath() = 0;
  // The runtime's own temporary folder (the container copy, extracted
  // files, unique names for an empty folder); private to the run.
  virtual std::string GetTempDir() = 0;
  virtual std::string GetWindowsDir() = 0;
  virtual std::string GetSystemDir() = 0;
  virtual std::string GetDesktopDir() = 0;
  virtual std::string GetSendToDir() = 0;
  virtual std::string GetStartupDir() = 0;
  virtual std::string GetRecentDir() = 0;
  virtual std::string GetStartMenuDir() = 0;
  virtual std::string GetPersonalDir() = 0;
  virtual std::string GetFavoritesDir() = 0;
  virtual std::string GetMyMusicDir() = 0;
  virtual std::string GetMyPicturesDir() = 0;
  virtual std::string GetFontsDir() = 0;

  virtual std::string GetWindowsVersionText() = 0;
  // folder + base + N + extension for the first N = 1, 2, … that names no
  // existing file; an empty folder means the temporary folder.
  virtual std::string GetUniqueFileName(std::string_view folder, std::string_view name) = 0;
  // A Yes/No question; true when the user chose Yes.
  virtual bool MsgYesNo(std::string_view text) = 0;
  // Replaces the file with the text, each line ended by CR LF.
  virtual bool SaveTextToFile(std::string_view path, std::string_view text) = 0;
  // The folder browser; true and the chosen folder, false when cancelled.
  virtual bool SelectFolderDialog(std::string_view prompt, std::string_view rootFolder, std::string& path) = 0;
  // The data appended to an executable behind its image; false when there
  // is none.
  virtual bool ExtractExeOverlay(std::string_view exePath, std::string& data) = 0;
  // Opens a container reader; raises the container's read error when the
  // file is no container.
  virtual std::unique_ptr<IFileMixReader> OpenFileMixReader(std::string_view path) = 0;
  // Brings a top-level window to the front; true when it got there.
  virtual bool ActivateWindow(std::string_view title, std::string_view className, long processId) = 0;
  // The file-access check before writing, deleting or launching: true means
  // refused (the caller then does nothing).
  virtual bool ConfirmFileOperation(std::string_view path, std::string_view caption) = 0;
  // The application title (the caption of the questions asked here), set
  // with the main window's title.
  virtual void SetAppTitle(std::string_view title) { (void)title; }
};

}  // namespace pino
