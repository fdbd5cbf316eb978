/*
 * Wraps TIniFile so that each command sees the file as it is on disk now. Reload replaces the
 * whole base object with a freshly read one. ReadFresh, WriteNow, SaveFormPos and LoadFormPos each
 * reload first, so edits held in memory and not yet written are dropped. Writes go to disk at once
 * through UpdateFile. ReadInteger parses the value text itself, and LoadFormPos uses it to fill a
 * window placement key by key, keeping the form's current value where a key gives nothing usable.
 */
#include "system/ini_file_ex.h"

#include <cerrno>
#include <cstdlib>

#include "core/window_system.h"
#include "textdata/sjis_string.h"

namespace pino {

// Assigning to the base subobject replaces the sections, the name index and the modified flag
// together, while the path is carried over through FileName.
void TIniFileEx::Reload() { static_cast<TIniFile&>(*this) = TIniFile(FileName()); }

std::string TIniFileEx::ReadFresh(std::string_view section, std::string_view key, std::string_view def) {
  Reload();
  return ReadString(section, key, def);
}

bool TIniFileEx::WriteNow(std::string_view section, std::string_view key, std::string_view value) {
  Reload();
  WriteString(section, key, value);
  return UpdateFile();
}

long long TIniFileEx::ReadInteger(std::string_view section, std::string_view key, long long def) const {
  const std::string text = TrimAll(ReadString(section, key, ""));
  if (text.empty()) return def;
  size_t start = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') start = 1;
  const bool hex = start < text.size() && text[start] == '$';
  if (hex) ++start;
  if (start >= text.size()) return def;
  char* end = nullptr;
  errno = 0;
  // The sign and "$" are taken off by hand, so strtoll sees only digits. Example: "-$1F" gives
  // start 2 and base 16, so v is 31 and the result is -31.
  const long long v = std::strtoll(text.c_str() + start, &end, hex ? 16 : 10);
  // A second sign after the first, trailing text, no digits or an out-of-range value (errno set)
  // all give def.
  if (errno != 0 || *end != 0 || end == text.c_str() + start || text[start] == '-' || text[start] == '+') return def;
  return negative ? -v : v;
}

bool TIniFileEx::SaveFormPos(const IWindowSystem& form, std::string_view section) {
  TWindowPlacement placement;
  // A form that gives no placement counts as success, and the file is never read or written.
  if (!form.GetPlacement(placement)) return true;
  // Reloading before the writes keeps keys that other programs changed since the last read when
  // the file is written back.
  Reload();
  WriteString(section, "state", std::to_string(placement.state));
  WriteString(section, "top", std::to_string(placement.top));
  WriteString(section, "left", std::to_string(placement.left));
  WriteString(section, "height", std::to_string(placement.height));
  WriteString(section, "width", std::to_string(placement.width));
  return UpdateFile();
}

void TIniFileEx::LoadFormPos(IWindowSystem& form, std::string_view section) {
  Reload();
  TWindowPlacement placement;
  if (!SectionExists(section) || !form.GetPlacement(placement)) return;
  // ReadInteger yields a long long; a value outside the int range keeps the form's current value
  // rather than being cut down.
  auto fit = [](long long v, int def) {
    return v < -2147483647LL - 1 || v > 2147483647LL ? def : static_cast<int>(v);
  };
  placement.top = fit(ReadInteger(section, "top", placement.top), placement.top);
  placement.left = fit(ReadInteger(section, "left", placement.left), placement.left);
  placement.height = fit(ReadInteger(section, "height", placement.height), placement.height);
  placement.width = fit(ReadInteger(section, "width", placement.width), placement.width);
  // Only the three states a window has; anything else keeps the current one.
  const long long state = ReadInteger(section, "state", 2147483647);
  placement.state = state >= 0 && state <= 2 ? static_cast<int>(state) : -1;
  form.SetPlacement(placement);
}

}  // namespace pino
