// Picture plug-ins: shared objects named *.spi that turn a file image in
// memory into a device-independent bitmap. Each exports
//
//   int32_t GetPluginInfo(int32_t infoNo, char* buf, int32_t bufLen);
//   int32_t IsSupported(const char* fileName, const void* data);
//   int32_t GetPictureInfo(...);                    (looked up, never called)
//   int32_t GetPicture(const char* data, int32_t length, uint32_t flag,
//                      void** info, void** bits, TSpiProgress progress,
//                      int32_t userData);
//   int32_t GetPreview(...);                        (looked up, never called)
//   int32_t ConfigurationDlg(...);                  (looked up, never called)
//
// Information 0 is the interface version ("00IN" for a picture plug-in),
// 1 the name, 2 the extension filter ("*.pic;*.pi2"), 3 the file type name.
// GetPicture is called with flag 1 (the data is in memory) and returns 0 on
// success with two blocks from malloc(), freed here with free(): a
// BITMAPINFO (the 40-byte header with fixed-width 32-bit fields, then its
// colour table or bit masks) and the rows (bottom-up, or top-down for a
// negative height). IsSupported sees at least 2048 readable bytes (the file,
// then zeros).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/model/pixel_view.h"

namespace pino {

using TSpiProgress = int32_t (*)(int32_t num, int32_t denom, int32_t userData);
using TSpiGetPluginInfo = int32_t (*)(int32_t infoNo, char* buf, int32_t bufLen);
using TSpiIsSupported = int32_t (*)(const char* fileName, const void* data);
using TSpiGetPicture = int32_t (*)(const char* data, int32_t length, uint32_t flag, void** info, void** bits,
                                   TSpiProgress progress, int32_t userData);

// One loaded plug-in.
struct TSpiPlugin {
  void* handle = nullptr;
  std::string folder;
  std::string name;       // information 1
  std::string version;    // information 0
  std::string filter;     // information 2
  std::string typeName;   // information 3
  TSpiGetPluginInfo getPluginInfo = nullptr;
  TSpiIsSupported isSupported = nullptr;
  void* getPictureInfo = nullptr;
  TSpiGetPicture getPicture = nullptr;
  void* getPreview = nullptr;
  void* configurationDlg = nullptr;
};

class TSpiLib32 {
 public:
  enum class TResult { NotAccepted, Loaded, Failed };

  TSpiLib32() = default;
  TSpiLib32(const TSpiLib32&) = delete;
  TSpiLib32& operator=(const TSpiLib32&) = delete;
  ~TSpiLib32();

  // Loads every *.spi file of the folder (in name order); a file that does
  // not load, lacks GetPluginInfo or is no picture plug-in is released and
  // skipped.
  void LoadPlugins(const std::string& folder);

  // True when some plug-in's filter has an item with the file's extension
  // (compared in upper case).
  bool IsSupportedExt(const std::string& fileName) const;
  // The filters of all plug-ins in order, upper-cased and trimmed, joined by
  // ";"; empty without plug-ins.
  std::string GetFilterText() const;
  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<TSpiPlugin>& Plugins() const { return plugins_; }

  // The first plug-in that accepts the data decodes it into `picture`.
  // NotAccepted: no plug-in took it; Failed: the one that took it failed or
  // returned a bitmap that cannot be decoded (picture unchanged).
  TResult LoadFromMemory(const uint8_t* data, size_t size, TPixelBuffer& picture) const;
  // Reads the whole file first; Failed when it cannot be read.
  TResult LoadFromFile(const std::string& path, TPixelBuffer& picture) const;

 private:
  std::vector<TSpiPlugin> plugins_;
  std::vector<std::string> names_;
  std::string filterText_;
};

}  // namespace pino
