// The files-and-system services the interpreter core calls (IPinoServices),
// as this runtime provides them on Linux.
//
// Temporary files: GetTempDir is the runtime's own temporary folder, a
// private directory (mode 0700) made on first use under the system's
// temporary folder ($TMPDIR when it is an absolute path, else /tmp) and
// removed with everything in it when the services end. The copy of the
// container behind the executable, the files extracted from it and the
// unique names made for an empty folder all live there, so no other user can
// see, replace or pre-create them. The system's temporary folder itself, the
// one a script reads from the special-folder constants, is SystemTempDir.
//
// Folders come from the platform values the registry also uses, so a script
// sees the same folders through constants and commands; a folder the system
// does not know is "/". The runtime fills them from the environment
// (FillEnvironmentFolders); the Windows and system folders are then folders
// of the configuration folder.
//
// ConfirmFileOperation is the file-access check of system/security.h over the
// state given to SetState (its level, base folder and program path); without
// a state every operation is allowed.
//
// ActivateWindow works on the window list given to SetWindowList (false
// without one).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/builtin_words.h"
#include "core/services.h"

namespace pino {

class IDialogHost;
class IEventLoop;
class IWindowList;
class TPinoBase;

// The user's folders in the platform values, from the environment, the same
// with a display and without: the temporary folder ($TMPDIR when absolute,
// else /tmp); the desktop, documents, music and pictures folders from the
// XDG user folders ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/...),
// else ~/Desktop, ~/Documents, ~/Music and ~/Pictures; the start menu and
// fonts under $XDG_DATA_HOME (else ~/.local/share), autostart under
// $XDG_CONFIG_HOME (else ~/.config); the folders Linux has no place for in
// the configuration folder (ConfigFolder). Home is $HOME, else the
// password entry's.
void FillEnvironmentFolders(FixedPlatformValues& values);

class TPinoServices : public IPinoServices {
 public:
  // exePath: the running executable (CP932). platform and dialogs may be
  // null (fixed folders; questions answered No and folder dialogs cancelled).
  TPinoServices(std::string exePath, const IPlatformValues* platform, IDialogHost* dialogs);
  ~TPinoServices() override;
  TPinoServices(const TPinoServices&) = delete;
  TPinoServices& operator=(const TPinoServices&) = delete;

  // The caption of the message boxes.
  std::string appTitle = "ぴのたる";
  void SetAppTitle(std::string_view title) override { appTitle = std::string(title); }
  // The host of the questions and the folder dialog (may be null).
  void SetDialogHost(IDialogHost* dialogs) { dialogs_ = dialogs; }
  // The interpreter state whose security level and base folder the
  // file-access check uses (not owned).
  void SetState(TPinoBase* state) { state_ = state; }
  // The desktop's windows and the loop that runs while a window comes to
  // the front (not owned; either may be null).
  void SetWindowList(IWindowList* windows, IEventLoop* loop) {
    windows_ = windows;
    loop_ = loop;
  }

  // The system's temporary folder, ending with "/".
  static std::string SystemTempDir();
  // The runtime's configuration folder ($XDG_CONFIG_HOME or ~/.config, then
  // "pinotaru/"). The send-to, recent, favourites, Windows and system folders
  // that the platform does not give are folders in it, made on first use.
  static std::string ConfigFolder();
  // The private run directory, "" until GetTempDir made it.
  const std::string& RunDir() const { return runDir_; }

  std::string AppPath() override;
  // Makes the private run directory on first use; throws std::runtime_error
  // (an I/O message naming the folder) when it cannot be made.
  std::string GetTempDir() override;
  std::string GetWindowsDir() override;
  std::string GetSystemDir() override;
  std::string GetDesktopDir() override;
  std::string GetSendToDir() override;
  std::string GetStartupDir() override;
  std::string GetRecentDir() override;
  std::string GetStartMenuDir() override;
  std::string GetPersonalDir() override;
  std::string GetFavoritesDir() override;
  std::string GetMyMusicDir() override;
  std::string GetMyPicturesDir() override;
  std::string GetFontsDir() override;
  std::string GetWindowsVersionText() override;
  std::string GetUniqueFileName(std::string_view folder, std::string_view name) override;
  bool MsgYesNo(std::string_view text) override;
  // False when the file cannot be written (an existing file is then left
  // as it was).
  bool SaveTextToFile(std::string_view path, std::string_view text) override;
  bool SelectFolderDialog(std::string_view prompt, std::string_view rootFolder, std::string& path) override;
  // The running executable is read through /proc/self/exe, so a program
  // that was moved or replaced while it runs still finds its own container.
  bool ExtractExeOverlay(std::string_view exePath, std::string& data) override;
  std::unique_ptr<IFileMixReader> OpenFileMixReader(std::string_view path) override;
  bool ActivateWindow(std::string_view title, std::string_view className, long processId) override;
  bool ConfirmFileOperation(std::string_view path, std::string_view caption) override;

 private:
  std::string Folder(SpecialFolder which) const;

  std::string exePath_;
  const IPlatformValues* platform_;
  IDialogHost* dialogs_;
  TPinoBase* state_ = nullptr;
  IWindowList* windows_ = nullptr;
  IEventLoop* loop_ = nullptr;
  std::string runDir_;
  int runDirSlot_ = -1;  // its slot in the list a stop signal removes
};

}  // namespace pino
