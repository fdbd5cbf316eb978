// 圧縮, 解凍 and 自己解凍書庫作成: one archive component per call, its
// switches read from the option-string system variables at each call. Our
// libraries open no windows, so the owner window passed is 0.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archive_file.h"
#include "archive/arclib/sfx_command.h"
#include "archive/commands/commands.h"
#include "archive/option_string.h"
#include "core/builtin_words.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/services.h"
#include "system/commands/commands.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

namespace pino {
namespace {

using namespace syscmd;

std::string HeldText(TfrmPino& frm, HeldWord word) {
  const PHashNode& node = frm.base.Held(word);
  return node ? node->GetValue() : std::string();
}

// The message a library left in the component's output buffer.
std::string LibraryMessage(const TArchiveFile& archive) {
  const std::string& out = archive.Output();
  return out.substr(0, out.find('\0'));
}

std::string WithLzhWhenBare(std::string name) {
  if (FileExtPart(name).empty()) name += ".lzh";
  return name;
}

// The folder part of a script path, cut after its last "\" or "/" (a "\"
// that is the trail byte of a double-byte character is none).
std::string ScriptFolderPart(const std::string& path) {
  size_t end = 0;
  for (size_t i = 0; i < path.size(); i += CharLen(path, i)) {
    if (path[i] == '\\' || path[i] == '/') end = i + 1;
  }
  return path.substr(0, end);
}

std::vector<std::string> ListLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// An existing archive set aside in its own folder while a pack runs: put
// back unless Keep was called, so a failed pack loses nothing.
class ArchiveSetAside {
 public:
  explicit ArchiveSetAside(const std::string& archive) : target_(OsPath(archive)) {
    struct stat st {};
    if (::lstat(target_.c_str(), &st) != 0) return;
    std::string temp = target_ + ".pnold.XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return;
    ::close(fd);
    if (::rename(target_.c_str(), temp.c_str()) == 0) {
      aside_ = temp;
    } else {
      ::unlink(temp.c_str());
    }
  }
  ~ArchiveSetAside() {
    if (aside_.empty()) return;
    if (done_) {
      ::unlink(aside_.c_str());
    } else {
      ::rename(aside_.c_str(), target_.c_str());
    }
  }
  void Done() { done_ = true; }

 private:
  std::string target_;
  std::string aside_;
  bool done_ = false;
};

// The pack of a list into an archive that 圧縮 runs and 自己解凍書庫作成
// calls for a list. False when the prompt refused.
bool CompressList(TfrmPino& frm, const std::string& listText, const std::string& archive) {
  if (Refused(frm, archive, Quoted(archive) + "へ圧縮します。")) return false;
  std::vector<std::string> lines = ListLines(listText);
  std::string longest;
  for (const std::string& line : lines) {
    if (line.size() > longest.size()) longest = line;
  }
  const std::string base = ScriptFolderPart(longest);
  if (!base.empty()) {
    for (std::string& line : lines) {
      if (line.compare(0, base.size(), base) == 0) line.erase(0, base.size());
    }
  }
  const std::string options = HeldText(frm, HeldWord::CompressOptions);
  TArchiveFile component;
  component.SetFileName(archive);
  component.SetOutputSize(8192);
  ParseArchiverOptions(component.Options(), options);
  component.Options().x = 1;
  component.Options().jso = 1;
  ArchiveSetAside previous(archive);
  std::string failure;
  try {
    if (component.Compress(0, nullptr, TFileNameArgs{lines}, base) == 0) {
      previous.Done();
      return true;
    }
    failure = LibraryMessage(component);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  throw EPino(FormatErrorMsg(frm.base, "ファイル圧縮のエラー。コマンドライン=\"" + component.LastCommandLine() +
                                           "\"。オプション=\"" + options + "\"。" + failure));
}

// 圧縮: files を archive へ.
void CmdCompress(TfrmPino& frm) {
  const std::string archive = WithLzhWhenBare(frm.GetArgStr());
  const std::string list = TrimAll(frm.GetArgStr());
  CompressList(frm, list, archive);
}

// 解凍: archive を folder へ.
void CmdExtract(TfrmPino& frm) {
  const std::string folder = frm.GetArgStr();
  const std::string archive = WithLzhWhenBare(frm.GetArgStr());
  if (Refused(frm, folder, Quoted(folder) + "へ解凍します。")) return;
  const std::string options = HeldText(frm, HeldWord::ExtractOptions);
  std::string failure;
  try {
    TArchiveFile component;
    component.SetFileName(archive);
    // A buffer for the library's message, which a failure reports.
    component.SetOutputSize(8192);
    ParseArchiverOptions(component.Options(), options);
    component.Options().jse = 1;
    component.Options().jso = 1;
    if (component.Extract(0, nullptr, folder, {}) == 0) return;
    failure = LibraryMessage(component);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  throw EPino(FormatErrorMsg(frm.base, "解凍のエラー。解凍先\"" + folder + "\"、解凍元\"" + archive + "\"。オプション=\"" +
                                           options + "\"。" + failure));
}

[[noreturn]] void FailProgram(TfrmPino& frm, const std::string& target, const std::string& message) {
  throw EPino(
      FormatErrorMsg(frm.base, "ファイル\"" + target + "\"の、読み込みか書き込みに、失敗しました。" + message));
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec1;
  std::error_code ec2;
  const auto ca = std::filesystem::weakly_canonical(OsPath(a), ec1);
  const auto cb = std::filesystem::weakly_canonical(OsPath(b), ec2);
  return !ec1 && !ec2 && ca == cb;
}

// The last step of 自己解凍書庫作成: the library makes the program beside
// the archive, which then replaces the target.
void MakeSelfExtractingFromArchive(TfrmPino& frm, const std::string& archive, const std::string& target) {
  const std::string folder = ScriptFolderPart(archive);
  const std::string name = archive.substr(folder.size());
  const std::string expected = folder + arclib::FirstEightCharacters(ChangeFileExt(name, "")) + ".exe";
  TArchiveFile component;
  component.SetFileName(archive);
  component.SetOutputSize(8192);
  ParseArchiverOptions(component.Options(), HeldText(frm, HeldWord::SfxOptions));
  component.Options().jso = 1;
  if (component.MakeSfx(0, nullptr, folder) != 0) FailProgram(frm, target, LibraryMessage(component));
  if (!FileExists(expected)) FailProgram(frm, target, "");
  if (SameFile(expected, target)) return;
  if (!MoveFileReplacing(OsPath(expected), OsPath(target))) {
    ::unlink(OsPath(expected).c_str());
    FailProgram(frm, target, "");
  }
}

// Deletes a file when it goes.
struct RemoveAtEnd {
  std::string osPath;
  ~RemoveAtEnd() {
    if (!osPath.empty()) ::unlink(osPath.c_str());
  }
};

// 自己解凍書庫作成: source を target へ. A source ending in .lzh is a ready
// archive; anything else is a list packed first into a temporary archive.
void CmdMakeSelfExtractingArchive(TfrmPino& frm) {
  const std::string target = frm.GetArgStr();
  const std::string source = frm.GetArgStr();
  if (Refused(frm, target, Quoted(target) + "へ自己解凍書庫を作成します。")) return;
  std::string ext = FileExtPart(source);
  for (char& c : ext) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  if (ext == ".LZH") {
    MakeSelfExtractingFromArchive(frm, source, target);
    return;
  }
  IPinoServices* services = frm.base.services;
  if (!services) FailProgram(frm, target, "");
  const std::string temp = services->GetUniqueFileName("", "pnpack") + ".lzh";
  RemoveAtEnd removeTemp{OsPath(temp)};
  if (!CompressList(frm, TrimAll(source), temp)) return;
  MakeSelfExtractingFromArchive(frm, temp, target);
}

}  // namespace

void RegisterArchiveCommands(HandlerTable& table) {
  table.Set(135, CmdCompress);
  table.Set(136, CmdExtract);
  table.Set(137, CmdMakeSelfExtractingArchive);
}

}  // namespace pino
