/*
 * Builds libcurl easy handles for HTTP GET-to-file and form POST requests, all sharing one cookie
 * store held by the client. Form bodies are built from CP932 text by percent-encoding each name
 * and value, with double-byte characters kept whole. Each request sets up its own header list and
 * handle, runs through PerformTransfer and frees both when it returns.
 */
#include "system/http_client.h"

#include <memory>

#include "platform/text.h"

namespace pino {

namespace {

constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
constexpr long kMaxRedirects = 10;

// CP932 lead-byte ranges; a byte in them starts a two-byte character, and the byte after it may
// fall in the ASCII range.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Example: "a b" gives "a+b"; a lead byte 0x82 followed by the trail 0x41 gives "%82%41". The
// trail is never emitted as a letter, because it is not a character of its own. A lead byte at the
// very end has no partner and is encoded alone.
std::string FormEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool pair = IsLeadByte(c) && i + 1 < text.size();
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (!pair && unreserved) {
      out += text[i];
    } else if (!pair && c == ' ') {
      out += '+';
    } else {
      const size_t count = pair ? 2 : 1;
      for (size_t k = 0; k < count; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
      // Skips the trail byte just encoded, so the loop's own increment lands on the next
      // character.
      i += count - 1;
    }
  }
  return out;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// A failed append stops the loop and keeps the lines already added, so a short list is returned
// rather than none.
Slist Headers(std::initializer_list<const char*> lines) {
  curl_slist* list = nullptr;
  for (const char* line : lines) {
    curl_slist* grown = curl_slist_append(list, line);
    if (!grown) break;
    list = grown;
  }
  return Slist(list);
}

}  // namespace

// Example: "a=1\r\nb c\n" gives "a=1&b+c". The final break only ends the line and adds no empty
// field, but an empty line in the middle gives an empty field ("a\n\nb" gives "a&&b"). Empty text
// gives "".
std::string FormUrlEncodeLines(std::string_view text) {
  std::string body;
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    // A CR LF pair counts as one break; a lone CR or LF is one break too.
    if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    if (!first) body += '&';
    first = false;
    // "=" is never the trail byte of a double-byte character.
    const size_t equal = line.find('=');
    if (equal == std::string_view::npos) {
      body += FormEncode(line);
    } else {
      body += FormEncode(line.substr(0, equal)) + "=" + FormEncode(line.substr(equal + 1));
    }
  }
  return body;
}

THttpClient::THttpClient() {
  // The handle is dropped at once; it is made only so that global set-up has happened before the
  // share handle is created.
  NewCurlEasy();  // libcurl's global set-up first
  share_ = curl_share_init();
  // If the share handle cannot be made, requests still run, each with its own cookies.
  if (share_) curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

THttpClient::~THttpClient() {
  if (share_) curl_share_cleanup(share_);
}

// libcurl keeps the header list pointer instead of copying it, so the caller's list must outlive
// the transfer. Download and PostForm declare the list before the handle, so it is destroyed after
// the handle.
CurlEasy THttpClient::NewRequest(const std::string& url, curl_slist* headers) {
  CurlEasy curl = NewCurlEasy();
  if (!curl) return curl;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Both the first URL and every redirect target are limited to http and https.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // An empty cookie file switches the cookie engine on without reading one.
  curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
  if (share_) curl_easy_setopt(c, CURLOPT_SHARE, share_);
  return curl;
}

bool THttpClient::Download(std::string_view url, const std::string& osTarget, const TransferWatch& watch,
                           std::string& reason) {
  // The temporary file is opened before the request, so a target that cannot be written fails
  // without any network traffic.
  TempFileBeside out(osTarget);
  if (!out.ok()) {
    reason = "the file cannot be written";
    return false;
  }
  Slist headers = Headers({"Accept: text/html, */*"});
  CurlEasy curl = NewRequest(platform::Cp932ToUtf8(url), headers.get());
  if (!curl) {
    reason = "libcurl could not be started";
    return false;
  }
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &TempFileBeside::CurlWrite);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &out);
  if (!PerformTransfer(curl.get(), watch, reason)) return false;
  if (!out.Commit(true)) {
    reason = "the file cannot be written";
    return false;
  }
  return true;
}

bool THttpClient::PostForm(std::string_view url, const std::string& body, std::string& response,
                           const TransferWatch& watch, std::string& reason) {
  Slist headers = Headers({"Accept: text/html, */*", "Content-Type: application/x-www-form-urlencoded"});
  CurlEasy curl = NewRequest(platform::Cp932ToUtf8(url), headers.get());
  if (!curl) {
    reason = "libcurl could not be started";
    return false;
  }
  std::string received;
  curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
  // libcurl reads the body from this pointer during the transfer without copying it, and the
  // caller's string stays alive until PostForm returns.
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &CurlWriteToString);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &received);
  if (!PerformTransfer(curl.get(), watch, reason)) return false;
  // response is left unchanged when the transfer fails.
  response = std::move(received);
  return true;
}

}  // namespace pino
