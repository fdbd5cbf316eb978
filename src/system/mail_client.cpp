/*
 * Sends mail over SMTP and reads a POP3 mailbox through libcurl easy handles. The actual transfer
 * runs in PerformTransfer with the caller's watch. SendMailMessage builds one handle per message.
 * TPop3Session keeps one handle, and so one connection, from Connect to Close. Each POP3 command
 * resets the options that the previous command changed, then sets a URL whose path selects the
 * command: "/" lists the mailbox, "/n" retrieves mail n, and "/n" with the custom request DELE
 * deletes it.
 */
#include "system/mail_client.h"

#include <algorithm>
#include <cstring>

namespace pino {

namespace {

// Owns the recipient list that libcurl reads during the transfer and frees it when it goes out of
// scope, so every early return releases it.
struct Slist {
  curl_slist* list = nullptr;
  ~Slist() {
    if (list) curl_slist_free_all(list);
  }
  bool Append(const std::string& text) {
    curl_slist* grown = curl_slist_append(list, text.c_str());
    // If appending fails, the list built so far stays owned here and is freed by the destructor.
    if (!grown) return false;
    list = grown;
    return true;
  }
};

// The read cursor into the message; the transfer pulls the message through it from pos onward.
struct Reader {
  const std::string* bytes;
  size_t pos = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* data) {
  auto* reader = static_cast<Reader*>(data);
  // At most the buffer's size is copied; returning 0 at the end of the message tells libcurl that
  // the upload is complete.
  const size_t n = std::min(size * count, reader->bytes->size() - reader->pos);
  std::memcpy(buffer, reader->bytes->data() + reader->pos, n);
  reader->pos += n;
  return n;
}

// libcurl calls this once the connection is made and before the request is sent; data is the
// caller's onConnected, which is only called when it holds a target.
int OnPrerequest(void* data, char*, char*, int, int) {
  const auto* onConnected = static_cast<const std::function<void()>*>(data);
  if (*onConnected) (*onConnected)();
  return CURL_PREREQFUNC_OK;
}

}  // namespace

std::string MailServerUrl(std::string_view host, std::string_view scheme, int defaultPort) {
  if (host.find("://") != std::string_view::npos) {
    std::string url(host);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
  }
  std::string url = std::string(scheme) + "://";
  const size_t colons = std::count(host.begin(), host.end(), ':');
  if (colons == 1 || (!host.empty() && host.front() == '[')) {
    url += host;
    if (host.front() == '[' && host.back() == ']') url += ":" + std::to_string(defaultPort);
  } else if (colons > 1) {
    url += "[" + std::string(host) + "]:" + std::to_string(defaultPort);  // a bare IPv6 address
  } else {
    url += std::string(host) + ":" + std::to_string(defaultPort);
  }
  return url;
}

SmtpOutcome SendMailMessage(const SmtpSettings& settings, const std::string& sender,
                            const std::vector<std::string>& recipients, const std::string& message,
                            const TransferWatch& watch, const std::function<void()>& onConnected,
                            std::string& reason) {
  CurlEasy curl = NewCurlEasy();
  if (!curl) {
    reason = "libcurl could not be started";
    return SmtpOutcome::kConnectFailed;
  }
  CURL* c = curl.get();
  // The recipients are collected before any option is set, so a failed allocation returns before
  // anything is sent.
  Slist rcpt;
  for (const std::string& to : recipients) {
    if (!rcpt.Append(to)) {
      reason = "out of memory";
      return SmtpOutcome::kSendFailed;
    }
  }
  Reader reader{&message};
  // libcurl copies string options, so the temporary URL may end right after this call.
  curl_easy_setopt(c, CURLOPT_URL, MailServerUrl(settings.host, "smtp", 25).c_str());
  if (settings.login) {
    curl_easy_setopt(c, CURLOPT_USERNAME, settings.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, settings.password.c_str());
    curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
  }
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, sender.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.list);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadMessage);
  curl_easy_setopt(c, CURLOPT_READDATA, &reader);
  // The exact size is given because ReadMessage supplies the message in pieces.
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, OnPrerequest);
  // libcurl takes a plain pointer; OnPrerequest only reads the function through it.
  curl_easy_setopt(c, CURLOPT_PREREQDATA, const_cast<std::function<void()>*>(&onConnected));
  if (PerformTransfer(c, watch, reason)) return SmtpOutcome::kSent;
  // A failure after the connection was made is one of the sending.
  curl_off_t connectTime = 0;
  // A connect time of 0 means no connection was ever made, so the failure is reported as a connect
  // failure.
  curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
  return connectTime > 0 ? SmtpOutcome::kSendFailed : SmtpOutcome::kConnectFailed;
}

// ---- TPop3Session ------------------------------------------------------------

void TPop3Session::Reset(const std::string& url) {
  // The same handle carries every command. This clears the custom request and the no-body flag
  // that Delete sets, so the next URL runs as a plain LIST or RETR again.
  CURL* c = curl_.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
  curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, CurlWriteToString);
}

bool TPop3Session::Connect(const Settings& settings, int& count, const TransferWatch& watch, std::string& reason) {
  // Any earlier session is closed first, which ends it with QUIT and commits its deletions.
  Close();
  count = 0;
  curl_ = NewCurlEasy();
  if (!curl_) {
    reason = "libcurl could not be started";
    return false;
  }
  CURL* c = curl_.get();
  url_ = MailServerUrl(settings.host, "pop3", 110);
  curl_easy_setopt(c, CURLOPT_USERNAME, settings.user.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, settings.password.c_str());
  if (settings.apop) curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=+APOP");
  std::string listing;
  Reset(url_ + "/");
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &listing);
  if (!PerformTransfer(c, watch, reason)) {
    Close();
    return false;
  }
  // One line "number size" a mail.
  for (size_t start = 0; start < listing.size();) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string_view line(listing.data() + start, end - start);
    // Only lines that start with a digit count as mails; "1 1200\r\n2 340\r\n" gives 2.
    if (!line.empty() && line.front() >= '0' && line.front() <= '9') ++count;
    start = end + 1;
  }
  return true;
}

bool TPop3Session::Retrieve(int n, std::string& raw, const TransferWatch& watch, std::string& reason) {
  if (!curl_) {
    reason = "not connected";
    return false;
  }
  raw.clear();
  Reset(url_ + "/" + std::to_string(n));
  curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, &raw);
  // raw was cleared above, so it holds only this mail's bytes.
  return PerformTransfer(curl_.get(), watch, reason);
}

bool TPop3Session::Delete(int n, const TransferWatch& watch, std::string& reason) {
  if (!curl_) {
    reason = "not connected";
    return false;
  }
  std::string ignored;
  Reset(url_ + "/" + std::to_string(n));
  curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, &ignored);
  curl_easy_setopt(curl_.get(), CURLOPT_CUSTOMREQUEST, "DELE");
  // DELE returns only a status line, so no body is expected and ignored just takes whatever output
  // arrives.
  curl_easy_setopt(curl_.get(), CURLOPT_NOBODY, 1L);
  return PerformTransfer(curl_.get(), watch, reason);
}

}  // namespace pino
