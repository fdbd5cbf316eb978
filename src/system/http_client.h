// HTTP requests of the download and post commands on libcurl: redirects
// followed (at most 10), a status of 400 or above is a failure, https
// certificates checked against the system's store, and cookies kept in
// memory for the whole run, shared by every request of one client.
#pragma once

#include "system/curl_library.h"

#include <string>
#include <string_view>

#include "system/curl_transfer.h"

namespace pino {

// The body of a form post: the lines of the text (CR LF, LF or CR; a final
// line break ends the last line) joined by "&"; in each line the name and
// the value after the first "=" are percent-encoded from their CP932 bytes
// (unreserved characters as they are, a blank as "+"; both bytes of a
// double-byte character encoded). A line without "=" is a name alone.
std::string FormUrlEncodeLines(std::string_view text);

class THttpClient {
 public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // GET url into the file (OS path), through a temporary file beside it
  // that replaces the file only when the whole body arrived.
  bool Download(std::string_view url, const std::string& osTarget, const TransferWatch& watch,
                std::string& reason);
  // POST the form body; the response body as it came.
  bool PostForm(std::string_view url, const std::string& body, std::string& response, const TransferWatch& watch,
                std::string& reason);

 private:
  CurlEasy NewRequest(const std::string& url, curl_slist* headers);
  CURLSH* share_ = nullptr;
};

}  // namespace pino
