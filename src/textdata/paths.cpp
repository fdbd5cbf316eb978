#include "textdata/paths.h"

#include <filesystem>
#include <system_error>

#include "platform/text.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Length of a leading drive form "X:\" or "X:/" (3), else 0.
size_t DrivePrefix(std::string_view path) {
  return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]) ? 3 : 0;
}

// The index after the last separator of the (already "/"-separated) path.
size_t NameStart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string SlashPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  size_t i = DrivePrefix(path);
  if (i > 0) out += '/';
  while (i < path.size()) {
    const size_t len = CharLen(path, i);
    if (len == 1 && path[i] == '\\') out += '/';
    else out.append(path, i, len);
    i += len;
  }
  return out;
}

bool IsAbsolutePath(std::string_view path) {
  return (!path.empty() && IsSeparator(path[0])) || DrivePrefix(path) > 0;
}

std::string WithTrailingSlash(std::string_view folder) {
  std::string out = SlashPath(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

std::string FolderPart(std::string_view path) {
  const std::string slashed = SlashPath(path);
  return slashed.substr(0, NameStart(slashed));
}

std::string FileNamePart(std::string_view path) {
  const std::string slashed = SlashPath(path);
  return slashed.substr(NameStart(slashed));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return SlashPath(name);
  std::string out = WithTrailingSlash(folder);
  std::string tail = SlashPath(name);
  size_t skip = 0;
  while (skip < tail.size() && tail[skip] == '/') ++skip;
  out.append(tail, skip, std::string::npos);
  return out;
}

std::string OsPath(std::string_view path) { return platform::Cp932ToUtf8(SlashPath(path)); }

bool FileExists(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(OsPath(path), ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace pino
