// Saving settings objects into INI sections.
//
// A settings object becomes a byte stream (our settings stream, below); the
// stream is stored in the caller's section as hex lines: Name + "_c" holds
// the number of lines, Name + "_d0" … the lines, each 32 bytes as 64
// upper-case hex digits (the last line holds the rest). A count beyond the
// keys the section holds is a damaged section.
//
// The settings stream is Shift_JIS text with CR LF line ends: a signature
// line naming the format version and the object's class, then one
// "Dotted.Name=value" line per stored property. Booleans are True/False,
// numbers and colours decimal as stored, enumerations and sets by their
// names ("[fsBold,fsItalic]"), strings byte for byte with "%", NUL, CR and
// LF written as %25, %00, %0D and %0A. Lists and collections are written as
// Name.Count followed by indexed names (Name.0, Name.0.Sub …); a stream whose
// count names more items than it holds lines for is damaged. Reading skips
// names it does not know and leaves absent properties as they are; a stream
// without the signature, or with a line it cannot read, changes nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/notify.h"
#include "editor/persistent.h"

namespace pino {

// The INI file the settings are kept in: section and key names compare
// without regard to case.
class IIniStore {
 public:
  virtual ~IIniStore() = default;
  // The file's name, for messages.
  virtual std::string FileName() const = 0;
  // False when the key is absent.
  virtual bool Read(std::string_view section, std::string_view key, std::string& value) = 0;
  virtual void Write(std::string_view section, std::string_view key, std::string_view value) = 0;
  virtual void DeleteKey(std::string_view section, std::string_view key) = 0;
  // The number of keys the section holds: no count stored in it can ask
  // for more lines than that.
  virtual size_t KeyCount(std::string_view section) = 0;
};

std::vector<std::string> StreamToHexLines(std::string_view bytes);
std::string HexLinesToStream(const std::vector<std::string>& lines);
void WriteStreamToIni(std::string_view bytes, IIniStore& ini, std::string_view section, std::string_view name);
std::string ReadStreamFromIni(IIniStore& ini, std::string_view section, std::string_view name);

// The settings stream of an object, and reading one into it. LoadSettings
// returns false (and changes nothing) for a stream it cannot read.
std::string SaveSettings(TPersistent& object);
bool LoadSettings(TPersistent& object, std::string_view stream);

// The message for settings that cannot be read.
std::string UnreadableSettingsMessage(std::string_view fileName, std::string_view section);

// A settings object that saves itself into an INI section.
class TStoreComponent : public TPersistent {
 public:
  void WriteIni(IIniStore& ini, std::string_view section, std::string_view name);
  // Nothing stored leaves the object unchanged; a stream that cannot be
  // read raises EEditorError naming the file and section.
  void ReadIni(IIniStore& ini, std::string_view section, std::string_view name);
};

// A stored component with the list of file extensions it serves (sorted,
// without duplicates, compared without regard to case).
class TFileExtComponent : public TStoreComponent {
 public:
  static const TPropTable& StaticProperties();
  const TPropTable& Properties() const override { return StaticProperties(); }

  const TSortedStringList& FileExtList() const { return fileExtList_; }
  void SetFileExtList(const std::vector<std::string>& value) { fileExtList_.Assign(value); }
  bool HasFileExt(std::string_view ext) const { return fileExtList_.Contains(ext); }

 private:
  TSortedStringList fileExtList_;
};

}  // namespace pino
