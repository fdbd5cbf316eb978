// Whole-file reading and writing, copy, move, rename, delete, folders,
// attributes, path texts and enumeration.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/clipboard.h"
#include "core/errors.h"
#include "core/packed_files.h"
#include "core/pino.h"
#include "core/services.h"
#include "platform/text.h"
#include "system/commands/commands.h"
#include "system/mix_io.h"
#include "system/security.h"
#include "system/shell_ops.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace syscmd {

// Without services nothing is refused; otherwise the answer of ConfirmFileOperation decides.
bool Refused(TfrmPino& frm, std::string_view path, std::string_view question) {
  return frm.base.services && frm.base.services->ConfirmFileOperation(path, question);
}

int32_t SecurityLevel(TfrmPino& frm) {
  // A negative level means not loaded yet. It is read once and cached in base. Without services it
  // stays negative, and that negative value is returned.
  if (frm.base.securityLevel < 0 && frm.base.services) {
    frm.base.securityLevel =
        LoadSecurityLevel(frm.base.baseFolder, frm.base.programPath, frm.base.services->AppPath());
  }
  return frm.base.securityLevel;
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

void FailReadWrite(TfrmPino& frm, std::string_view name) {
  throw EPino(FormatErrorMsg(frm.base, "ファイル\"%s\"の、読み込みか書き込みに、失敗しました。", name));
}

namespace {

// Where writing name lands: a link's target, so the link stays.
std::string WriteTarget(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path os(OsPath(path));
  // symlink_status does not follow the link. weakly_canonical resolves the target even when it
  // does not exist yet. If resolving fails, the link path itself is used.
  if (fs::is_symlink(fs::symlink_status(os, ec))) {
    const fs::path real = fs::weakly_canonical(os, ec);
    if (!ec) return real.string();
  }
  return os.string();
}

}  // namespace

void ReplaceFileContents(TfrmPino& frm, const std::string& name, std::string_view bytes) {
  const std::string target = WriteTarget(name);
  mixio::ReplacingFile out(target);
  struct stat st {};
  // Copies the existing file's permission bits, including setuid, setgid and sticky, onto the
  // replacement; a new file keeps ReplacingFile's own mode.
  if (::stat(target.c_str(), &st) == 0) out.SetMode(st.st_mode & 07777);
  // An empty name fails like a write error, and both Write and Commit must succeed.
  if (name.empty() || !out.Write(bytes) || !out.Commit()) FailReadWrite(frm, name);
}

}  // namespace syscmd

namespace {

using namespace syscmd;
namespace fs = std::filesystem;

constexpr std::string_view kClipboardName = "クリップボード";

// Empty when no command is running.
std::string CommandName(TfrmPino& frm) { return frm.currentCommand ? frm.currentCommand->name : std::string(); }

// A name the script gives, looked up in the search folders.
std::string Resolved(TfrmPino& frm, std::string_view name) { return FindFileInSearchPath(frm.base, name); }

// A container entry's extracted copy, else the resolved name.
std::string ExtractedOrResolved(TfrmPino& frm, std::string_view name) {
  // An empty extraction means the name is not in a container, so the search folders are tried.
  std::string extracted = ExtractFromPackedFile(frm.base, name);
  return extracted.empty() ? Resolved(frm, name) : extracted;
}

// A relative path put behind the base folder.
std::string BehindBase(TfrmPino& frm, std::string_view path) {
  return IsAbsolutePath(path) ? SlashPath(path) : JoinPath(frm.base.baseFolder, path);
}

// Lstat describes a link itself and Stat its target; both report failure for an empty path.
bool Lstat(std::string_view path, struct stat& st) { return !path.empty() && ::lstat(OsPath(path).c_str(), &st) == 0; }
bool Stat(std::string_view path, struct stat& st) { return !path.empty() && ::stat(OsPath(path).c_str(), &st) == 0; }

// The file a write goes to: a link's target, so the link stays a link.
void SetVariableText(TfrmPino& frm, const PHashNode& node, std::string text) {
  // Besides the text and the "s" type, a part word (kWordPart) also passes its new text on through
  // AssignPartValue.
  node->SetValue(std::move(text));
  node->typeTag = "s";
  if (node->kind == kWordPart) frm.AssignPartValue(node, node->Text());
}

// 読む, 開く: a whole file (or the clipboard) into a variable.
void CmdReadFile(TfrmPino& frm) {
  const std::string raw = frm.PopArgText();
  PHashNode node = frm.GetArgVar(true);
  node->typeTag = "s";
  // The raw argument is compared before evaluation, so only the literal word reads the clipboard;
  // with no clipboard the variable gets an empty text.
  if (raw == kClipboardName) {
    SetVariableText(frm, node, frm.clipboard ? frm.clipboard->GetText() : std::string());
    return;
  }
  const std::string name = frm.EvalArgText(raw);
  const std::string path = ExtractedOrResolved(frm, name);
  std::string bytes;
  struct stat st {};
  // Folders, missing files and read failures all report the name as the script wrote it, not the
  // resolved path.
  if (!Stat(path, st) || S_ISDIR(st.st_mode) || !mixio::ReadWholeFile(OsPath(path), bytes)) FailReadWrite(frm, name);
  SetVariableText(frm, node, std::move(bytes));
}

// 書く, 保存: a text replaces a file's content (or the clipboard's).
void CmdWriteFile(TfrmPino& frm) {
  const std::string raw = frm.PopArgText();
  const std::string text = frm.GetArgStr();
  if (raw == kClipboardName) {
    if (frm.clipboard) frm.clipboard->SetText(text);
    return;
  }
  const std::string name = frm.EvalArgText(raw);
  // A refused write returns quietly, with no error.
  if (Refused(frm, name, Quoted(name) + "へ書き込みます。")) return;
  ReplaceFileContents(frm, name, text);
}

// 追加保存: a text appended to an existing file (or the clipboard).
void CmdAppendFile(TfrmPino& frm) {
  const std::string raw = frm.PopArgText();
  const std::string text = frm.GetArgStr();
  if (raw == kClipboardName) {
    if (frm.clipboard) frm.clipboard->SetText(frm.clipboard->GetText() + text);
    return;
  }
  // Unlike 書く, appending needs an existing file and reports a missing one by name.
  const std::string name = Resolved(frm, frm.EvalArgText(raw));
  if (Refused(frm, name, "ファイル" + Quoted(name) + "へ文字列を追加します。")) return;
  struct stat st {};
  if (!Stat(name, st) || S_ISDIR(st.st_mode)) {
    throw EPino(FormatErrorMsg(frm.base, "ファイル\"%s\"が、ありません。", name));
  }
  const int fd = ::open(OsPath(name).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) FailReadWrite(frm, name);
  // The end offset is kept so a failed append can be cut back to it.
  const off_t before = ::lseek(fd, 0, SEEK_END);
  size_t done = 0;
  bool ok = before >= 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // Interrupted writes are retried. A zero-byte write counts as failure so the loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // A failed append takes back what it wrote, so the file is as it was.
  if (!ok && before >= 0 && ::ftruncate(fd, before) != 0) ok = false;
  // A failed close also fails the command.
  if (::close(fd) != 0) ok = false;
  if (!ok) FailReadWrite(frm, name);
}

// ファイルコピー
void CmdCopyFile(TfrmPino& frm) {
  const std::string to = TrimAll(frm.GetArgStr());
  std::string from = TrimAll(frm.GetArgStr());
  // Extracting first lets a container entry be copied out to a real file.
  from = ExtractedOrResolved(frm, from);
  if (Refused(frm, to, "ファイル" + Quoted(from) + "を、" + Quoted(to) + "へコピーします。")) return;
  if (!ShellCopyFiles(from, to)) {
    throw EPino("ファイルのコピーに失敗しました。\r\nコピー元: " + from + "\r\nコピー先: " + to);
  }
}

// ファイル削除: to the trash.
void CmdDeleteFile(TfrmPino& frm) {
  // Relative names are taken from the base folder, not from the search folders.
  const std::string path = BehindBase(frm, TrimAll(frm.GetArgStr()));
  if (Refused(frm, path, "ファイル" + Quoted(path) + "を、削除します。")) return;
  ShellDeleteFiles(path);
}

// ファイル完全削除: overwritten, then removed.
void CmdWipeFile(TfrmPino& frm) {
  // Resolved through the search folders first, then made absolute against the base folder.
  const std::string path = BehindBase(frm, Resolved(frm, frm.GetArgStr()));
  if (Refused(frm, path, "ファイル" + Quoted(path) + "を、完全に削除します。")) return;
  WipeAndDeleteFile(path);
}

// ファイル名変更
void CmdRenameFile(TfrmPino& frm) {
  const std::string newName = frm.GetArgStr();
  const std::string oldName = frm.GetArgStr();
  if (Refused(frm, oldName, FormatText("ファイル名\"%s\"を、\r\n\"%s\"に、改名します。", {oldName, newName}))) return;
  // A new name in another folder writes there too.
  if (FolderPart(newName) != FolderPart(oldName) &&
      Refused(frm, newName, FormatText("ファイル名\"%s\"を、\r\n\"%s\"に、改名します。", {oldName, newName}))) {
    return;
  }
  // The new name must be free; the rename itself refuses to replace, so no
  // file that appears meanwhile is lost.
  const std::string from = OsPath(oldName), to = OsPath(newName);
  // With RENAME_NOREPLACE, an existing new name makes renameat2 fail, so nothing is overwritten.
  bool renamed = !oldName.empty() && !newName.empty() &&
                 ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
  // ENOSYS or EINVAL means the kernel or file system lacks the flag. The fallback first checks the
  // new name with Lstat, so even a dangling link counts as taken.
  if (!renamed && (errno == ENOSYS || errno == EINVAL) && !oldName.empty() && !newName.empty()) {
    struct stat st {};
    renamed = !Lstat(newName, st) && ::rename(from.c_str(), to.c_str()) == 0;
  }
  if (!renamed) {
    throw EPino("ファイル\"" + oldName + "\"の、読み込みか書き込みに、失敗しました。ファイル名の変更");
  }
}

// ファイル移動
void CmdMoveFile(TfrmPino& frm) {
  const std::string to = TrimAll(frm.GetArgStr());
  const std::string from = Resolved(frm, TrimAll(frm.GetArgStr()));
  // The same question is asked for both paths, and a refusal of either stops the move.
  const std::string question = Quoted(from) + "を," + Quoted(to) + "へ移動しますか？";
  if (Refused(frm, from, question)) return;
  if (Refused(frm, to, question)) return;
  ShellMoveFiles(from, to);
}

// The reason a folder operation failed, in the words scripts know; other
// reasons as the system gives them.
std::string FolderErrorReason(int error) {
  switch (error) {
    case ENOENT: return "指定されたパスが見つかりません。";
    case ENOTDIR: return "ディレクトリ名が無効です。";
    case EACCES:
    case EPERM: return "アクセスが拒否されました。";
    // Other reasons use the system text, converted from UTF-8 to CP932.
    default: return platform::Utf8ToCp932(std::strerror(error));
  }
}

void ChangeFolder(TfrmPino& frm, const std::string& folderText) {
  const std::string folder = TrimAll(folderText);
  if (folder.empty() || ::chdir(OsPath(folder).c_str()) != 0) {
    // An empty folder is reported as ENOENT; otherwise errno is read straight after the failed
    // chdir.
    const std::string reason = FolderErrorReason(folder.empty() ? ENOENT : errno);
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"で作業フォルダの変更に失敗。理由は、%s", CommandName(frm), reason));
  }
}

// 作業フォルダ変更, 作業ディレクトリ変更
void CmdChangeFolder(TfrmPino& frm) { ChangeFolder(frm, frm.GetArgStr()); }

// 作業フォルダ, 作業ディレクトリ: the current folder, or a change of it
// when a folder is given. 作業ディレクトリ takes no argument and always
// answers the current folder.
void CmdCurrentFolder(TfrmPino& frm) {
  if (!frm.base.omittedArgument && !frm.base.args.Empty()) {
    ChangeFolder(frm, frm.GetArgStr());
    return;
  }
  if (frm.base.omittedArgument) frm.PopArgText();  // the それ put in for the missing folder
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  // The folder comes back ending in a slash; if it cannot be read the result is empty.
  frm.SetResult(ec ? std::string() : WithTrailingSlash(platform::Utf8ToCp932(cwd.string())), "s");
}

// フォルダ作成
void CmdMakeFolder(TfrmPino& frm) {
  const std::string folder = TrimAll(frm.GetArgStr());
  if (folder.empty()) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"命令の引数に誤りがあります。引数を指定してください。", CommandName(frm)));
  }
  if (Refused(frm, folder, Quoted(folder) + " にフォルダを作成します。")) return;
  std::error_code ec;
  // Errors are ignored, so an existing folder is no failure.
  fs::create_directories(fs::path(OsPath(folder)), ec);
}

// フォルダ削除: exactly the named tree.
void CmdDeleteFolder(TfrmPino& frm) {
  const std::string folder = TrimAll(frm.GetArgStr());
  // Empty names and wildcard patterns are dropped silently, so only one named tree is ever
  // removed.
  if (folder.empty() || HasPathWildcard(folder)) return;
  if (Refused(frm, folder, "フォルダ" + Quoted(folder) + "を、削除します。")) return;
  DeleteFolderTree(folder);
}

// Attribute bits as scripts know them.
constexpr int kAttrReadOnly = 1, kAttrHidden = 2, kAttrFolder = 16, kAttrArchive = 32;

int Attributes(const std::string& path, const struct stat& st) {
  int attr = 0;
  // Example: a writable regular file "/tmp/.x" gives 2 | 32 = 34. An entry that is neither a
  // folder nor a regular file gets no type bit.
  if (!(st.st_mode & S_IWUSR)) attr |= kAttrReadOnly;
  // rfind at position 0 checks only whether the name starts with a dot.
  if (FileNamePart(path).rfind('.', 0) == 0) attr |= kAttrHidden;
  if (S_ISDIR(st.st_mode)) attr |= kAttrFolder;
  else if (S_ISREG(st.st_mode)) attr |= kAttrArchive;
  return attr;
}

// An integer text ("$" hexadecimal too), or def.
long long IntOrDefault(const std::string& text, long long def) {
  const std::string t = TrimAll(text);
  if (t.empty()) return def;
  const bool hex = t[0] == '$';
  const char* start = t.c_str() + (hex ? 1 : 0);
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(start, &end, hex ? 16 : 10);
  // Rejects overflow, empty digits and trailing text: "$1F" gives 31, while "12a" and "$" give
  // def.
  if (errno != 0 || end == start || *end != 0) return def;
  return v;
}

// ファイル属性変更: only the write bit can change.
void CmdSetAttributes(TfrmPino& frm) {
  const long long attr = IntOrDefault(frm.GetArgStr(), 2147483647);
  const std::string name = Resolved(frm, frm.GetArgStr());
  // 2147483647 marks a missing or unreadable attribute, and the command then does nothing.
  if (attr == 2147483647) return;
  if (Refused(frm, name, Quoted(name) + "のファイル属性変更をしますか？")) return;
  struct stat st {};
  if (!Stat(name, st)) return;
  // Only bit 1 is read: 1 or 33 clears the owner write bit, while 0 or 2 sets it.
  const mode_t mode = (attr & kAttrReadOnly) ? (st.st_mode & ~S_IWUSR) : (st.st_mode | S_IWUSR);
  ::chmod(OsPath(name).c_str(), mode & 07777);
}

// ファイル属性取得
void CmdGetAttributes(TfrmPino& frm) {
  const std::string name = Resolved(frm, frm.GetArgStr());
  struct stat st {};
  // A folder counts as not found.
  if (!Stat(name, st) || S_ISDIR(st.st_mode)) throw EPino("ファイル『" + name + "』が見つかりません。");
  frm.SetResult(std::to_string(Attributes(name, st)), "e");
}

// ショートカット作成: a symbolic link at the ".lnk" path.
void CmdMakeShortcut(TfrmPino& frm) {
  std::string link = TrimAll(frm.GetArgStr());
  const std::string target = Resolved(frm, TrimAll(frm.GetArgStr()));
  // An empty link or a folder path gets the target's file name: link "dir/" with target "/a/b.txt"
  // becomes "dir/b.txt" before the extension step.
  if (HasTrailingSeparator(link) || link.empty()) link = WithTrailingSlash(link) + FileNamePart(target);
  std::string tail = link.size() >= 4 ? link.substr(link.size() - 4) : link;
  // Lower-cased so ".LNK" is accepted as it is.
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (tail != ".lnk") link = ChangeFileExt(link, ".lnk");
  if (Refused(frm, link, Quoted(link) + "にショートカットを作成します。")) return;
  CreateShortcut(link, target);
}

// Names of one scan per ";"-separated pattern, up to the first empty one.
template <class Take>
std::string EachPattern(std::string patterns, Take take) {
  std::string out;
  while (!patterns.empty()) {
    const std::string pattern = GetToken(";", patterns);
    if (pattern.empty()) break;
    // Each pattern's names are appended in pattern order.
    take(pattern, out);
  }
  return out;
}

void Enumerate(TfrmPino& frm, bool folders) {
  const std::string patterns = frm.GetArgStr();
  // An empty argument leaves それ unchanged.
  if (patterns.empty()) return;
  std::string out = EachPattern(patterns, [folders](const std::string& pattern, std::string& text) {
    TGlob glob(pattern);
    for (const std::string& name : folders ? glob.folders : glob.files) {
      text += name;
      text += "\r\n";
    }
  });
  // Written straight into それ's value; every name, the last included, ends with CRLF.
  frm.Sore().SetValue(std::move(out));
}

void CmdListFiles(TfrmPino& frm) { Enumerate(frm, false); }
void CmdListFolders(TfrmPino& frm) { Enumerate(frm, true); }

void EnumerateAll(TfrmPino& frm, bool folders) {
  const std::string patterns = TrimAll(frm.GetArgStr());
  if (patterns.empty()) return;
  // Cleared first so a scan that throws leaves an empty result.
  frm.SetResult("", "s");
  std::string out = EachPattern(patterns, [folders](const std::string& pattern, std::string& text) {
    text += folders ? GlobAllFolders(pattern) : GlobAllFiles(pattern);
  });
  frm.SetResult(std::move(out), "s");
}

void CmdListAllFiles(TfrmPino& frm) { EnumerateAll(frm, false); }
void CmdListAllFolders(TfrmPino& frm) { EnumerateAll(frm, true); }

// 短いファイル名取得: names have no short form here; the name itself when
// it exists.
void CmdShortName(TfrmPino& frm) {
  const std::string name = Resolved(frm, frm.GetArgStr());
  struct stat st {};
  // The existing name comes back in "/" form; a missing one gives an empty text.
  frm.SetResult(Stat(name, st) ? SlashPath(name) : std::string(), "s");
}

void CmdLongName(TfrmPino& frm) { frm.SetResult(GetLongFileName(Resolved(frm, frm.GetArgStr())), "s"); }

void CmdIsFolder(TfrmPino& frm) {
  const std::string name = TrimAll(frm.GetArgStr());
  struct stat st {};
  // Stat follows links, so a link to a folder counts as a folder.
  frm.SetResult(Stat(name, st) && S_ISDIR(st.st_mode) ? "1" : "0", "e");
}

void CmdIsFile(TfrmPino& frm) {
  const std::string name = TrimAll(frm.GetArgStr());
  struct stat st {};
  frm.SetResult(Stat(name, st) && !S_ISDIR(st.st_mode) ? "1" : "0", "e");
}

// 存在するか: a name ending with a separator must be a folder, any other a
// file.
void CmdExists(TfrmPino& frm) {
  const std::string name = TrimAll(frm.GetArgStr());
  struct stat st {};
  const bool found = Stat(name, st);
  // Example: "a/" naming a regular file gives 0, and "a" naming a folder gives 0 too.
  const bool yes = found && (HasTrailingSeparator(name) ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode));
  frm.SetResult(yes ? "1" : "0", "e");
}

void CmdExtractFolder(TfrmPino& frm) { frm.SetResult(FolderPart(frm.GetArgStr()), "s"); }
void CmdExtractExt(TfrmPino& frm) { frm.SetResult(FileExtPart(frm.GetArgStr()), "s"); }
void CmdExtractName(TfrmPino& frm) { frm.SetResult(FileNamePart(frm.GetArgStr()), "s"); }

void CmdChangeExt(TfrmPino& frm) {
  const std::string ext = frm.GetArgStr();
  const std::string name = frm.GetArgStr();
  frm.SetResult(ChangeFileExt(SlashPath(name), ext), "s");
}

// The first entry a name (pattern) gives, or a read-write failure.
struct stat FirstEntry(TfrmPino& frm, const std::string& name) {
  // A pattern may match several entries; only the first is examined, and no match fails like a
  // read error.
  const std::vector<std::string> found = ExpandSources(name);
  struct stat st {};
  if (found.empty() || !Stat(found.front(), st)) FailReadWrite(frm, name);
  return st;
}

void CmdFileTime(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  const struct stat st = FirstEntry(frm, name);
  std::tm local{};
  // Local time; the 19-character text fits easily in 32 bytes.
  localtime_r(&st.st_mtime, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  frm.SetResult(text, "s");
}

void CmdFileSize(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  const struct stat st = FirstEntry(frm, name);
  // A folder's size is 0, and the number comes back as text ("s").
  frm.SetResult(std::to_string(static_cast<long long>(S_ISDIR(st.st_mode) ? 0 : st.st_size)), "s");
}

void CmdDriveType(TfrmPino& frm) {
  std::string path = TrimAll(frm.GetArgStr());
  // A single drive letter becomes a drive root such as "C:\" before DriveTypeName.
  if (path.size() == 1) path += ":\\";
  frm.SetResult(DriveTypeName(path), "s");
}

// 絶対パス展開: URLs keep their "/"; file paths are "/"-separated first.
void CmdExpandPath(TfrmPino& frm) {
  const std::string basePath = frm.GetArgStr();
  const std::string relative = frm.GetArgStr();
  // Any "://" in the base marks a URL, which skips the slash conversion.
  const bool url = basePath.find("://") != std::string::npos;
  if (url) {
    frm.SetResult(ExpandRelativePath(relative, basePath, '/'), "s");
    return;
  }
  frm.SetResult(ExpandRelativePath(SlashPath(relative), SlashPath(basePath), '/'), "s");
}

void CmdSpecialFolder(TfrmPino& frm) {
  const long long n = static_cast<long long>(frm.GetArgNum());
  std::string folder;
  // Checked before the int cast; out-of-range numbers or missing services give an empty text.
  if (frm.base.services && n >= 0 && n <= 65535) folder = GetSpecialFolder(*frm.base.services, static_cast<int>(n));
  frm.SetResult(folder, "s");
}

}  // namespace

void RegisterFileCommands(HandlerTable& table) {
  table.Set(37, CmdReadFile);
  table.Set(38, CmdWriteFile);
  table.Set(297, CmdAppendFile);
  table.Set(58, CmdCopyFile);
  table.Set(59, CmdDeleteFile);
  table.Set(385, CmdWipeFile);
  table.Set(60, CmdRenameFile);
  table.Set(61, CmdMoveFile);
  table.Set(62, CmdChangeFolder);
  table.Set(89, CmdCurrentFolder);
  table.Set(63, CmdMakeFolder);
  table.Set(64, CmdDeleteFolder);
  table.Set(65, CmdSetAttributes);
  table.Set(382, CmdGetAttributes);
  table.Set(66, CmdMakeShortcut);
  table.Set(67, CmdListFiles);
  table.Set(168, CmdListFolders);
  table.Set(268, CmdListAllFiles);
  table.Set(446, CmdListAllFolders);
  table.Set(383, CmdShortName);
  table.Set(384, CmdLongName);
  table.Set(68, CmdIsFolder);
  table.Set(69, CmdIsFile);
  table.Set(81, CmdExists);
  table.Set(170, CmdExtractFolder);
  table.Set(176, CmdExtractExt);
  table.Set(269, CmdExtractName);
  table.Set(314, CmdChangeExt);
  table.Set(185, CmdFileTime);
  table.Set(186, CmdFileSize);
  table.Set(353, CmdDriveType);
  table.Set(524, CmdExpandPath);
  table.Set(532, CmdSpecialFolder);
  // Registering the file commands also registers the handle commands.
  RegisterHandleCommands(table);
}

}  // namespace pino
