/*
 * Implements TPinoServices, the runtime's services on Linux. It covers special folders, a per-run
 * temporary folder, unique file names, dialogs, text saving, container and executable-overlay
 * access, window activation and file-operation confirmation. Folder paths come from the given
 * IPlatformValues, or from a shared default FixedPlatformValues when none is given;
 * FillEnvironmentFolders fills such values from HOME, the XDG variables and the user-dirs file.
 * Paths are held in CP932 with "/" separators and a trailing slash on folders, and converted with
 * OsPath where the system is called. The temporary folder is made on the first GetTempDir and
 * removed with its contents by the destructor.
 */
#include "system/pino_services.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/dialog_host.h"
#include "platform/run_cleanup.h"
#include "platform/text.h"
#include "system/exe_overlay.h"
#include "system/file_mix.h"
#include "system/mix_io.h"
#include "system/security.h"
#include "system/send_keys.h"
#include "core/pino_base.h"
#include "textdata/paths.h"

namespace pino {

namespace {

// The container reader the core sees.
class FileMixReaderAdapter : public IFileMixReader {
 public:
  // Wraps a TFileMixReader so the core sees only the IFileMixReader interface.
  explicit FileMixReaderAdapter(const std::string& path) : reader_(path) {}
  bool GetStream(std::string_view name, std::string& bytes) const override { return reader_.GetStream(name, bytes); }
  bool ExtractToFile(std::string_view name, const std::string& path) const override {
    return reader_.ExtractToFile(name, path);
  }
  std::string FileName() const override { return reader_.FileName(); }
  bool HasEntry(std::string_view name) const override {
    // The name passes through FileMixUpperCase before the hash lookup.
    return reader_.Hash().Find(FileMixUpperCase(name)) != nullptr;
  }

 private:
  TFileMixReader reader_;
};

// Built once and shared; used when the services were given no platform values.
const FixedPlatformValues& DefaultValues() {
  static const FixedPlatformValues values;
  return values;
}

}  // namespace

// exePath is kept in slash form so ExtractExeOverlay can compare other slash-form paths with it;
// platform and dialogs are not owned and may be null.
TPinoServices::TPinoServices(std::string exePath, const IPlatformValues* platform, IDialogHost* dialogs)
    : exePath_(SlashPath(exePath)), platform_(platform), dialogs_(dialogs) {}

// Runs only when GetTempDir made a folder: the path is first dropped from the run cleanup, then
// the folder is removed recursively with errors ignored.
TPinoServices::~TPinoServices() {
  if (runDir_.empty()) return;
  platform::ForgetRunPath(runDirSlot_);
  std::error_code ec;
  std::filesystem::remove_all(OsPath(runDir_), ec);
}

namespace {

// An environment variable that holds an absolute path (UTF-8), else empty.
std::string AbsoluteEnv(const char* name) {
  // Unset, empty or relative values all give "".
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

// Uses HOME when absolute, else the passwd home folder, else "/"; trailing slashes are trimmed
// except on the root, so "/home/u//" becomes "/home/u".
std::string HomeFolderUtf8() {
  std::string home = AbsoluteEnv("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
  }
  if (home.empty()) home = "/";
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

// The folders of the XDG user-dirs file: lines NAME="$HOME/sub" or
// NAME="/absolute"; anything else is ignored.
std::map<std::string, std::string> ReadUserDirs(const std::string& file, const std::string& home) {
  std::map<std::string, std::string> dirs;
  // Read with the system's calls: every start reads this file, and a
  // stream would set up the C++ locale machinery a script seldom needs.
  std::string text;
  // A missing or unreadable file just yields no entries.
  if (const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        text.append(buffer, static_cast<size_t>(n));
        continue;
      }
      // Interrupted reads are retried; end of file or an error stops reading and keeps what was
      // read.
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    ::close(fd);
  }
  // Lines end at LF, a trailing CR is dropped. Comments, lines without "=" and values not wrapped
  // in double quotes are skipped. $HOME alone or followed by "/" is replaced by home, so
  // "$HOME/Music" gives home + "/Music"; any other relative value, "$HOMEX" included, is skipped.
  // A later line for the same name wins.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    std::string name = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      value = home + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      continue;
    }
    dirs[name] = value;
  }
  return dirs;
}

}  // namespace

// Uses XDG_CONFIG_HOME and XDG_DATA_HOME when absolute, else .config and .local/share under home.
// The four user folders come from user-dirs.dirs, with plain names under home as fallbacks.
// homeSlash avoids a double slash when home is the root, and every folder is stored in CP932 with
// a trailing slash.
void FillEnvironmentFolders(FixedPlatformValues& values) {
  const std::string home = HomeFolderUtf8();
  const std::string homeSlash = home == "/" ? home : home + "/";
  std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
  if (config.empty()) config = homeSlash + ".config";
  std::string data = AbsoluteEnv("XDG_DATA_HOME");
  if (data.empty()) data = homeSlash + ".local/share";
  const std::map<std::string, std::string> dirs = ReadUserDirs(config + "/user-dirs.dirs", home);
  auto user = [&](const char* key, const char* fallback) {
    const auto it = dirs.find(key);
    return it != dirs.end() ? it->second : homeSlash + fallback;
  };
  auto at = [&](SpecialFolder f) -> std::string& { return values.folders[static_cast<size_t>(f)]; };
  auto set = [&](SpecialFolder f, const std::string& utf8) { at(f) = WithTrailingSlash(platform::Utf8ToCp932(utf8)); };
  set(SpecialFolder::Desktop, user("XDG_DESKTOP_DIR", "Desktop"));
  set(SpecialFolder::Personal, user("XDG_DOCUMENTS_DIR", "Documents"));
  set(SpecialFolder::MyMusic, user("XDG_MUSIC_DIR", "Music"));
  set(SpecialFolder::MyPictures, user("XDG_PICTURES_DIR", "Pictures"));
  set(SpecialFolder::StartMenu, data + "/applications");
  set(SpecialFolder::Fonts, data + "/fonts");
  set(SpecialFolder::Startup, config + "/autostart");
  at(SpecialFolder::Temp) = TPinoServices::SystemTempDir();
  const std::string own = TPinoServices::ConfigFolder();
  // Folders with no Linux place sit under the runtime's config folder, with the same names Folder
  // falls back to.
  at(SpecialFolder::SendTo) = own + "SendTo/";
  at(SpecialFolder::Recent) = own + "Recent/";
  at(SpecialFolder::Favorites) = own + "Favorites/";
  at(SpecialFolder::Windows) = own + "Windows/";
  at(SpecialFolder::System) = own + "System/";
}

// TMPDIR when absolute, else /tmp, always with a trailing slash.
std::string TPinoServices::SystemTempDir() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = env && env[0] == '/' ? platform::Utf8ToCp932(env) : std::string("/tmp");
  return WithTrailingSlash(dir);
}

std::string TPinoServices::AppPath() { return FolderPart(exePath_); }

// Made once per services object; every later call returns the same folder.
std::string TPinoServices::GetTempDir() {
  if (runDir_.empty()) {
    // mkdtemp fills in the six X's in place, so afterwards pattern holds the made folder's UTF-8
    // path.
    std::string pattern = OsPath(SystemTempDir()) + "pinotaru-XXXXXX";
    // mkdtemp makes the directory with mode 0700 under a name no one else
    // holds.
    if (!mkdtemp(pattern.data())) throw std::runtime_error(FileMixIoMessage(SystemTempDir()));
    runDir_ = WithTrailingSlash(platform::Utf8ToCp932(pattern));
    // A run stopped by Ctrl-C or a kill removes it too.
    runDirSlot_ = platform::KeepRunPath(pattern, true);
  }
  return runDir_;
}

// Takes XDG_CONFIG_HOME when absolute, else HOME + "/.config"; unlike FillEnvironmentFolders it
// falls back to /tmp/.config rather than the passwd home, and it always ends in "pinotaru/".
std::string TPinoServices::ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string dir;
  if (config && config[0] == '/') {
    dir = platform::Utf8ToCp932(config);
  } else {
    const char* home = std::getenv("HOME");
    dir = platform::Utf8ToCp932(home && home[0] == '/' ? home : "/tmp") + "/.config";
  }
  return WithTrailingSlash(dir) + "pinotaru/";
}

// Takes the platform's path for the folder. When that is empty, the five folders named below fall
// back to their own place under ConfigFolder, and any other folder gives "/".
std::string TPinoServices::Folder(SpecialFolder which) const {
  const IPlatformValues& values = platform_ ? *platform_ : DefaultValues();
  std::string folder = values.SpecialFolderPath(which);
  const char* own = nullptr;
  switch (which) {
    case SpecialFolder::SendTo: own = "SendTo"; break;
    case SpecialFolder::Recent: own = "Recent"; break;
    case SpecialFolder::Favorites: own = "Favorites"; break;
    case SpecialFolder::Windows: own = "Windows"; break;
    case SpecialFolder::System: own = "System"; break;
    default: break;
  }
  // Folders Linux has no place for are the runtime's own, made when first
  // asked for; never the file-system root.
  const std::string config = ConfigFolder();
  if (folder.empty() && own) folder = config + own + "/";
  if (folder.empty()) return "/";
  folder = WithTrailingSlash(folder);
  // A prefix compare: config + "Recent/" is created, errors ignored, while a platform path outside
  // config is returned untouched.
  if (folder.compare(0, config.size(), config) == 0) {
    std::error_code ec;
    std::filesystem::create_directories(OsPath(folder), ec);
  }
  return folder;
}

std::string TPinoServices::GetWindowsDir() { return Folder(SpecialFolder::Windows); }
std::string TPinoServices::GetSystemDir() { return Folder(SpecialFolder::System); }
std::string TPinoServices::GetDesktopDir() { return Folder(SpecialFolder::Desktop); }
std::string TPinoServices::GetSendToDir() { return Folder(SpecialFolder::SendTo); }
std::string TPinoServices::GetStartupDir() { return Folder(SpecialFolder::Startup); }
std::string TPinoServices::GetRecentDir() { return Folder(SpecialFolder::Recent); }
std::string TPinoServices::GetStartMenuDir() { return Folder(SpecialFolder::StartMenu); }
std::string TPinoServices::GetPersonalDir() { return Folder(SpecialFolder::Personal); }
std::string TPinoServices::GetFavoritesDir() { return Folder(SpecialFolder::Favorites); }
std::string TPinoServices::GetMyMusicDir() { return Folder(SpecialFolder::MyMusic); }
std::string TPinoServices::GetMyPicturesDir() { return Folder(SpecialFolder::MyPictures); }
std::string TPinoServices::GetFontsDir() { return Folder(SpecialFolder::Fonts); }

// An empty OS text reads as "Linux".
std::string TPinoServices::GetWindowsVersionText() {
  const IPlatformValues& values = platform_ ? *platform_ : DefaultValues();
  const std::string text = values.OsText();
  return text.empty() ? std::string("Linux") : text;
}

// Splits the file name at its last dot and tries base1.ext, base2.ext and so on in folder, or in
// the run's temp folder when folder is empty. So "report.txt" gives "report1.txt" first and
// ".profile" gives "1.profile". The name found is left behind as an empty file with mode 0600.
std::string TPinoServices::GetUniqueFileName(std::string_view folder, std::string_view name) {
  const std::string dir = folder.empty() ? GetTempDir() : WithTrailingSlash(folder);
  const std::string fileName = FileNamePart(name);
  const size_t dot = fileName.rfind('.');
  const std::string base = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot);
  for (long long n = 1;; ++n) {
    std::string candidate = dir + base + std::to_string(n) + ext;
    // The name is claimed by creating the file exclusively, so two callers
    // (or two programs) never get the same name. Anything of that name, a
    // folder or a dangling link included, is taken.
    const int fd = ::open(OsPath(candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) return candidate;  // a folder that cannot hold it: the caller's open reports it
  }
}

// Without a dialog host the answer is always no.
bool TPinoServices::MsgYesNo(std::string_view text) {
  if (!dialogs_) return false;
  DialogRequest request;
  request.kind = DialogKind::YesNo;
  request.caption = appTitle;
  request.message = std::string(text);
  return dialogs_->Show(request).button == DialogButton::Yes;
}

bool TPinoServices::SaveTextToFile(std::string_view path, std::string_view text) {
  // The text's lines (CR LF, CR or LF ended), each written with CR LF.
  std::string out;
  // A last line without an end still gets CR LF, and an empty text gives an empty file; "a\rb"
  // becomes "a\r\nb\r\n". The file is replaced through a temporary file.
  out.reserve(text.size() + text.size() / 16 + 2);
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    out.append(text, start, i - start);
    out += "\r\n";
    if (i < text.size()) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
    }
  }
  return mixio::WriteWholeFile(OsPath(path), out);
}

// Without a dialog host, or on cancel, path is left as it was and false is returned.
bool TPinoServices::SelectFolderDialog(std::string_view prompt, std::string_view rootFolder, std::string& path) {
  if (!dialogs_) return false;
  DialogRequest request;
  request.kind = DialogKind::Folder;
  request.caption = appTitle;
  request.message = std::string(prompt);
  request.directory = std::string(rootFolder);
  const DialogAnswer answer = dialogs_->Show(request);
  if (answer.cancelled) return false;
  path = answer.text;
  return true;
}

// The running program's own file is read through kRunningExeFileName instead of its path; other
// paths are read as given, in slash form.
bool TPinoServices::ExtractExeOverlay(std::string_view exePath, std::string& data) {
  const std::string path = SlashPath(exePath);
  return pino::ExtractExeOverlay(path == exePath_ ? std::string(kRunningExeFileName) : path, data);
}

std::unique_ptr<IFileMixReader> TPinoServices::OpenFileMixReader(std::string_view path) {
  return std::make_unique<FileMixReaderAdapter>(std::string(path));
}

bool TPinoServices::ActivateWindow(std::string_view title, std::string_view className, long processId) {
  // False without a window list; otherwise the search and activation are left to
  // pino::ActivateWindow.
  return windows_ && pino::ActivateWindow(*windows_, loop_, title, className, processId);
}

// Without a run state nothing is confirmed. Otherwise the scope is built from the state's security
// level, base folder and program path, plus the app folder, dialog host and title.
bool TPinoServices::ConfirmFileOperation(std::string_view path, std::string_view question) {
  if (!state_) return false;
  const std::string appPath = AppPath();
  return pino::ConfirmFileOperation(
      SecurityScope{state_->securityLevel, state_->baseFolder, state_->programPath, appPath, dialogs_, appTitle},
      path, question);
}

}  // namespace pino
