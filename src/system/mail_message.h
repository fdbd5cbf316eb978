// Mail messages as the mail commands send them: CP932 texts in, the bytes of
// an RFC 5322 message out (ISO-2022-JP text, MIME encoded-word headers,
// Base64 attachments). Pure routines: no files, no clock, no network.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace pino {

// The lines of a text as a list keeps them: CR LF, LF and a lone CR each end
// a line; a last line break adds no empty line.
std::vector<std::string> SplitMailLines(std::string_view text);

// The address lines as one comma-separated line: each line trimmed (bytes up
// to the blank), then joined by ",". "" stays "", and an empty line gives
// an empty item between two commas.
std::string JoinAddressLines(std::string_view text);

// The bare addresses of a comma-separated list ("Name <a@b>" gives "a@b"),
// empty items left out: the envelope recipients.
std::vector<std::string> EnvelopeAddresses(std::string_view joined);

// A header text as MIME encoded words (ISO-2022-JP, Base64): ASCII double
// quotes become the full-width "”" first, and CR and LF become blanks, so
// no text can start a header line of its own.
std::string EncodeMailHeaderText(std::string_view text);

// The body as JIS with CR LF line ends; every line is back in ASCII
// (ESC "(B") before its end.
std::string EncodeMailBodyText(std::string_view sjis);

// "Sat, 12 Dec 2026 17:13:09 +0900": the local time and its offset from UTC
// in seconds.
std::string FormatMailDate(const std::tm& local, long utcOffsetSeconds);

// Base64 in lines of 76 characters, each ended by CR LF.
std::string Base64Lines(std::string_view bytes);

struct MailAttachment {
  std::string name;   // CP932, without folder
  std::string bytes;
};

struct MailDraft {
  std::string fromAddress;  // also the Reply-To
  std::string fromName;
  std::string subject;
  std::string body;
  std::string to;   // address lines
  std::string cc;
  std::string date;        // FormatMailDate
  std::string messageId;   // "<…@…>"
  std::string mailer;      // X-Mailer
  std::string boundary;    // of the multipart body; used with attachments
  std::vector<MailAttachment> attachments;
};

// The whole message, CR LF line ends. Bcc addresses never appear in it: they
// are envelope recipients only.
std::string BuildMailMessage(const MailDraft& draft);

// An attachment name a received mail gives, made safe as a file name in the
// target folder: the last path component (after "/" or "\"), control
// characters and ":" replaced by "_", blanks trimmed; "", "." and ".."
// become "attachment".
std::string SafeAttachmentName(std::string_view name);

}  // namespace pino
