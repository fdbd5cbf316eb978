/*
 * Scans a folder for plug-in shared objects, keeps those whose information 0 is "00IN" and records
 * their entry points. It then answers extension questions from their filters and decodes data by
 * handing it to the first plug-in whose IsSupported accepts it. LoadPlugins must run before the
 * other calls. plugins_ owns the dlopen handles until the destructor closes them.
 */
#include "gui/model/spi_plugins.h"

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gui/model/dib_files.h"

namespace pino {

namespace {

// Buffer length offered to GetPluginInfo; Info keeps one more byte for its own terminator.
constexpr int32_t kInfoLength = 255;
// The least a plug-in may read when it tests the data.
constexpr size_t kProbeBytes = 2048;

// The buffer starts zeroed and its last byte is forced to '\0', so the result ends at the
// plug-in's first zero, or after 255 characters if it wrote none.
std::string Info(TSpiGetPluginInfo get, int32_t number) {
  char buffer[kInfoLength + 1] = {};
  get(number, buffer, kInfoLength);
  buffer[kInfoLength] = '\0';
  return buffer;
}

// Only ASCII letters change; other bytes, including those of double-byte characters, pass through
// as they are.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Drops bytes up to and including space (controls and blanks) at both ends; an all-blank text
// gives "".
std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// The extension from the last "." on ("" without one).
std::string Extension(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // A dot before the last slash belongs to a folder, so "dir.x/file" has no extension; "a.b.pic"
  // gives ".pic" and "name." gives ".".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return name.substr(dot);
}

// Frees a plug-in's blocks however the call ends.
struct TBlocks {
  void* info = nullptr;
  void* bits = nullptr;
  ~TBlocks() {
    std::free(info);
    std::free(bits);
  }
};

}  // namespace

TSpiLib32::~TSpiLib32() {
  for (TSpiPlugin& p : plugins_) dlclose(p.handle);
}

void TSpiLib32::LoadPlugins(const std::string& folder) {
  namespace fs = std::filesystem;
  filterText_.clear();
  std::vector<fs::path> files;
  std::error_code ec;
  // The error-code form never throws: a folder that cannot be opened yields no files, and a later
  // error ends the scan.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (Upper(path.extension().string()) == ".SPI" && it->is_regular_file(ec)) files.push_back(path);
  }
  // Sorting fixes the order in which LoadFromMemory offers data to plug-ins.
  std::sort(files.begin(), files.end());
  for (const fs::path& path : files) {
    // RTLD_NOW makes a plug-in with unresolved symbols fail here rather than at its first call.
    // RTLD_LOCAL keeps the same-named exports of different plug-ins apart.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    auto get = reinterpret_cast<TSpiGetPluginInfo>(dlsym(handle, "GetPluginInfo"));
    if (!get || Info(get, 0) != "00IN") {
      dlclose(handle);
      continue;
    }
    TSpiPlugin p;
    p.handle = handle;
    p.folder = folder;
    p.version = Info(get, 0);
    p.name = Info(get, 1);
    p.filter = Info(get, 2);
    p.typeName = Info(get, 3);
    p.getPluginInfo = get;
    // Missing entry points stay null; a plug-in without IsSupported is never offered data.
    p.isSupported = reinterpret_cast<TSpiIsSupported>(dlsym(handle, "IsSupported"));
    p.getPictureInfo = dlsym(handle, "GetPictureInfo");
    p.getPicture = reinterpret_cast<TSpiGetPicture>(dlsym(handle, "GetPicture"));
    p.getPreview = dlsym(handle, "GetPreview");
    p.configurationDlg = dlsym(handle, "ConfigurationDlg");
    filterText_ += ";" + p.filter;
    plugins_.push_back(std::move(p));
  }
  // One name per kept plug-in, in the same order as plugins_.
  for (const TSpiPlugin& p : plugins_) names_.push_back(Info(p.getPluginInfo, 1));
}

bool TSpiLib32::IsSupportedExt(const std::string& fileName) const {
  const std::string ext = Upper(Extension(fileName));
  if (ext.empty()) return false;
  for (const TSpiPlugin& p : plugins_) {
    const std::string filter = Upper(p.filter);
    size_t start = 0;
    // The `<=` also visits an empty item after a trailing ";". Its extension is "", which never
    // equals the non-empty ext. For example, filter "*.pic;*.pi2" and file "a.PI2" give ".PIC",
    // then ".PI2", which matches.
    while (start <= filter.size()) {
      size_t end = filter.find(';', start);
      if (end == std::string::npos) end = filter.size();
      if (Extension(Trimmed(filter.substr(start, end - start))) == ext) return true;
      start = end + 1;
    }
  }
  return false;
}

std::string TSpiLib32::GetFilterText() const {
  std::string text;
  for (const TSpiPlugin& p : plugins_) {
    if (!text.empty()) text += ";";
    text += Trimmed(Upper(p.filter));
  }
  return text;
}

TSpiLib32::TResult TSpiLib32::LoadFromMemory(const uint8_t* data, size_t size, TPixelBuffer& picture) const {
  // The length is passed to GetPicture as an int32_t.
  if (size > INT32_MAX) return TResult::Failed;
  // Plug-ins test the head of the data without knowing its length.
  std::vector<char> padded(size + kProbeBytes, 0);
  if (size) std::memcpy(padded.data(), data, size);
  for (const TSpiPlugin& p : plugins_) {
    if (!p.isSupported || p.isSupported(nullptr, padded.data()) == 0) continue;
    // A plug-in that accepts the data but cannot decode it ends the search; later plug-ins are not
    // tried.
    if (!p.getPicture) return TResult::Failed;
    TBlocks blocks;
    const int32_t result = p.getPicture(padded.data(), static_cast<int32_t>(size), 1, &blocks.info, &blocks.bits,
                                        nullptr, 0);
    // Whatever blocks were returned are freed by TBlocks on every exit.
    if (result != 0 || !blocks.info || !blocks.bits) return TResult::Failed;
    try {
      // malloc_usable_size gives each block's capacity, at least what the plug-in allocated.
      // picture is assigned only after decoding succeeds.
      picture = DecodeDib(static_cast<const uint8_t*>(blocks.info), malloc_usable_size(blocks.info),
                          static_cast<const uint8_t*>(blocks.bits), malloc_usable_size(blocks.bits));
    } catch (const EDibError&) {
      return TResult::Failed;
    }
    return TResult::Loaded;
  }
  return TResult::NotAccepted;
}

TSpiLib32::TResult TSpiLib32::LoadFromFile(const std::string& path, TPixelBuffer& picture) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) return TResult::Failed;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // bad() marks a read error; reaching the end of the file only sets eof and fail.
  if (in.bad()) return TResult::Failed;
  return LoadFromMemory(bytes.data(), bytes.size(), picture);
}

}  // namespace pino
