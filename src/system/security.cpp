/*
 * Decides whether a file operation may go ahead, from a security level and the target path.
 * LoadSecurityLevel reads the level from one of two security.ini files, and IsInsideFolder
 * compares resolved paths component by component. ConfirmFileOperation applies its tests in a
 * fixed order: level 2 refuses, a path naming security.ini is refused, a non-wildcard path inside
 * the base folder is allowed, and level 0 allows. Only the remaining cases reach the four-button
 * question, whose answers may rewrite the caller's level through the reference in SecurityScope.
 */
#include "system/security.h"

#include <filesystem>
#include <system_error>

#include "core/dialog_host.h"
#include "system/ini_file.h"
#include "textdata/paths.h"

namespace pino {

namespace {

namespace fs = std::filesystem;

// Only the bytes a to z are raised, by subtracting 32; every other byte, including those of
// double-byte characters, passes through unchanged.
std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

// The absolute, resolved form of a path: symbolic links of the part that
// exists are followed, "." and ".." are folded.
fs::path Resolved(std::string_view path) {
  std::error_code ec;
  // If the absolute form fails, an empty path comes back, and IsInsideFolder treats that as not
  // inside.
  fs::path p = fs::absolute(fs::path(OsPath(path)), ec);
  if (ec) return {};
  fs::path r = fs::weakly_canonical(p, ec);
  // When even the existing part can't be resolved, the lexical normal form still folds "." and
  // ".." without touching the disk.
  if (ec) return p.lexically_normal();
  return r;
}

// Example: "high" becomes "HIGH" and gives 2, "Low" gives 0, and "" or "medium" gives 1.
int32_t LevelOfValue(std::string_view value) {
  const std::string upper = AsciiUpper(value);
  if (!upper.empty() && upper[0] == 'H') return 2;
  if (!upper.empty() && upper[0] == 'L') return 0;
  return 1;
}

}  // namespace

int32_t LoadSecurityLevel(std::string_view baseFolder, std::string_view programPath, std::string_view appPath) {
  std::string value;
  const std::string local = JoinPath(baseFolder, "security.ini");
  const std::string beside = JoinPath(appPath, "security.ini");
  // The base folder's file wins whenever it exists, even if it holds no value for this program;
  // the result is then 1.
  if (!baseFolder.empty() && FileExists(local)) {
    value = TIniFile(local).ReadString(FileNamePart(programPath), "security", "");
  } else if (!appPath.empty() && FileExists(beside)) {
    value = TIniFile(beside).ReadString(programPath, "security", "");
  }
  return LevelOfValue(value);
}

bool NamesSecurityIni(std::string_view path) { return AsciiUpper(FileNamePart(path)) == "SECURITY.INI"; }

bool IsInsideFolder(std::string_view path, std::string_view folder) {
  const fs::path target = Resolved(path);
  const fs::path base = Resolved(folder.empty() ? std::string_view(".") : folder);
  if (target.empty() || base.empty()) return false;
  // Component by component: "/a/bc" is not inside "/a/b".
  auto t = target.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++t) {
    if (b->empty()) continue;  // the empty last element of a path ending in "/"
    if (t == target.end() || *t != *b) return false;
  }
  return true;
}

bool ConfirmFileOperation(SecurityScope scope, std::string_view path, std::string_view question) {
  // scope is a copy, but level is a reference, so a loaded level is stored in the caller's state
  // and later calls skip the load.
  if (scope.level < 0) scope.level = LoadSecurityLevel(scope.baseFolder, scope.programPath, scope.appPath);
  if (scope.level >= 2) return true;
  // This test comes before the inside test, so security.ini is refused even inside the base folder
  // or at level 0. Without a dialog host the refusal still holds.
  if (NamesSecurityIni(path)) {
    if (scope.dialogs) {
      DialogRequest request;
      request.kind = DialogKind::Message;
      request.caption = "セキュリティの警告";
      request.message = "このプログラムは、\"security.ini\"を、操作出来ません！";
      scope.dialogs->Show(request);
    }
    return true;
  }
  // A wildcard path always goes on to the level test, because the files it names are not known.
  if (!HasPathWildcard(path) && IsInsideFolder(path, scope.baseFolder)) return false;
  if (scope.level == 0) return false;

  // Without a dialog host the question can't be asked, so the operation is refused.
  if (!scope.dialogs) return true;
  DialogRequest request;
  request.kind = DialogKind::Buttons;
  request.caption = std::string(scope.caption);
  request.message = std::string(question);
  request.items = SplitButtonChoices(std::string(kSecurityButtons));
  const DialogAnswer answer = scope.dialogs->Show(request);
  // A cancelled dialog gives an empty choice, which matches no button and ends in refusal.
  const std::string choice = answer.cancelled ? std::string() : answer.text;
  if (choice == "はい") return false;
  // 全てはい lowers the shared level to 0 so later checks allow without asking. 全ていいえ raises it to 2
  // so later checks refuse. Any other answer refuses only this one.
  if (choice == "全てはい") {
    scope.level = 0;
    return false;
  }
  if (choice == "全ていいえ") scope.level = 2;
  return true;
}

}  // namespace pino
