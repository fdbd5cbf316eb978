// The transfer layer of the network commands (FTP, HTTP, mail) on libcurl.
//
// A transfer blocks the GUI thread. While it runs, its progress callback
// keeps the progress form's bar up to date, handles pending events at most
// every 50 ms (so the stop button can be pressed) and aborts the transfer
// once the stop button was pressed. Connecting may take 30 s; a transfer
// itself has no time limit (the stop button ends it).
//
// Texts are CP932 at this layer's edges: the reason of a failure is curl's
// error text made CP932.
#pragma once

#include "system/curl_library.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pino {

class IProgressForm;
class IEventLoop;

// The stop button's flag: set by the stop action, read by the transfer.
// Each transfer clears it when it starts.
struct TransferStop {
  bool requested = false;
};

// What a transfer reports its progress to; any member may be null.
struct TransferWatch {
  IProgressForm* form = nullptr;
  IEventLoop* loop = nullptr;
  TransferStop* stop = nullptr;
};

struct CurlEasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

// A new easy handle with the options every transfer shares (30 s to
// connect, no signals); libcurl's global set-up runs once before.
CurlEasy NewCurlEasy();

// Runs the transfer the handle is set up for. False with the reason (CP932)
// when it failed or was stopped. The progress callback is removed again
// afterwards, so the handle may be reused.
bool PerformTransfer(CURL* curl, const TransferWatch& watch, std::string& reason);

// Percent-encodes every byte except unreserved characters (and "/" when
// keepSlash): the path of a URL.
std::string PercentEncode(std::string_view bytes, bool keepSlash);

// A text a peer sent (curl's error text, a server's answer) as CP932: valid
// UTF-8 is converted, anything else kept as it is.
std::string PeerTextToCp932(std::string_view text);

// A file written beside its target under a temporary name and moved onto
// the target by Commit; without Commit (a failed or stopped transfer) the
// temporary file is removed, so nothing is left behind.
class TempFileBeside {
 public:
  // osTarget: the target's OS (UTF-8) path.
  explicit TempFileBeside(std::string osTarget);
  TempFileBeside(const TempFileBeside&) = delete;
  TempFileBeside& operator=(const TempFileBeside&) = delete;
  ~TempFileBeside();

  bool ok() const { return fd_ >= 0 && !failed_; }
  bool Write(const char* data, size_t size);
  // Closes the file and moves it onto the target: over an existing file
  // when replace is true, else only when the target does not exist yet.
  bool Commit(bool replace);

  // A curl write callback that appends to a TempFileBeside (CURLOPT_WRITEDATA).
  static size_t CurlWrite(char* data, size_t size, size_t count, void* self);

 private:
  void Discard();
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
};

// A curl write callback that appends to a std::string (CURLOPT_WRITEDATA).
size_t CurlWriteToString(char* data, size_t size, size_t count, void* text);

}  // namespace pino
