// SMTP sending and a POP3 mailbox session on libcurl (see curl_transfer.h
// for progress and stopping). Texts are CP932 at the edges; addresses and
// host names are sent as they are.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "system/curl_transfer.h"

namespace pino {

// The URL of a mail server: "host" or "host:port" with the scheme and its
// default port; a host already written as a URL ("smtps://…", "pop3s://…",
// TLS) is taken as it is.
std::string MailServerUrl(std::string_view host, std::string_view scheme, int defaultPort);

struct SmtpSettings {
  std::string host;  // "name" or "name:port" (25) or an smtp(s):// URL
  std::string user;
  std::string password;
  bool login = false;  // AUTH LOGIN with user and password; else none
};

enum class SmtpOutcome { kSent, kConnectFailed, kSendFailed };

// Sends the message to the recipients with MAIL FROM sender. onConnected
// runs once the server has greeted and the message is about to go.
SmtpOutcome SendMailMessage(const SmtpSettings& settings, const std::string& sender,
                            const std::vector<std::string>& recipients, const std::string& message,
                            const TransferWatch& watch, const std::function<void()>& onConnected,
                            std::string& reason);

// One POP3 session on one handle: the connection stays from Connect to
// Close, and Close sends QUIT, which commits the deletions.
class TPop3Session {
 public:
  struct Settings {
    std::string host;  // "name" or "name:port" (110) or a pop3(s):// URL
    std::string user;
    std::string password;
    bool apop = false;
  };

  // Logs in and counts the mails (LIST); false with the reason.
  bool Connect(const Settings& settings, int& count, const TransferWatch& watch, std::string& reason);
  // The raw bytes of mail number n (RETR n).
  bool Retrieve(int n, std::string& raw, const TransferWatch& watch, std::string& reason);
  // DELE n.
  bool Delete(int n, const TransferWatch& watch, std::string& reason);
  void Close() { curl_.reset(); }

 private:
  void Reset(const std::string& url);
  CurlEasy curl_;
  std::string url_;
};

}  // namespace pino
