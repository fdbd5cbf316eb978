// The registry commands (one open key at a time) and file associations.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "core/errors.h"
#include "core/pino.h"
#include "core/services.h"
#include "platform/text.h"
#include "system/commands/commands.h"
#include "system/mix_io.h"
#include "system/registry_store.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

// The process environment, handed unchanged to each desktop database tool that RunTool starts.
extern char** environ;

namespace pino {

namespace syscmd {

// Empty when no command is running, so error messages still format.
std::string RunningCommandName(TfrmPino& frm) { return frm.currentCommand ? frm.currentCommand->name : std::string(); }

// Always throws; the detail is appended after the fixed text and is empty in most calls here.
void FailArgument(TfrmPino& frm, std::string_view detail) {
  throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。%s", RunningCommandName(frm), detail));
}

}  // namespace syscmd

namespace {

using namespace syscmd;

// The root the association commands read and write through their own store, whatever key the
// script has open.
constexpr int kClassesRoot = 0;

// The open key of the interpreter state.
struct TRegistryKey {
  // Owned by the key, so closing the key or a failed open drops the store with it.
  std::unique_ptr<TRegistryStore> store;
  int root = 1;
  // Kept as the script gave it; it is the base for ChildPath and the text shown in confirmation
  // questions.
  std::string path;
};

// Null before the first open, after レジストリ閉じる and after any failed open.
TRegistryKey* OpenKey(TfrmPino& frm) { return static_cast<TRegistryKey*>(frm.base.registry.get()); }

// Every command but open and close goes through here before touching the store.
TRegistryKey& RequireKey(TfrmPino& frm) {
  TRegistryKey* key = OpenKey(frm);
  if (!key) throw EPino(FormatErrorMsg(frm.base, "レジストリが開かれていません。"));
  return *key;
}

// The key path below the open key.
std::string ChildPath(const TRegistryKey& key, std::string_view name) {
  // For example, path "Software\\Pino" and name "Sub" give "Software\\Pino\\Sub"; with an empty
  // path the name alone is the key path.
  return key.path.empty() ? std::string(name) : key.path + "\\" + std::string(name);
}

// A whole number as the integer conversion reads it (decimal, "$" hex).
bool ParseInteger(const std::string& text, long long& value) {
  const std::string t = TrimAll(text);
  size_t i = 0;
  const bool negative = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) ++i;
  const bool hex = i < t.size() && t[i] == '$';
  if (hex) ++i;
  // The sign and "$" are consumed here, so strtoll must start on a digit; "$-5" and "+-5" fail.
  // The hex-digit test lets "A1" through for decimal, but strtoll then stops at "A" and the end
  // check fails.
  if (i >= t.size() || !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(t.c_str() + i, &end, hex ? 16 : 10);
  // Overflow sets errno, and any trailing text leaves end short of the terminator; either fails.
  if (errno != 0 || *end != 0) return false;
  value = negative ? -v : v;
  return true;
}

std::string TypeTagOf(const std::string& value) {
  // Tagged "e" when the text starts with "$" or a digit: "12abc" gets "e", while "-5" and "" get
  // "s".
  return !value.empty() && (value[0] == '$' || (value[0] >= '0' && value[0] <= '9')) ? "e" : "s";
}

std::string WriteQuestion(const TRegistryKey& key, std::string_view name, std::string_view value) {
  return "レジストリ" + Quoted(key.path) + "の," + Quoted(name) + "に,\r\n" + Quoted(value) +
         "が書き込まれます。よろしいですか？";
}

// Always throws.
[[noreturn]] void FailRead(TfrmPino& frm, std::string_view name) {
  throw EPino(FormatErrorMsg(frm.base, "レジストリの値\"%s\"が読めません。", name));
}

// レジストリ開く
void CmdRegOpen(TfrmPino& frm) {
  const std::string path = frm.GetArgStr();
  const std::string rootText = frm.GetArgStr();
  try {
    // The store is made only on the first open; later opens reuse it and only move root and path.
    if (!frm.base.registry) {
      auto key = std::make_shared<TRegistryKey>();
      key->store = std::make_unique<TRegistryStore>(TRegistryStore::DefaultFile());
      frm.base.registry = key;
    }
    long long root = 0;
    // A root that does not parse or that IsRegistryRoot refuses throws here, and the catch below
    // then closes the key as well.
    if (!ParseInteger(rootText, root) || !IsRegistryRoot(root)) FailArgument(frm, "");
    TRegistryKey& key = *OpenKey(frm);
    // The key is created before root and path are updated, so a throwing CreateKey never leaves
    // them describing a key that was not made.
    key.store->CreateKey(static_cast<int>(root), path);
    key.root = static_cast<int>(root);
    key.path = path;
  } catch (...) {
    frm.base.registry.reset();
    throw;
  }
}

// レジストリ閉じる
void CmdRegClose(TfrmPino& frm) { frm.base.registry.reset(); }

std::optional<TRegValue> ReadTyped(TfrmPino& frm, const std::string& name, int type) {
  TRegistryKey& key = RequireKey(frm);
  // Empty when the value is missing; a value stored with another type is an error, never
  // converted.
  std::optional<TRegValue> value = key.store->ReadValue(key.root, key.path, name);
  if (value && value->type != type) FailRead(frm, name);
  return value;
}

// レジストリ読む: a missing value reads as the empty text.
void CmdRegRead(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  std::optional<TRegValue> value = ReadTyped(frm, name, kRegString);
  // A missing value reads as empty text, unlike the DWORD read.
  std::string text = value ? std::move(value->data) : std::string();
  const std::string tag = TypeTagOf(text);
  frm.SetResult(std::move(text), tag);
}

// レジストリ書く: それ's value.
void CmdRegWrite(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  TRegistryKey& key = RequireKey(frm);
  // The value comes from それ, not from an argument.
  const std::string value = frm.Sore().Text();
  if (Refused(frm, "*", WriteQuestion(key, name, value))) return;
  key.store->WriteValue(key.root, key.path, name, TRegValue{kRegString, value});
}

// レジストリのバイナリを読む: exactly the stored bytes.
void CmdRegReadBinary(TfrmPino& frm) {
  // Read only to consume the argument so the name comes next.
  frm.GetArgStr();  // the count: the value's own size is taken
  const std::string name = frm.GetArgStr();
  std::optional<TRegValue> value = ReadTyped(frm, name, kRegBinary);
  frm.SetResult(value ? std::move(value->data) : std::string(), "s");
}

// レジストリにバイナリを書く: the first count bytes of the value; an empty
// value is one NUL byte. A count outside the value is refused, never read
// past.
void CmdRegWriteBinary(TfrmPino& frm) {
  const double count = frm.GetArgNum();
  const std::string name = frm.GetArgStr();
  std::string value = frm.GetArgStr();
  TRegistryKey& key = RequireKey(frm);
  if (value.empty()) value.assign(1, '\0');
  // The negated test also rejects NaN. Count 2.7 with "abcd" truncates to 2 and keeps "ab"; count
  // 5 fails; an empty value became one NUL byte, so count 1 is allowed.
  if (!(count >= 0) || std::trunc(count) > static_cast<double>(value.size())) FailArgument(frm, "");
  value.resize(static_cast<size_t>(count));
  if (Refused(frm, "*", WriteQuestion(key, name, value))) return;
  key.store->WriteValue(key.root, key.path, name, TRegValue{kRegBinary, value});
}

// レジストリのDWORDを読む
void CmdRegReadDword(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  std::optional<TRegValue> value = ReadTyped(frm, name, kRegDword);
  // A missing DWORD is an error, whereas a missing string reads as empty.
  if (!value) FailRead(frm, name);
  frm.SetResult(std::move(value->data), "e");
}

// レジストリにDWORDを書く: the integer part; a DWORD holds 32 bits, so
// numbers from -2147483648 to 4294967295 are taken (read back signed).
void CmdRegWriteDword(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  const double number = std::trunc(frm.GetArgNum());
  TRegistryKey& key = RequireKey(frm);
  // The number is already truncated, so 3.9 is stored as "3" and -2147483648.5 passes as
  // -2147483648.
  if (!(number >= -2147483648.0 && number <= 4294967295.0)) FailArgument(frm, "");
  // Stored as decimal text.
  const std::string text = std::to_string(static_cast<long long>(number));
  if (Refused(frm, "*", WriteQuestion(key, name, text))) return;
  key.store->WriteValue(key.root, key.path, name, TRegValue{kRegDword, text});
}

// Always throws.
[[noreturn]] void FailDelete(TfrmPino& frm, std::string_view name) {
  throw EPino(FormatErrorMsg(frm.base, "\"%s\"が削除できません。", name));
}

// レジストリ値削除
void CmdRegDeleteValue(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  TRegistryKey& key = RequireKey(frm);
  if (Refused(frm, "*", "レジストリ" + Quoted(key.path) + "の," + Quoted(name) + "の値が,削除されます。よろしいですか？")) {
    return;
  }
  if (!key.store->DeleteValue(key.root, key.path, name)) FailDelete(frm, name);
}

// レジストリキー削除: a sub-key of the open key, with its subtree.
void CmdRegDeleteKey(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  TRegistryKey& key = RequireKey(frm);
  if (Refused(frm, "*", "レジストリ" + Quoted(key.path) + "の," + Quoted(name) + "キーが,削除されます。よろしいですか？")) {
    return;
  }
  // An empty or separator-only name would make ChildPath return the open key's own path, so it is
  // refused before DeleteKey is reached.
  if (SplitKeyPath(name).empty() || !key.store->DeleteKey(key.root, ChildPath(key, name))) FailDelete(frm, name);
}

// レジストリサブキー取得
void CmdRegSubKeys(TfrmPino& frm) {
  TRegistryKey& key = RequireKey(frm);
  std::string text;
  // Names are joined with CRLF; the final TrimAll leaves no blank edges on the result.
  for (const std::string& name : key.store->SubKeys(key.root, key.path)) {
    if (!text.empty()) text += "\r\n";
    text += name;
  }
  frm.SetResult(TrimAll(text), "s");
}

// ---- Associations -----------------------------------------------------------

// $XDG_DATA_HOME, else ~/.local/share (CP932, ending "/").
std::string DataFolder() {
  // Only an absolute $XDG_DATA_HOME counts. Otherwise, with HOME=/home/u the result is
  // "/home/u/.local/share/", and an unset or relative HOME falls back to /tmp.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return WithTrailingSlash(platform::Utf8ToCp932(data));
  const char* home = std::getenv("HOME");
  return WithTrailingSlash(platform::Utf8ToCp932(home && home[0] == '/' ? home : "/tmp")) + ".local/share/";
}

// The extension as it goes into file names and the MIME type: ASCII letters
// lower-cased, letters, digits, "+", "-" and "." kept, every other byte as
// "_" and two hex digits, so no name can leave its folder and different
// extensions never share a file.
std::string DesktopName(std::string_view ext) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // "TXT" becomes "txt" and "a b" becomes "a_20b"; every byte at or above 0x80 is escaped, and "_"
  // itself becomes "_5F", so an escape cannot be mistaken for a literal byte.
  for (unsigned char c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '_';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string DesktopFile(std::string_view ext) {
  return DataFolder() + "applications/pinotaru-" + DesktopName(ext) + ".desktop";
}
std::string MimeFile(std::string_view ext) { return DataFolder() + "mime/packages/pinotaru-" + DesktopName(ext) + ".xml"; }

// A string value of a desktop entry (UTF-8): backslashes and control
// characters escaped.
std::string DesktopValue(std::string_view text) {
  // Used outermost for Name and Exec values; for example, one backslash becomes two.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// One argument of an Exec line: in double quotes with ", `, $ and \ escaped
// by a backslash, and "%" doubled, so nothing in the path can change the
// command.
std::string ExecArgument(std::string_view path) {
  // For example, 50%"x becomes "50%%\"x" with the quotes included; DesktopValue is applied on top
  // of this when the entry is built, so string escaping wraps the Exec quoting.
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// Used both for element text and for the glob attribute, which is why the double quote is escaped
// too.
std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Runs a desktop database tool when it is installed; its output is dropped.
void RunTool(const char* tool, const std::string& folder) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output and errors go to /dev/null so the tools print nothing into this program's output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string arg0 = tool;
  std::string arg1 = OsPath(folder);
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches $PATH; when the tool is not installed nothing runs and nothing is
  // reported.
  if (posix_spawnp(&pid, tool, &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    // Waits for the tool to finish, retrying when a signal interrupts the wait; the exit status is
    // ignored.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

// Tells the desktop that associations changed.
void NotifyAssociationsChanged() {
  // The MIME types are rebuilt first, then the applications that name them.
  RunTool("update-mime-database", DataFolder() + "mime");
  RunTool("update-desktop-database", DataFolder() + "applications");
}

bool WriteDesktopFile(const std::string& path, std::string_view text) {
  std::error_code ec;
  // A failure here is ignored: the write that follows fails and reports it.
  std::filesystem::create_directories(std::filesystem::path(OsPath(path)).parent_path(), ec);
  return mixio::WriteWholeFile(OsPath(path), text);
}

// The characters an extension may not hold: separators, wildcards, quotes
// and control characters (a glob of them would take other files).
bool BadExtension(std::string_view ext) {
  // Two-byte characters are skipped whole, so a second byte that happens to equal a listed
  // character does not count.
  for (size_t i = 0; i < ext.size(); i += CharLen(ext, i)) {
    if (CharLen(ext, i) == 2) continue;
    const unsigned char c = static_cast<unsigned char>(ext[i]);
    if (c < 0x20 || c == 0x7F || std::string_view("\\/*?[]\"<>|").find(static_cast<char>(c)) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

std::string WithoutDot(std::string ext) {
  // Only one leading dot is removed: "..txt" keeps ".txt".
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  return ext;
}

// 関連付ける
void CmdAssociate(TfrmPino& frm) {
  const std::string description = TrimAll(frm.GetArgStr());
  const std::string program = TrimAll(frm.GetArgStr());
  const std::string ext = WithoutDot(TrimAll(frm.GetArgStr()));
  // An empty extension or program does nothing and raises no error.
  if (ext.empty() || program.empty()) return;
  if (!FileExists(program)) FailArgument(frm, ":" + Quoted(program) + "が存在しません。");
  if (BadExtension(ext)) FailArgument(frm, "");
  // For ext "txt" the key is "\\.txt" and the type name is "txtFile".
  const std::string extKey = "\\." + ext;
  const std::string typeName = ext + "File";
  TRegistryStore store(TRegistryStore::DefaultFile());
  const std::string question =
      store.KeyExists(kClassesRoot, extKey)
          ? "既に関連付けされている拡張子" + Quoted(ext) + "を、" + Quoted(program) + "へ関連付けを変更します。"
          : "拡張子" + Quoted(ext) + "を、" + Quoted(program) + "へ関連付けます。";
  if (Refused(frm, "*", question)) return;

  // Empty without services, which leaves the icon path as just the file name.
  const std::string appPath = frm.base.services ? frm.base.services->AppPath() : std::string();
  // The extension key's default value names the type key, the path that CmdRemoveAssociation
  // follows back to delete it.
  store.WriteValue(kClassesRoot, extKey, "", {kRegString, typeName});
  store.WriteValue(kClassesRoot, "\\" + typeName, "", {kRegString, description});
  store.WriteValue(kClassesRoot, "\\" + typeName + "\\DefaultIcon", "", {kRegString, "\"" + appPath + "pinotaru.ico\""});
  store.WriteValue(kClassesRoot, "\\" + typeName + "\\shell\\open\\command", "",
                   {kRegString, Quoted(program) + " \"%1\""});

  // The desktop's side: an entry that opens such files with the program, and
  // a MIME type that names them.
  const std::string mimeType = "application/x-pinotaru-" + DesktopName(ext);
  std::error_code ec;
  // A relative program is made absolute against the current folder so the desktop entry works from
  // anywhere; if the folder cannot be read, the join uses an empty base.
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  const std::string absolute =
      IsAbsolutePath(program) ? SlashPath(program) : JoinPath(ec ? std::string() : platform::Utf8ToCp932(cwd.string()), program);
  // The description names the entry, else the type name, such as "txtFile".
  const std::string name = platform::Cp932ToUtf8(description.empty() ? typeName : description);
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + DesktopValue(name) + "\nExec=" +
                      DesktopValue(ExecArgument(OsPath(absolute))) + " %f\nMimeType=" + mimeType +
                      ";\nNoDisplay=true\n";
  const std::string glob = "*." + platform::Cp932ToUtf8(ext);
  std::string mime = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                     "  <mime-type type=\"" + mimeType + "\">\n"
                     "    <comment>" + XmlEscaped(name) + "</comment>\n"
                     "    <glob pattern=\"" + XmlEscaped(glob) + "\"/>\n"
                     "  </mime-type>\n"
                     "</mime-info>\n";
  // The registry is already written by this point; a failed file write throws before the desktop
  // is notified.
  if (!WriteDesktopFile(DesktopFile(ext), entry)) FailReadWrite(frm, DesktopFile(ext));
  if (!WriteDesktopFile(MimeFile(ext), mime)) FailReadWrite(frm, MimeFile(ext));
  NotifyAssociationsChanged();
}

// 関連付けを削除
void CmdRemoveAssociation(TfrmPino& frm) {
  const std::string ext = WithoutDot(TrimAll(frm.GetArgStr()));
  if (ext.empty()) return;
  if (Refused(frm, "*", "拡張子" + Quoted(ext) + "の関連付けを削除します。")) return;
  const std::string extKey = "\\." + ext;
  bool changed = false;
  TRegistryStore store(TRegistryStore::DefaultFile());
  if (store.KeyExists(kClassesRoot, extKey)) {
    // The type name is read before the extension key is deleted, since it lives in that key.
    const std::optional<TRegValue> type = store.ReadValue(kClassesRoot, extKey, "");
    store.DeleteKey(kClassesRoot, extKey);
    // Only a type name of one key: an empty one would be the whole root.
    const std::string typeName = type && type->type == kRegString ? type->data : std::string();
    // Only a non-empty type name of exactly one key, without backslashes, is deleted.
    if (!typeName.empty() && SplitKeyPath(typeName).size() == 1 && typeName.find('\\') == std::string::npos) {
      store.DeleteKey(kClassesRoot, "\\" + typeName);
    }
    changed = true;
  }
  // Files are removed only for extensions CmdAssociate would accept, since it never wrote files
  // for the others.
  if (!BadExtension(ext)) {
    std::error_code ec;
    // remove returns false for a missing file, so changed records only real deletions.
    changed |= std::filesystem::remove(OsPath(DesktopFile(ext)), ec);
    changed |= std::filesystem::remove(OsPath(MimeFile(ext)), ec);
  }
  // The tools run only when something was deleted.
  if (changed) NotifyAssociationsChanged();
}

}  // namespace

void RegisterRegistryCommands(HandlerTable& table) {
  // Handler numbers map to these commands; the INI commands are registered through the same table
  // at the end.
  table.Set(164, CmdRegOpen);
  table.Set(165, CmdRegClose);
  table.Set(162, CmdRegRead);
  table.Set(163, CmdRegWrite);
  table.Set(417, CmdRegReadBinary);
  table.Set(418, CmdRegWriteBinary);
  table.Set(423, CmdRegReadDword);
  table.Set(424, CmdRegWriteDword);
  table.Set(166, CmdRegDeleteValue);
  table.Set(167, CmdRegDeleteKey);
  table.Set(432, CmdRegSubKeys);
  table.Set(295, CmdAssociate);
  table.Set(296, CmdRemoveAssociation);
  RegisterIniCommands(table);
}

}  // namespace pino
