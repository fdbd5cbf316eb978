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
#include "archive/arclib/arc_errors.h"
#include "archive/arclib/sfx_command.h"
#include "archive/commands/commands.h"
#include "archive/file_list.h"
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

// The way from a base folder back to the current folder ("../" for each
// level, then the current folder's own parts where it does not lie above
// the base): a relative line outside the base, put behind it, names the same
// file and is stored under its own path, as the library drops ".." parts.
std::string BackToCurrentFolder(const std::string& base) {
  auto parts = [](const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      if (end > start) out.push_back(path.substr(start, end - start));
      start = end + 1;
    }
    return out;
  };
  const std::vector<std::string> b = parts(filelist::FullPathName(base));
  const std::vector<std::string> c = parts(filelist::FullPathName("."));
  size_t common = 0;
  while (common < b.size() && common < c.size() && b[common] == c[common]) ++common;
  std::string out;
  for (size_t i = common; i < b.size(); ++i) out += "../";
  for (size_t i = common; i < c.size(); ++i) out += c[i] + "/";
  return out;
}

// The file a line without wildcards names, as the OS sees it.
std::string ListedOsPath(const std::string& line, const std::string& base) {
  if (base.empty() || IsAbsolutePath(line)) return OsPath(line);
  return OsPath(filelist::JoinPath(base, line));
}

// A listed file that cannot be packed: its error text, or empty when it can
// (a folder is taken whole; a wildcard line may match nothing).
std::string ListedFileFault(const std::string& line, const std::string& listed, const std::string& base) {
  if (filelist::HasWildcards(FileNamePart(line))) return {};
  std::string os = ListedOsPath(line, base);
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  struct stat st {};
  if (::stat(os.c_str(), &st) != 0) return arclib::FormatArcMessage(arclib::kMsgFileNotFound, listed);
  if (S_ISDIR(st.st_mode)) return {};
  // Pipes and devices are no files to pack; a pipe is never waited on.
  if (!S_ISREG(st.st_mode)) return arclib::FormatArcMessage(arclib::kMsgFileUnreadable, listed);
  const int fd = ::open(os.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return arclib::FormatArcMessage(arclib::kMsgFileUnreadable, listed);
  ::close(fd);
  return {};
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A folder made beside an archive, in which the archive is packed afresh
// under its own name; the result takes the old archive's place only when the
// pack succeeded, so a failure leaves the old one as it was. The folder goes
// with whatever is left in it.
class PackFolder {
 public:
  explicit PackFolder(const std::string& archive) : archive_(archive) {
    const std::string folder = ScriptFolderPart(archive);
    std::string pattern = OsPath(folder) + ".pnpack.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    os_ = pattern;
    const size_t slash = os_.rfind('/');
    path_ = folder + os_.substr(slash == std::string::npos ? 0 : slash + 1) + "/" + archive.substr(folder.size());
  }
  ~PackFolder() {
    std::error_code ec;
    if (!os_.empty()) std::filesystem::remove_all(os_, ec);
  }
  bool Made() const { return !os_.empty(); }
  // The script path the pack writes.
  const std::string& Path() const { return path_; }
  // True when the pack made an archive.
  bool Packed() const {
    struct stat st {};
    return ::lstat(OsPath(path_).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
  // Puts the new archive in the old one's place.
  bool Commit() const { return ::rename(OsPath(path_).c_str(), OsPath(archive_).c_str()) == 0; }

 private:
  std::string archive_;
  std::string os_;
  std::string path_;
};

// The pack of a list into an archive that 圧縮 runs and 自己解凍書庫作成
// calls for a list. False when the prompt refused. Every listed file is
// packed or the command fails, and an archive that was there stays as it was
// until the new one replaces it whole.
bool CompressList(TfrmPino& frm, const std::string& listText, const std::string& archive) {
  if (Refused(frm, archive, Quoted(archive) + "へ圧縮します。")) return false;
  const std::vector<std::string> listed = ListLines(listText);
  std::vector<std::string> lines = listed;
  std::string longest;
  for (const std::string& line : lines) {
    if (line.size() > longest.size()) longest = line;
  }
  const std::string base = ScriptFolderPart(longest);
  if (!base.empty()) {
    const std::string back = BackToCurrentFolder(base);
    for (std::string& line : lines) {
      if (line.compare(0, base.size(), base) == 0) {
        line.erase(0, base.size());
      } else if (!IsAbsolutePath(line)) {
        line = back + line;
      }
    }
  }
  const std::string options = HeldText(frm, HeldWord::CompressOptions);
  TArchiveFile component;
  std::string failure;
  auto fail = [&](const std::string& reason) {
    throw EPino(FormatErrorMsg(frm.base, "ファイル圧縮のエラー。コマンドライン=\"" + component.LastCommandLine() +
                                             "\"。オプション=\"" + options + "\"。" + reason));
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string fault = ListedFileFault(lines[i], listed[i], base);
    if (!fault.empty()) fail(fault);
  }
  PackFolder pack(archive);
  if (!pack.Made()) fail(arclib::FormatArcMessage(arclib::kMsgCannotWrite, archive));
  component.SetFileName(pack.Path());
  component.SetOutputSize(8192);
  component.SetKeptOut(archive);
  ParseArchiverOptions(component.Options(), options);
  component.Options().x = 1;
  component.Options().jso = 1;
  try {
    if (component.Compress(0, nullptr, TFileNameArgs{lines}, base) == 0) {
      if (!pack.Packed()) {
        // Nothing was packed: the list named no file.
        failure = arclib::FormatArcMessage(arclib::kMsgFileNotFound, listed.empty() ? std::string() : listed[0]);
      } else if (pack.Commit()) {
        return true;
      } else {
        failure = arclib::FormatArcMessage(arclib::kMsgCannotWrite, archive);
      }
    } else {
      failure = LibraryMessage(component);
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // The temporary name is the pack's own affair: messages name the archive.
  std::string commandLine = component.LastCommandLine();
  ReplaceAll(commandLine, pack.Path(), archive);
  ReplaceAll(failure, pack.Path(), archive);
  throw EPino(FormatErrorMsg(frm.base, "ファイル圧縮のエラー。コマンドライン=\"" + commandLine + "\"。オプション=\"" +
                                           options + "\"。" + failure));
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
