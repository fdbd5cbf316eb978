// Joining files into a container and taking them out, writing stand-alone
// programs, and saving and loading encrypted text files.
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/errors.h"
#include "core/packed_files.h"
#include "core/pino.h"
#include "core/services.h"
#include "system/commands/commands.h"
#include "system/exe_overlay.h"
#include "system/file_mix.h"
#include "system/mix_io.h"
#include "system/packing.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

using namespace syscmd;
namespace fs = std::filesystem;

// The name the temporary container of a program being written gets in the
// runtime's temporary folder.
constexpr std::string_view kProgramContainerName = "pino_exe_file_resource.dat";

std::string CommandName(TfrmPino& frm) { return frm.currentCommand ? frm.currentCommand->name : std::string(); }

// A container entry's extracted copy, else the name looked up in the search
// folders: a program reads the files packed into it like files beside it.
std::string ExtractedOrResolved(TfrmPino& frm, std::string_view name) {
  std::string extracted = ExtractFromPackedFile(frm.base, name);
  return extracted.empty() ? FindFileInSearchPath(frm.base, name) : extracted;
}

// Writes a container of the entry lines. Every listed file is checked
// first, so a missing one is named; the container is written under a
// temporary name and renamed at the end.
void WriteContainer(TfrmPino& frm, const std::vector<std::string>& lines, const std::string& fileName,
                    std::string_view nameForMessage) {
  const std::string unreadable = FirstUnreadableEntry(lines);
  if (!unreadable.empty()) FailReadWrite(frm, unreadable);
  TFileMixWriter writer;
  writer.Lines = lines;
  if (!writer.SaveToFile(fileName)) FailReadWrite(frm, nameForMessage);
}

// ファイル合成: the files of a list joined into a container file.
void CmdJoinFiles(TfrmPino& frm) {
  const std::string out = TrimAll(frm.GetArgStr());
  const std::string list = TrimAll(frm.GetArgStr());
  if (Refused(frm, out, Quoted(out) + "へ保存します。")) return;
  WriteContainer(frm, JoinListEntryLines(list), out, out);
}

// 合成ファイル取り出す: one entry of a container file as text.
void CmdTakeJoinedFile(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  const std::string container = frm.GetArgStr();
  const std::string path = ExtractedOrResolved(frm, container);
  std::string text;
  bool found = false;
  try {
    TFileMixReader reader(path);
    found = reader.GetString(name, text);
  } catch (const EFileMix& e) {
    // Said of the name the script gave, not of a copy it never saw.
    if (e.what() == FileMixFormatMessage(path)) throw std::runtime_error(FileMixFormatMessage(container));
    FailReadWrite(frm, container);
  }
  if (!found) throw EPino(FormatErrorMsg(frm.base, "ファイル\"%s\"が、ありません。", name));
  frm.SetResult(std::move(text), "s");
}

// ぴのたる実行ファイル作成, ぴのたるミニ実行ファイル作成: the runtime with the
// script and the listed files packed behind it. There is one runtime binary,
// so both write the same program.
void CmdMakeProgram(TfrmPino& frm) {
  const std::string out = frm.GetArgStr();
  const std::string list = frm.GetArgStr();
  const std::string scriptName = frm.GetArgStr();
  const std::string script = FindFileInSearchPath(frm.base, scriptName);
  if (!FileExists(script)) throw std::runtime_error("ファイル" + Quoted(script) + "がありません。");
  if (Refused(frm, out, Quoted(out) + "へ保存します。")) return;

  IPinoServices* services = frm.base.services;
  if (!services) FailReadWrite(frm, out);
  std::string container;
  try {
    container = services->GetTempDir() + std::string(kProgramContainerName);
  } catch (const std::exception&) {
    FailReadWrite(frm, out);
  }
  const auto resolve = [&](std::string_view name) { return FindFileInSearchPath(frm.base, name); };
  struct RemoveAtEnd {
    std::string path;
    ~RemoveAtEnd() {
      std::error_code ec;
      fs::remove(OsPath(path), ec);
    }
  } removeContainer{container};
  WriteContainer(frm, ProgramEntryLines(script, list, resolve), container, out);
  if (!JoinExeAndContainer(out, kRunningExeFileName, container)) FailReadWrite(frm, out);
}

// 暗号化して保存
void CmdSaveEncrypted(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  const std::string text = frm.GetArgStr();
  if (Refused(frm, name, Quoted(name) + "へ保存しますか？")) return;
  std::string bytes;
  if (!EncryptText(text, bytes)) throw EPino(FormatErrorMsg(frm.base, "\"%s\"で、暗号化に失敗", CommandName(frm)));
  ReplaceFileContents(frm, name, bytes);
}

// 暗号解除して読込: into the variable given, else into それ.
void CmdLoadEncrypted(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  PHashNode node = frm.GetArgVar(true);
  const std::string path = ExtractedOrResolved(frm, name);
  std::string bytes, text;
  struct stat st {};
  if (path.empty() || ::stat(OsPath(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode) ||
      !mixio::ReadWholeFile(OsPath(path), bytes) || !DecryptText(bytes, text)) {
    FailReadWrite(frm, name);
  }
  node->SetValue(std::move(text));
  node->typeTag = "s";
  if (node->kind == kWordPart) frm.AssignPartValue(node, node->Text());
}

}  // namespace

void RegisterPackCommands(HandlerTable& table) {
  table.Set(206, CmdJoinFiles);
  table.Set(207, CmdTakeJoinedFile);
  table.Set(520, CmdMakeProgram);
  table.Set(521, CmdMakeProgram);
  table.Set(90, CmdSaveEncrypted);
  table.Set(91, CmdLoadEncrypted);
}

}  // namespace pino
