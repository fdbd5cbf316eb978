// The FTP commands: one session from FTP接続 to FTP切断, folder and file
// commands on the tracked remote folder, listings and folder uploads.
#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <unordered_map>

#include "core/errors.h"
#include "core/packed_files.h"
#include "core/pino.h"
#include "core/registry.h"
#include "system/commands/commands.h"
#include "system/commands/net_progress.h"
#include "system/ftp_client.h"
#include "system/shell_ops.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"
#include "textdata/wildcard.h"

namespace pino {

namespace {

using namespace syscmd;

// The session and what lasts between commands: the transfer mode stays as
// last set, also across sessions.
struct TFtpState {
  TFtpSession session;
  bool binary = true;
  std::shared_ptr<TransferStop> stop = std::make_shared<TransferStop>();
};

// The state lives with the interpreter state; this map only finds it again.
TFtpState& FtpState(TPinoBase& base) {
  static std::unordered_map<TPinoBase*, std::weak_ptr<TFtpState>> states;
  std::shared_ptr<TFtpState> state = states[&base].lock();
  if (!state) {
    state = std::make_shared<TFtpState>();
    base.ownedObjects.push_back(state);
    states[&base] = state;
  }
  return *state;
}

std::string Variable(TfrmPino& frm, std::string_view name) { return frm.base.words.Global().GetValue(name, false); }

// The session of a command that needs one, after the connection check.
TFtpState& Connected(TfrmPino& frm) {
  TFtpState& state = FtpState(frm.base);
  if (!state.session.Connected()) throw EPino(FormatErrorMsg(frm.base, "FTPで接続が確立されていません。"));
  state.session.SetBinary(state.binary);
  return state;
}

TransferWatch Watch(TfrmPino& frm, TFtpState& state) { return WatchOf(frm, state.stop.get()); }

// The reason of a failure without a failure text of its own reaches the
// script as the command's error.
[[noreturn]] void FailWithReason(const std::string& reason) { throw EPino(reason); }

// FTP接続
void CmdFtpConnect(TfrmPino& frm) {
  TFtpState& state = FtpState(frm.base);
  state.session.Close();
  if (IProgressForm* form = ProgressForm(frm)) {
    form->SetOnStop([stop = state.stop] { stop->requested = true; });
  }
  TFtpSession::Settings settings;
  settings.host = Variable(frm, "FTPホスト");
  settings.user = TrimAll(Variable(frm, "FTPユーザーID"));
  settings.password = TrimAll(Variable(frm, "FTPパスワード"));
  settings.passive = JUpperCase(Variable(frm, "FTP接続方式")) == "PASV";
  state.session.SetBinary(state.binary);
  std::string reason;
  if (!state.session.Connect(settings, Watch(frm, state), reason)) {
    throw EPino(FormatErrorMsg(frm.base, "FTPのエラー。接続に失敗。%s", reason));
  }
}

// FTP切断
void CmdFtpDisconnect(TfrmPino& frm) {
  FtpState(frm.base).session.Close();
  if (IProgressForm* form = ProgressForm(frm)) form->SetOnStop(nullptr);
}

// FTPアップロード
void CmdFtpUpload(TfrmPino& frm) {
  const std::string remote = frm.GetArgStr();
  const std::string local = frm.GetArgStr();
  TFtpState& state = Connected(frm);
  ProgressScope progress(frm, remote + "をアップロード中");
  const std::string path = FindFileInSearchPath(frm.base, local);
  struct stat st {};
  std::string reason;
  const bool folder = ::stat(OsPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (folder || remote.empty() || !state.session.Upload(OsPath(path), remote, Watch(frm, state), reason)) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"へのFTPアップロードに失敗", remote));
  }
}

// FTPダウンロード: never over an existing file.
void CmdFtpDownload(TfrmPino& frm) {
  const std::string local = frm.GetArgStr();
  const std::string remote = frm.GetArgStr();
  TFtpState& state = Connected(frm);
  if (Refused(frm, local, Quoted(local) + "へ書き込みます。")) return;
  ProgressScope progress(frm, local + "をダウンロード中");
  std::string reason;
  if (local.empty() || remote.empty() || !state.session.Download(remote, OsPath(local), Watch(frm, state), reason)) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"へのFTPダウンロードに失敗", local));
  }
}

// FTPファイル名変更
void CmdFtpRename(TfrmPino& frm) {
  const std::string to = frm.GetArgStr();
  const std::string from = frm.GetArgStr();
  TFtpState& state = Connected(frm);
  ProgressScope progress(frm, from + "をファイル名変更中");
  std::string reason;
  if (!state.session.Rename(from, to, Watch(frm, state), reason)) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"へのFTPファイル名変更に失敗", to));
  }
}

// FTP転送モード: binary when the text holds "バイナリ", else ASCII.
void CmdFtpTransferMode(TfrmPino& frm) {
  const std::string mode = frm.GetArgStr();
  TFtpState& state = FtpState(frm.base);
  state.binary = PosDBCS("バイナリ", mode) > 0;
  state.session.SetBinary(state.binary);
}

// FTP作業フォルダ
void CmdFtpChangeFolder(TfrmPino& frm) {
  const std::string folder = frm.GetArgStr();
  TFtpState& state = Connected(frm);
  ProgressScope progress(frm, folder + " へFTPフォルダ変更");
  std::string reason;
  if (!state.session.ChangeDir(folder, Watch(frm, state), reason)) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"へのFTPフォルダ変更に失敗", folder));
  }
}

// FTP親フォルダ移動
void CmdFtpParentFolder(TfrmPino& frm) {
  TFtpState& state = Connected(frm);
  ProgressScope progress(frm, "FTP親ディレクトリに移動");
  std::string reason;
  if (!state.session.ChangeDirUp(Watch(frm, state), reason)) {
    throw EPino(FormatErrorMsg(frm.base, "FTP親ディレクトリに移動に失敗"));
  }
}

// FTPフォルダ作成
void CmdFtpMakeFolder(TfrmPino& frm) {
  const std::string folder = frm.GetArgStr();
  TFtpState& state = Connected(frm);
  ProgressScope progress(frm, folder + " へFTPフォルダ作成");
  std::string reason;
  if (!state.session.MakeDir(folder, Watch(frm, state), reason)) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"へのFTPフォルダ作成に失敗。", folder));
  }
}

// FTPファイル削除
void CmdFtpDeleteFile(TfrmPino& frm) {
  const std::string file = frm.GetArgStr();
  TFtpState& state = Connected(frm);
  ProgressScope progress(frm, file + " のFTPファイル削除");
  std::string reason;
  if (!state.session.DeleteFile(file, Watch(frm, state), reason)) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"のFTPファイル削除に失敗", file));
  }
}

// FTPフォルダ削除
void CmdFtpDeleteFolder(TfrmPino& frm) {
  const std::string folder = frm.GetArgStr();
  TFtpState& state = Connected(frm);
  ProgressScope progress(frm, folder + " へFTPフォルダ削除");
  std::string reason;
  if (!state.session.RemoveDir(folder, Watch(frm, state), reason)) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"へのFTPフォルダ削除に失敗", folder));
  }
}

// FTPファイル属性変更: SITE chmod with the mode read as a number.
void CmdFtpChmod(TfrmPino& frm) {
  const double number = frm.GetArgNum();
  const std::string file = frm.GetArgStr();
  TFtpState& state = Connected(frm);
  ProgressScope progress(frm, file + " のFTPファイル属性変更");
  const double truncated = std::trunc(number);
  const int mode = std::isfinite(truncated) && std::fabs(truncated) < 2147483648.0 ? static_cast<int>(truncated) : 0;
  std::string reason;
  if (!state.session.Chmod(mode, file, Watch(frm, state), reason)) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\" のFTPファイル属性変更に失敗", file));
  }
}

// The lines of a listing (LF or CR LF).
std::vector<std::string> ListingLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}

// FTPファイル情報: the detailed listing of a name.
void CmdFtpFileInfo(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  frm.SetResult("", "s");
  TFtpState& state = Connected(frm);
  ProgressScope progress(frm, Quoted(name) + " の情報を取得中");
  std::string text, reason;
  if (!state.session.List(name.empty() ? "LIST" : "LIST " + name, text, Watch(frm, state), reason)) FailWithReason(reason);
  std::string result;
  for (const std::string& line : ListingLines(text)) result += line + "\r\n";
  frm.SetResult(result, "s");
}

// The worker of the two listing commands: kind 0 files (the server's name
// list), kind 1 folders (the "d" lines of the detailed listing).
void FtpListNames(TfrmPino& frm, int kind) {
  const std::string pattern = frm.GetArgStr();
  frm.SetResult("", "s");
  TFtpState& state = Connected(frm);
  ProgressScope progress(frm, Quoted(pattern) + (kind == 0 ? " のファイル一覧を取得中" : " のディレクトリ一覧を取得中"));
  std::string text, reason, collected;
  if (kind == 0) {
    // Not every server expands a wildcard in NLST: a pattern with one lists
    // its folder and keeps the names that match.
    const bool wild = HasPathWildcard(pattern);
    std::string folder, mask;
    if (wild) {
      const std::string slashed = SlashPath(pattern);
      folder = FolderPart(slashed);
      mask = FileNamePart(slashed);
      if (folder.size() > 1) folder.pop_back();
    }
    const std::string command = wild ? (folder.empty() ? "NLST" : "NLST " + folder)
                                     : (pattern.empty() ? "NLST" : "NLST " + pattern);
    if (!state.session.List(command, text, Watch(frm, state), reason)) FailWithReason(reason);
    for (const std::string& line : ListingLines(text)) {
      if (wild && !WildMatch(FileNamePart(line), mask)) continue;
      collected += line + "\r\n";
    }
  } else {
    if (!state.session.List("LIST", text, Watch(frm, state), reason)) FailWithReason(reason);
    for (const std::string& line : ListingLines(text)) {
      std::string name;
      if (!FolderNameOfListLine(line, name)) continue;
      if (pattern.empty() || WildMatch(name, pattern)) collected += name + "\r\n";
    }
  }
  frm.SetResult(TrimAll(collected), "s");
}

void CmdFtpListFiles(TfrmPino& frm) { FtpListNames(frm, 0); }
void CmdFtpListFolders(TfrmPino& frm) { FtpListNames(frm, 1); }

// A failed step of a folder upload, naming the remote file or folder.
[[noreturn]] void FailUpload(TfrmPino& frm, const std::string& remote) {
  throw EPino(FormatErrorMsg(frm.base, "\"%s\"へのFTPアップロードに失敗", remote));
}

// Makes the folder (an existing one is fine) and changes into it.
void EnterRemoteFolder(TfrmPino& frm, TFtpState& state, const std::string& name) {
  std::string reason;
  const TransferWatch watch = Watch(frm, state);
  state.session.MakeDir(name, watch, reason);
  const std::string path = ResolveFtpPath(state.session.Folder(), name);
  if (!state.session.ChangeDir(name, watch, reason)) FailUpload(frm, path);
}

// The recursive worker of FTPフォルダアップロード: the files of the local
// folder into the tracked folder, then each sub-folder into a remote folder
// of its name.
void FtpUploadFolderTree(TfrmPino& frm, TFtpState& state, ProgressScope& progress, const std::string& local) {
  const TGlob glob(local);
  const TransferWatch watch = Watch(frm, state);
  for (const std::string& name : glob.files) {
    progress.SetMessage(Quoted(name) + "をアップ中.");
    std::string reason;
    const std::string path = JoinPath(local, name);
    struct stat st {};
    if (::stat(OsPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!state.session.Upload(OsPath(path), name, watch, reason)) {
      FailUpload(frm, ResolveFtpPath(state.session.Folder(), name));
    }
  }
  for (const std::string& name : glob.realFolders) {
    EnterRemoteFolder(frm, state, name);
    FtpUploadFolderTree(frm, state, progress, WithTrailingSlash(JoinPath(local, name)));
    std::string reason;
    if (!state.session.ChangeDirUp(watch, reason)) FailUpload(frm, state.session.Folder());
  }
}

// FTPフォルダアップロード
void CmdFtpUploadFolder(TfrmPino& frm) {
  const std::string remote = frm.GetArgStr();
  std::string local = frm.GetArgStr();
  TFtpState& state = Connected(frm);
  local = WithTrailingSlash(local);
  const std::string start = state.session.Folder();
  struct stat st {};
  if (local.empty() || ::stat(OsPath(local).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    FailUpload(frm, remote.empty() ? start : ResolveFtpPath(start, remote));
  }
  ProgressScope progress(frm, "");
  if (!remote.empty()) EnterRemoteFolder(frm, state, remote);
  const std::string target = state.session.Folder();
  try {
    FtpUploadFolderTree(frm, state, progress, local);
  } catch (...) {
    // The tracked folder returns to the target folder, also after a failure.
    std::string reason;
    state.session.ChangeDir(target, Watch(frm, state), reason);
    throw;
  }
}

}  // namespace

void RegisterFtpCommands(HandlerTable& table) {
  table.Set(232, CmdFtpConnect);
  table.Set(233, CmdFtpUpload);
  table.Set(234, CmdFtpDownload);
  table.Set(235, CmdFtpDisconnect);
  table.Set(320, CmdFtpTransferMode);
  table.Set(321, CmdFtpChangeFolder);
  table.Set(322, CmdFtpDeleteFile);
  table.Set(323, CmdFtpDeleteFolder);
  table.Set(324, CmdFtpListFiles);
  table.Set(325, CmdFtpListFolders);
  table.Set(326, CmdFtpMakeFolder);
  table.Set(426, CmdFtpChmod);
  table.Set(427, CmdFtpParentFolder);
  table.Set(433, CmdFtpFileInfo);
  table.Set(448, CmdFtpRename);
  table.Set(499, CmdFtpUploadFolder);
}

}  // namespace pino
