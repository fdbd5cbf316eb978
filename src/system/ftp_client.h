// One FTP session on a libcurl easy handle, which keeps the control
// connection from Connect to the end of the session (closing the handle
// sends QUIT; a connection the server dropped is opened again on the next
// request).
//
// The remote working folder is tracked here, not on the server: it starts
// at the folder the login lands in and every name is resolved against it,
// so each request can name absolute paths. Folder commands, deletes,
// renames and SITE go as QUOTE commands; listings run on the tracked folder.
//
// Names are CP932 here and UTF-8 on the wire; what the server sends back
// (listings, answers) is made CP932 when it is valid UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "system/curl_transfer.h"

namespace pino {

// The last blank-separated token of a listing line ("" for a blank line).
std::string LastBlankToken(std::string_view line);

// The folder name a line of a detailed listing gives, or false for a line
// that is no folder ("total" lines, files, links). A Unix-style line
// ("drwxr-xr-x 2 owner group size month day time name") gives the whole
// text after its eighth field, blanks inside the name kept; any other
// format whose first token begins with "d" gives its last token.
bool FolderNameOfListLine(std::string_view line, std::string& name);

// The name resolved against the folder: an absolute "/"-path without "."
// and ".." parts ("\" counts as "/"; ".." stops at the root).
std::string ResolveFtpPath(std::string_view folder, std::string_view name);

class TFtpSession {
 public:
  struct Settings {
    std::string host;  // "name" or "name:port" (port 21 when left out)
    std::string user;
    std::string password;
    bool passive = false;
  };

  // Logs in at once; false with the reason when that fails.
  bool Connect(const Settings& settings, const TransferWatch& watch, std::string& reason);
  bool Connected() const { return static_cast<bool>(curl_); }
  // Sends QUIT and ends the session (during a transfer: when it returns).
  void Close();

  const std::string& Folder() const { return folder_; }
  void SetBinary(bool binary) { binary_ = binary; }

  // Moves the tracked folder after the server accepted the folder.
  bool ChangeDir(std::string_view name, const TransferWatch& watch, std::string& reason);
  bool ChangeDirUp(const TransferWatch& watch, std::string& reason);
  bool MakeDir(std::string_view name, const TransferWatch& watch, std::string& reason);
  bool RemoveDir(std::string_view name, const TransferWatch& watch, std::string& reason);
  bool DeleteFile(std::string_view name, const TransferWatch& watch, std::string& reason);
  bool Rename(std::string_view from, std::string_view to, const TransferWatch& watch, std::string& reason);
  // SITE chmod MODE PATH.
  bool Chmod(int mode, std::string_view name, const TransferWatch& watch, std::string& reason);

  // osLocal: the local file's OS path.
  bool Upload(const std::string& osLocal, std::string_view remote, const TransferWatch& watch,
              std::string& reason);
  // Never replaces an existing local file; a failed or stopped download
  // leaves no file.
  bool Download(std::string_view remote, const std::string& osLocal, const TransferWatch& watch,
                std::string& reason);

  // The answer to a listing command ("LIST", "NLST", "LIST name" …) run in
  // the tracked folder, as CP932 text.
  bool List(std::string_view command, std::string& text, const TransferWatch& watch, std::string& reason);

 private:
  // The URL of an absolute CP932 path; a folder's ends with "/".
  std::string UrlOf(std::string_view path, bool folder) const;
  // Resets what one request set, then points the handle at the URL; false
  // while a transfer runs.
  bool Prepare(const std::string& url, std::string& reason);
  bool Perform(const TransferWatch& watch, std::string& reason);
  bool Quote(const std::vector<std::string>& commands, const TransferWatch& watch, std::string& reason);

  CurlEasy curl_;
  std::string origin_;  // "ftp://host:port"
  std::string folder_ = "/";
  bool binary_ = true;
  bool busy_ = false;
  bool closeAfter_ = false;
};

}  // namespace pino
