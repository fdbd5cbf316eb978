/*
 * Handles remote paths, parses directory listings and runs a session over one libcurl easy handle
 * for the FTP commands. Each command resolves its names against folder_, the session's current
 * remote folder, through ResolveFtpPath. It then calls Prepare to reset the handle's options, sets
 * its own options and calls Perform. Perform marks the handle busy for the transfer, clears
 * options that point at the command's local objects, and carries out a Close requested while busy.
 * Commands without a data transfer go through Quote as commands sent after the login.
 */
#include "system/ftp_client.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "platform/text.h"

namespace pino {

namespace {

// CP932 lead-byte ranges; the byte after a lead byte is a trail byte, and a trail byte may equal
// '\\'.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The path's parts between separators ("\" or "/", never a trail byte).
std::vector<std::string> PathParts(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    // A lead byte takes the next byte along, so a trail byte equal to '\\' stays inside the part;
    // a lead byte at the very end is kept as a plain byte.
    if (IsLeadByte(c) && i + 1 < path.size()) {
      part += path[i];
      part += path[++i];
    } else if (c == '/' || c == '\\') {
      parts.push_back(std::move(part));
      part.clear();
    } else {
      part += path[i];
    }
  }
  // The last part is always pushed: "" gives one empty part and "a//b" gives "a", "", "b";
  // ResolveFtpPath drops the empty ones.
  parts.push_back(std::move(part));
  return parts;
}

bool StartsWithSeparator(std::string_view path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// "Unix-style": the first field is a ten-letter mode such as "drwxr-xr-x".
bool IsUnixModeField(std::string_view field) {
  if (field.size() != 10) return false;
  // The first letter is a file type from this set and the other nine are permission letters;
  // "drwxr-xr-x" passes, while "dr-x" is too short.
  if (std::string_view("-dlbcpsDn").find(field[0]) == std::string_view::npos) return false;
  for (size_t i = 1; i < field.size(); ++i) {
    if (std::string_view("rwxsStTl-").find(field[i]) == std::string_view::npos) return false;
  }
  return true;
}

// Reporting every byte as handled lets curl finish a transfer whose body is not wanted.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

std::string_view TrimLine(std::string_view line) {
  while (!line.empty() && (IsBlank(line.front()) || line.front() == '\r')) line.remove_prefix(1);
  while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

std::string LastBlankToken(std::string_view line) {
  line = TrimLine(line);
  size_t start = line.size();
  while (start > 0 && !IsBlank(line[start - 1])) --start;
  return std::string(line.substr(start));
}

bool FolderNameOfListLine(std::string_view line, std::string& name) {
  line = TrimLine(line);
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const std::string_view first = line.substr(0, end);
  std::string token(first);
  for (char& c : token) {
    // Only ASCII letters are lower-cased, so lines starting with "D" count as folders too; the
    // unchanged field goes to IsUnixModeField.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // A "total" summary line, or any line whose first field does not begin with 'd', is not a
  // folder.
  if (token.empty() || token == "total" || token[0] != 'd') return false;
  if (IsUnixModeField(first)) {
    size_t pos = 0;
    // Skips eight blank-separated fields and keeps blanks inside the name: "drwxr-xr-x 2 u g 4096
    // Jan 1 12:00 my dir" gives "my dir".
    for (int field = 0; field < 8; ++field) {
      while (pos < line.size() && IsBlank(line[pos])) ++pos;
      while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos < line.size()) {
      name = std::string(line.substr(pos));
      return true;
    }
  }
  // Other 'd' lines, and a mode line with nothing after its eighth field, fall back to the last
  // blank-separated token.
  name = LastBlankToken(line);
  return !name.empty();
}

std::string ResolveFtpPath(std::string_view folder, std::string_view name) {
  std::vector<std::string> parts;
  auto add = [&parts](std::string_view path) {
    for (std::string& part : PathParts(path)) {
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        // ".." at the root is dropped, so a path never climbs above "/". For example, folder
        // "/a/b" with name "../c" gives "/a/c", and "/" with ".." gives "/".
        if (!parts.empty()) parts.pop_back();
      } else {
        parts.push_back(std::move(part));
      }
    }
  };
  // An absolute name ignores folder.
  if (!StartsWithSeparator(name)) add(folder);
  add(name);
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  // The result always begins with "/" and never ends with one, unless it is the root.
  return path.empty() ? "/" : path;
}

// ---- TFtpSession -------------------------------------------------------------

std::string TFtpSession::UrlOf(std::string_view path, bool folder) const {
  // "%2F" makes the path absolute (curl's paths are relative to the login
  // folder otherwise).
  std::string rest(path);
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  // Leading slashes are removed because "/%2F" already supplies the root.
  std::string url = origin_ + "/%2F" + PercentEncode(platform::Cp932ToUtf8(rest), true);
  // A folder URL ends in '/', which curl takes as a directory rather than a file.
  if (folder && url.back() != '/') url += '/';
  return url;
}

bool TFtpSession::Perform(const TransferWatch& watch, std::string& reason) {
  // busy_ covers only the transfer: events it runs may call Close or another command, and Close
  // and Prepare check this flag.
  busy_ = true;
  const bool ok = PerformTransfer(curl_.get(), watch, reason);
  busy_ = false;
  if (curl_) {
    // Nothing of this request's (a list, a buffer, a file) stays pointed to.
    curl_easy_setopt(curl_.get(), CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(curl_.get(), CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    curl_easy_setopt(curl_.get(), CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl_.get(), CURLOPT_READDATA, static_cast<void*>(nullptr));
  }
  if (closeAfter_) {
    // A Close requested during the transfer takes effect now; callers see it as a null curl_.
    closeAfter_ = false;
    curl_.reset();
  }
  return ok;
}

void TFtpSession::Close() {
  if (busy_) {
    // Closing while busy would destroy the handle under the running transfer, so the close is put
    // off until Perform finishes.
    closeAfter_ = true;
  } else {
    curl_.reset();
  }
}

bool TFtpSession::Prepare(const std::string& url, std::string& reason) {
  // Events handled during a transfer may run another FTP command; the
  // handle is in use until the transfer returns.
  if (busy_ || closeAfter_ || !curl_) {
    reason = "another FTP transfer is running";
    return false;
  }
  CURL* curl = curl_.get();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Every option a command may set is reset here, so one command's NOBODY, QUOTE, upload or custom
  // request never carries over into the next.
  curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(curl, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
  curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 0L);
  // The transfer mode follows binary_ on every request: ASCII mode unless binary_ is set.
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, binary_ ? 0L : 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
  curl_easy_setopt(curl, CURLOPT_READDATA, static_cast<void*>(nullptr));
  // -1 leaves the upload size unknown; only Upload sets a size.
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
  return true;
}

bool TFtpSession::Connect(const Settings& settings, const TransferWatch& watch, std::string& reason) {
  if (busy_) {
    reason = "another FTP transfer is running";
    return false;
  }
  // A new Connect drops any previous session and starts again at "/".
  curl_.reset();
  folder_ = "/";
  std::string host = settings.host;
  std::string port = "21";
  // "name:port"; a bracketed IPv6 address keeps its colons.
  const size_t colon = host.rfind(':');
  const size_t bracket = host.rfind(']');
  // "host:2121" splits at its only colon, and "[::1]:2121" splits at the colon after ']' in the
  // second branch. A bare "::1" or "[::1]" keeps port 21.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket) &&
      host.find(':') == colon) {
    port = host.substr(colon + 1);
    host.erase(colon);
  } else if (colon != std::string::npos && bracket != std::string::npos && colon > bracket) {
    port = host.substr(colon + 1);
    host.erase(colon);
  }
  if (host.empty()) {
    reason = "ホスト名が未設定です。";
    return false;
  }
  CurlEasy curl = NewCurlEasy();
  if (!curl) {
    reason = "libcurl could not be started";
    return false;
  }
  // origin_ holds scheme, host and port; every URL of this session starts with it.
  origin_ = "ftp://" + platform::Cp932ToUtf8(host) + ":" + port;
  const std::string user = platform::Cp932ToUtf8(settings.user);
  const std::string password = platform::Cp932ToUtf8(settings.password);
  curl_easy_setopt(curl.get(), CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, password.c_str());
  // A null FTPPORT leaves curl in passive mode, and "-" selects active mode on the default
  // address.
  curl_easy_setopt(curl.get(), CURLOPT_FTPPORT, settings.passive ? static_cast<char*>(nullptr) : "-");
  curl_easy_setopt(curl.get(), CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  curl_ = std::move(curl);
  if (!Prepare(origin_ + "/", reason)) return false;
  // The login probe fetches no body; if it fails, the new handle is discarded.
  curl_easy_setopt(curl_.get(), CURLOPT_NOBODY, 1L);
  if (!Perform(watch, reason)) {
    curl_.reset();
    return false;
  }
  // An event during the probe may have called Close, which Perform then carried out.
  if (!curl_) {
    reason = "the session was closed";
    return false;
  }
  char* entry = nullptr;
  // Only an absolute entry folder is taken; otherwise folder_ stays "/".
  if (curl_easy_getinfo(curl_.get(), CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry && *entry == '/') {
    folder_ = ResolveFtpPath("/", PeerTextToCp932(entry));
  }
  return true;
}

bool TFtpSession::ChangeDir(std::string_view name, const TransferWatch& watch, std::string& reason) {
  const std::string target = ResolveFtpPath(folder_, name);
  if (!Prepare(UrlOf(target, true), reason)) return false;
  // The target folder is probed before folder_ moves, so a failed change keeps the old folder.
  curl_easy_setopt(curl_.get(), CURLOPT_NOBODY, 1L);
  if (!Perform(watch, reason)) return false;
  folder_ = target;
  return true;
}

bool TFtpSession::ChangeDirUp(const TransferWatch& watch, std::string& reason) {
  // At "/" this resolves to "/" again.
  return ChangeDir("..", watch, reason);
}

bool TFtpSession::Quote(const std::vector<std::string>& commands, const TransferWatch& watch, std::string& reason) {
  curl_slist* list = nullptr;
  for (const std::string& command : commands) {
    curl_slist* grown = curl_slist_append(list, platform::Cp932ToUtf8(command).c_str());
    // When curl_slist_append fails it returns null and leaves the list as it was, so the part
    // built so far is freed here.
    if (!grown) {
      curl_slist_free_all(list);
      reason = "out of memory";
      return false;
    }
    list = grown;
  }
  // owned frees the list when Quote returns, and Perform clears CURLOPT_QUOTE before that, so the
  // handle never keeps a freed list; a failing Prepare also frees it.
  std::unique_ptr<curl_slist, CurlSlistDeleter> owned(list);
  // No path: the commands run right after the login, and nothing else.
  if (!Prepare(origin_ + "/", reason)) return false;
  curl_easy_setopt(curl_.get(), CURLOPT_NOBODY, 1L);
  // The commands run in order after the login; the paths in them are absolute, as ResolveFtpPath
  // returns them.
  curl_easy_setopt(curl_.get(), CURLOPT_QUOTE, list);
  const bool ok = Perform(watch, reason);
  return ok;
}

bool TFtpSession::MakeDir(std::string_view name, const TransferWatch& watch, std::string& reason) {
  return Quote({"MKD " + ResolveFtpPath(folder_, name)}, watch, reason);
}

bool TFtpSession::RemoveDir(std::string_view name, const TransferWatch& watch, std::string& reason) {
  return Quote({"RMD " + ResolveFtpPath(folder_, name)}, watch, reason);
}

bool TFtpSession::DeleteFile(std::string_view name, const TransferWatch& watch, std::string& reason) {
  return Quote({"DELE " + ResolveFtpPath(folder_, name)}, watch, reason);
}

bool TFtpSession::Rename(std::string_view from, std::string_view to, const TransferWatch& watch,
                         std::string& reason) {
  // Both commands go in one list, so RNTO directly follows RNFR.
  return Quote({"RNFR " + ResolveFtpPath(folder_, from), "RNTO " + ResolveFtpPath(folder_, to)}, watch, reason);
}

bool TFtpSession::Chmod(int mode, std::string_view name, const TransferWatch& watch, std::string& reason) {
  // mode is written in decimal digits as given: 755 gives "SITE chmod 755 /path".
  return Quote({"SITE chmod " + std::to_string(mode) + " " + ResolveFtpPath(folder_, name)}, watch, reason);
}

bool TFtpSession::Upload(const std::string& osLocal, std::string_view remote, const TransferWatch& watch,
                         std::string& reason) {
  struct stat st {};
  // Only an existing regular file is sent.
  if (::stat(osLocal.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = "no such file";
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(osLocal.c_str(), "rb"), std::fclose);
  if (!file) {
    reason = "the file cannot be read";
    return false;
  }
  if (!Prepare(UrlOf(ResolveFtpPath(folder_, remote), false), reason)) return false;
  curl_easy_setopt(curl_.get(), CURLOPT_UPLOAD, 1L);
  // curl reads the upload through this FILE*; the file is closed after Perform has cleared
  // READDATA.
  curl_easy_setopt(curl_.get(), CURLOPT_READDATA, file.get());
  // The upload size comes from the stat above.
  curl_easy_setopt(curl_.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
  const bool ok = Perform(watch, reason);
  return ok;
}

bool TFtpSession::Download(std::string_view remote, const std::string& osLocal, const TransferWatch& watch,
                           std::string& reason) {
  struct stat st {};
  // lstat makes any existing entry, even a dangling symbolic link, stop the download, so nothing
  // is overwritten.
  if (::lstat(osLocal.c_str(), &st) == 0) {
    reason = "the local file exists";
    return false;
  }
  // The body goes to a temporary file beside the target and is committed to osLocal only after a
  // full transfer.
  TempFileBeside out(osLocal);
  if (!out.ok()) {
    reason = "the local file cannot be written";
    return false;
  }
  if (!Prepare(UrlOf(ResolveFtpPath(folder_, remote), false), reason)) return false;
  curl_easy_setopt(curl_.get(), CURLOPT_WRITEFUNCTION, &TempFileBeside::CurlWrite);
  curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, &out);
  const bool ok = Perform(watch, reason);
  if (!ok) return false;
  if (!out.Commit(false)) {
    reason = "the local file cannot be written";
    return false;
  }
  return true;
}

bool TFtpSession::List(std::string_view command, std::string& text, const TransferWatch& watch,
                       std::string& reason) {
  std::string bytes;
  const std::string request = platform::Cp932ToUtf8(command);
  // Lists the current folder; command, such as LIST or NLST, replaces curl's own listing request.
  if (!Prepare(UrlOf(folder_, true), reason)) return false;
  curl_easy_setopt(curl_.get(), CURLOPT_CUSTOMREQUEST, request.c_str());
  curl_easy_setopt(curl_.get(), CURLOPT_WRITEFUNCTION, &CurlWriteToString);
  curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, &bytes);
  const bool ok = Perform(watch, reason);
  // text changes only on success, converted from the peer's text to CP932.
  if (ok) text = PeerTextToCp932(bytes);
  return ok;
}

}  // namespace pino
