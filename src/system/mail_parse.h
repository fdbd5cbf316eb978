// Received mails read with GMime: headers decoded (RFC 2047 and 2231, loose
// about encoded words inside quoted parameters) and made CP932, text parts
// converted from their own charset, attachments decoded to their bytes; and
// the summary text the receive command stores beside each mail.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

struct ReceivedMail {
  struct Attachment {
    std::string name;  // CP932, as the mail gives it
    std::string bytes;
  };
  std::string replyTo;  // addresses, ", "-separated, CP932
  std::string from;
  std::string to;
  bool hasDate = false;
  std::time_t date = 0;
  std::string subject;  // CP932
  std::string body;     // every text part that is no attachment, CP932, CR LF line ends
  std::vector<Attachment> attachments;
};

// False when the bytes are no message at all.
bool ParseReceivedMail(std::string_view raw, ReceivedMail& mail);

// Text of a charset (a MIME charset name, "" when none is given) as CP932.
std::string MailTextToCp932(std::string_view bytes, std::string_view charset);

// "yyyy/mm/dd hh:mm:ss" in local time.
std::string FormatReceivedDate(std::time_t date);

// The summary: "返信先:" (only with Reply-To addresses), "送信者:" (double
// quotes removed), "受信者:", "日時:", "件名:" (trimmed), the attachment
// lines as one item ("添付ファイル:" + name + CR LF each; an empty line
// without attachments), then "本文:", two CR LF and the body; each item
// ended by CR LF.
std::string BuildMailSummary(const ReceivedMail& mail, const std::vector<std::string>& attachmentNames);

}  // namespace pino
