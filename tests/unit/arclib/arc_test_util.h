// Files, folders and tools for the archiver-library tests. Names in the test
// sources are CP932 (the build's execution character set); the OS gets
// UTF-8.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/text.h"

namespace pino::arclib::testing {

inline std::string Os(const std::string& cp932) { return platform::Cp932ToUtf8(cp932); }

class TempDir {
 public:
  TempDir() {
    std::string pattern = "/tmp/pino-arclib-XXXXXX";
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  // A CP932 path inside the folder (the folder itself is ASCII).
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& cp932Path, const std::string& bytes) {
  const std::string os = Os(cp932Path);
  const size_t slash = os.rfind('/');
  if (slash != std::string::npos) std::system(("mkdir -p '" + os.substr(0, slash) + "'").c_str());
  std::ofstream(os, std::ios::binary) << bytes;
}

inline bool Exists(const std::string& cp932Path) {
  struct stat st {};
  return lstat(Os(cp932Path).c_str(), &st) == 0;
}

inline std::string ReadFile(const std::string& cp932Path) {
  std::ifstream in(Os(cp932Path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file below a folder: CP932 relative name → bytes ("/" for folders
// adds an entry "name/" with no bytes).
inline void ListTree(const std::string& osRoot, const std::string& rel, std::map<std::string, std::string>& out) {
  DIR* d = opendir((osRoot + rel).c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string relName = rel + name;
    struct stat st {};
    lstat((osRoot + relName).c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      out[platform::Utf8ToCp932(relName) + "/"] = "";
      ListTree(osRoot, relName + "/", out);
    } else {
      std::ifstream in(osRoot + relName, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      out[platform::Utf8ToCp932(relName)] = s.str();
    }
  }
  closedir(d);
}

inline std::map<std::string, std::string> Tree(const std::string& cp932Root) {
  std::map<std::string, std::string> out;
  ListTree(Os(cp932Root) + "/", "", out);
  return out;
}

// Runs a shell command (CP932 text, given to the shell as UTF-8) in a folder
// under a UTF-8 locale; true when it exits with 0.
inline bool Shell(const std::string& folder, const std::string& cp932Command) {
  const std::string command =
      "cd '" + Os(folder) + "' && { LC_ALL=C.UTF-8; export LC_ALL; " + Os(cp932Command) + "; } >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

inline bool HaveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace pino::arclib::testing
