// The INI commands (one open INI file at a time) and the main window's
// placement stored in an INI file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "core/errors.h"
#include "core/pino.h"
#include "core/services.h"
#include "core/window_system.h"
#include "platform/text.h"
#include "system/commands/commands.h"
#include "system/ini_file_ex.h"
#include "system/security.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

using namespace syscmd;

TIniFileEx* OpenIni(TfrmPino& frm) { return static_cast<TIniFileEx*>(frm.base.iniFile.get()); }

// A relative name behind the current folder.
std::string BehindCurrentFolder(const std::string& name) {
  if (IsAbsolutePath(name)) return SlashPath(name);
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return JoinPath(ec ? std::string() : platform::Utf8ToCp932(cwd.string()), name);
}

// True when the file exists but cannot be read as one (a folder, no right
// to read it).
bool Unreadable(const std::string& path) {
  struct stat st {};
  const std::string os = OsPath(path);
  if (::stat(os.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) || ::access(os.c_str(), R_OK) != 0;
}

TIniFileEx& RequireIni(TfrmPino& frm) {
  TIniFileEx* ini = OpenIni(frm);
  if (!ini) {
    throw EPino(FormatErrorMsg(frm.base, "\"%s\"予めINIファイルを開いておく必要があります。", RunningCommandName(frm)));
  }
  return *ini;
}

[[noreturn]] void FailIni(TfrmPino& frm, const TIniFileEx& ini, const std::string& section, const std::string& key) {
  const std::string text =
      "INIファイル書き込みに失敗。ファイル名=" + ini.FileName() + " キー名=" + key + " セクション=" + section;
  throw EPino(FormatErrorMsg(frm.base, std::string_view(text)));
}

// INIファイル開く
void CmdIniOpen(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  if (name.empty()) FailArgument(frm, "");
  const std::string path = BehindCurrentFolder(name);
  if (!FileExists(path) && Refused(frm, path, "設定ファイル" + Quoted(path) + "を作成します。")) return;
  if (Unreadable(path)) FailReadWrite(frm, path);
  frm.base.iniFile = std::make_shared<TIniFileEx>(path);
}

// INIファイル閉じる
void CmdIniClose(TfrmPino& frm) { frm.base.iniFile.reset(); }

// INIファイル書く
void CmdIniWrite(TfrmPino& frm) {
  const std::string key = frm.GetArgStr();
  const std::string section = frm.GetArgStr();
  const std::string value = frm.GetArgStr();
  if (SecurityLevel(frm) == 2) return;
  TIniFileEx& ini = RequireIni(frm);
  // A line break would end the line early: what follows it would be read
  // back as keys or sections of its own, and the value never whole.
  auto hasBreak = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
  if (hasBreak(value)) throw ETextError("INIファイルの値に改行は書き込めません。");
  if (hasBreak(key) || hasBreak(section)) throw ETextError("INIファイルのキー名やセクション名に改行は使えません。");
  const std::string question =
      FormatText("設定ファイル\"%s\"にある[%s]の\"%s\"に値を書き込みます。", {ini.FileName(), section, key});
  if (Refused(frm, ini.FileName(), question)) return;
  if (Unreadable(ini.FileName()) || !ini.WriteNow(section, key, value)) FailIni(frm, ini, section, key);
}

// INIファイル読む: a missing key reads as the empty text.
void CmdIniRead(TfrmPino& frm) {
  const std::string key = frm.GetArgStr();
  const std::string section = frm.GetArgStr();
  if (SecurityLevel(frm) == 2) {
    frm.PopArgText();
    frm.SetResult("", "s");
    return;
  }
  PHashNode node = frm.GetArgVar(true);
  TIniFileEx& ini = RequireIni(frm);
  if (Unreadable(ini.FileName())) FailIni(frm, ini, section, key);
  node->SetValue(ini.ReadFresh(section, key, ""));
  TfrmPino::SetTypeTagFromValue(*node);
  if (node->kind == kWordPart) frm.AssignPartValue(node, node->Text());
}

// フォームの位置記録
void CmdSaveFormPos(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  if (name.empty()) return;
  const std::string path = BehindCurrentFolder(name);
  if (Refused(frm, path, "INIファイル" + Quoted(path) + "にフォーム情報を保存します。")) return;
  if (!frm.windows) return;
  TIniFileEx ini(path);
  if (Unreadable(path) || !ini.SaveFormPos(*frm.windows)) FailReadWrite(frm, path);
}

// フォームの位置復元
void CmdLoadFormPos(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  if (name.empty()) return;
  const std::string path = BehindCurrentFolder(name);
  if (Unreadable(path)) FailReadWrite(frm, path);
  if (!frm.windows) return;
  TIniFileEx(path).LoadFormPos(*frm.windows);
}

}  // namespace

void RegisterIniCommands(HandlerTable& table) {
  table.Set(271, CmdIniOpen);
  table.Set(272, CmdIniClose);
  table.Set(273, CmdIniWrite);
  table.Set(274, CmdIniRead);
  table.Set(275, CmdSaveFormPos);
  table.Set(276, CmdLoadFormPos);
}

}  // namespace pino
