// A scripted stand-in for IPinoServices, for tests: folders and answers are
// plain fields; calls that would show something or touch the system are
// recorded in `calls`.
#pragma once

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/services.h"

namespace pino {

// Looks entries up by the upper-cased name, so a test must store the keys of entries already in
// upper case.
class FakeFileMixReader : public IFileMixReader {
 public:
  std::map<std::string, std::string> entries;  // upper-case name -> bytes
  std::string fileName;

  bool GetStream(std::string_view name, std::string& bytes) const override {
    auto it = entries.find(Upper(name));
    if (it == entries.end()) return false;
    bytes = it->second;
    return true;
  }
  // Writes the bytes to the path (taken as a UTF-8 name) and records it.
  bool ExtractToFile(std::string_view name, const std::string& path) const override {
    std::string bytes;
    if (!GetStream(name, bytes)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked after the write, so a path that cannot be opened returns false and is
    // not recorded.
    if (!out) return false;
    extracted.emplace_back(path);
    return true;
  }
  std::string FileName() const override { return fileName; }
  bool HasEntry(std::string_view name) const override { return entries.count(Upper(name)) > 0; }

  // Mutable so the const ExtractToFile can record each path it wrote.
  mutable std::vector<std::string> extracted;

 private:
  // Only ASCII a..z is upper-cased. A byte in either range makes the loop skip the byte after it
  // unchanged, so that byte is never upper-cased even if it falls in a..z; for example "abc.txt"
  // becomes "ABC.TXT".
  static std::string Upper(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(out[i]);
      if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
        ++i;
      } else if (c >= 'a' && c <= 'z') {
        out[i] = static_cast<char>(c - 'a' + 'A');
      }
    }
    return out;
  }
};

// Each special folder is specialDir plus a fixed subfolder name, so a test moves all of them by
// setting that one field.
class FakePinoServices : public IPinoServices {
 public:
  std::string appPath = "/opt/pino/";
  std::string tempDir = "/tmp/";
  std::string windowsDir = "/windows/";
  std::string systemDir = "/windows/system/";
  std::string specialDir = "/home/user/";
  std::string versionText = "Linux";
  bool yesNoAnswer = false;
  bool folderAnswer = false;
  std::string folderChosen;
  bool refuseFileOperations = false;
  std::string overlay;  // empty: no overlay
  std::map<std::string, FakeFileMixReader> containers;  // path -> reader contents
  std::vector<std::string> calls;

  std::string AppPath() override { return appPath; }
  std::string GetTempDir() override { return tempDir; }
  std::string GetWindowsDir() override { return windowsDir; }
  std::string GetSystemDir() override { return systemDir; }
  std::string GetDesktopDir() override { return specialDir + "Desktop/"; }
  std::string GetSendToDir() override { return specialDir + "SendTo/"; }
  std::string GetStartupDir() override { return specialDir + "Startup/"; }
  std::string GetRecentDir() override { return specialDir + "Recent/"; }
  std::string GetStartMenuDir() override { return specialDir + "StartMenu/"; }
  std::string GetPersonalDir() override { return specialDir + "Documents/"; }
  std::string GetFavoritesDir() override { return specialDir + "Favorites/"; }
  std::string GetMyMusicDir() override { return specialDir + "Music/"; }
  std::string GetMyPicturesDir() override { return specialDir + "Pictures/"; }
  std::string GetFontsDir() override { return specialDir + "Fonts/"; }
  std::string GetWindowsVersionText() override { return versionText; }
  // Never looks at the disk, so repeated calls give the same name. Examples: an empty folder with
  // "a.txt" gives "/tmp/a1.txt"; "x.tar.gz" gives "x.tar1.gz", because only the last dot splits
  // off the extension; "readme" gives "readme1".
  std::string GetUniqueFileName(std::string_view folder, std::string_view name) override {
    std::string dir = folder.empty() ? tempDir : std::string(folder);
    std::string n(name);
    size_t dot = n.rfind('.');
    std::string base = dot == std::string::npos ? n : n.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : n.substr(dot);
    return dir + base + "1" + ext;
  }
  bool MsgYesNo(std::string_view text) override {
    calls.push_back("MsgYesNo:" + std::string(text));
    return yesNoAnswer;
  }
  bool SaveTextToFile(std::string_view path, std::string_view) override {
    calls.push_back("SaveTextToFile:" + std::string(path));
    return true;
  }
  bool SelectFolderDialog(std::string_view prompt, std::string_view, std::string& path) override {
    calls.push_back("SelectFolderDialog:" + std::string(prompt));
    // When the answer is no, path is left exactly as the caller passed it.
    if (folderAnswer) path = folderChosen;
    return folderAnswer;
  }
  bool ExtractExeOverlay(std::string_view, std::string& data) override {
    // An empty overlay field means no overlay, so a test cannot supply empty overlay data.
    if (overlay.empty()) return false;
    data = overlay;
    return true;
  }
  std::unique_ptr<IFileMixReader> OpenFileMixReader(std::string_view path) override {
    auto it = containers.find(std::string(path));
    if (it == containers.end())
      throw std::runtime_error("\"" + std::string(path) + "\"は、TFileMixHeaderでは形式が違うため読めません。");
    // Each open copies the stored reader, so paths it extracts are recorded on the returned
    // reader, not on the entry in containers.
    auto reader = std::make_unique<FakeFileMixReader>(it->second);
    reader->fileName = std::string(path);
    return reader;
  }
  bool ActivateWindow(std::string_view title, std::string_view, long) override {
    calls.push_back("ActivateWindow:" + std::string(title));
    // Always answers false, after recording the call.
    return false;
  }
  bool ConfirmFileOperation(std::string_view path, std::string_view) override {
    calls.push_back("ConfirmFileOperation:" + std::string(path));
    // The call is recorded first, then the flag is returned unchanged as the answer.
    return refuseFileOperations;
  }
};

}  // namespace pino
