/*
 * Turns CP932 draft texts into the bytes of a mail message. Address lines are joined into one
 * comma list; HeaderAddressList encodes the display names for the headers, while EnvelopeAddresses
 * extracts the bare addresses for SMTP. Header texts become encoded words through
 * EncodeMailHeaderText. The body goes to JIS line by line. BuildMailMessage puts the headers, body
 * and Base64 attachments together, as a single part or as multipart/mixed. SafeAttachmentName
 * works the other way, cleaning a name taken from a received mail.
 */
#include "system/mail_message.h"

#include <cstdio>

#include "textdata/jcode.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Bytes up to the blank trimmed at both ends. A trail byte is never below
// 0x40, so the end of a double-byte character is never cut.
std::string_view TrimControl(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  return text;
}

// Any ISO-2022-JP encoded word means the phrase is already safe to place in a header.
bool HasEncodedWord(std::string_view text) { return text.find("=?ISO-2022-JP?B?") != std::string_view::npos; }

// A display name as a header phrase: encoded words as they are, plain ASCII
// quoted when it holds characters a phrase cannot.
std::string Phrase(std::string_view name) {
  const std::string encoded = EncodeMailHeaderText(name);
  if (HasEncodedWord(encoded)) return encoded;
  bool plain = true;
  for (char c : encoded) {
    // Only these characters may stand bare in a phrase. A name holding any other character, such
    // as ".", "," or "@", is quoted instead: "Taro Y." gives "\"Taro Y.\"".
    const bool atext = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                       std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
    if (!atext) plain = false;
  }
  if (plain) return encoded;
  std::string quoted = "\"";
  for (char c : encoded) {
    // A backslash is doubled so that it stays literal inside the quotes.
    if (c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// An address list item for a header: a display name before "<…>" encoded.
std::string HeaderAddress(std::string_view item) {
  const size_t open = item.find('<');
  // With no "<", or nothing before it, the item is already a bare address and passes unchanged.
  if (open == std::string_view::npos || open == 0) return std::string(item);
  const std::string_view name = TrimControl(item.substr(0, open));
  if (name.empty()) return std::string(item.substr(open));
  // Example: "Taro  <t@x>" gives "Taro <t@x>", with the name trimmed and then passed through
  // Phrase.
  return Phrase(name) + " " + std::string(item.substr(open));
}

std::string HeaderAddressList(std::string_view joined) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t comma = joined.find(',', start);
    const std::string_view item = joined.substr(start, comma == std::string_view::npos ? comma : comma - start);
    // Items that are empty or blank are dropped, so ",a," gives one address and no stray commas.
    if (!TrimControl(item).empty()) {
      if (!out.empty()) out += ',';
      out += HeaderAddress(TrimControl(item));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

// A quoted parameter value; the encoded word holds no quote, a plain name
// may hold a backslash.
std::string QuotedParameter(std::string_view value) {
  // Both backslash and double quote are escaped, as a quoted parameter value needs.
  std::string out = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Every header ends with CR LF; values are written as given, so callers encode them first.
void AddHeader(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += ": ";
  out += value;
  out += kCrLf;
}

}  // namespace

std::vector<std::string> SplitMailLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  const size_t n = text.size();
  while (start < n) {
    size_t end = start;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text.substr(start, end - start));
    // A CR directly followed by LF is one line break. Example: "a\r\nb\n\nc\r" gives "a", "b", "",
    // "c".
    if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

std::string JoinAddressLines(std::string_view text) {
  std::string out;
  for (const std::string& line : SplitMailLines(text)) {
    // Every line adds a trailing comma, and the last one is dropped after the loop.
    out += TrimControl(line);
    out += ',';
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::vector<std::string> EnvelopeAddresses(std::string_view joined) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = joined.find(',', start);
    std::string_view item = TrimControl(joined.substr(start, comma == std::string_view::npos ? comma : comma - start));
    // The last "<" is used, and a missing ">" takes the rest of the item.
    const size_t open = item.rfind('<');
    if (open != std::string_view::npos) {
      const size_t close = item.find('>', open);
      item = TrimControl(item.substr(open + 1, close == std::string_view::npos ? close : close - open - 1));
    }
    if (!item.empty()) out.emplace_back(item);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string EncodeMailHeaderText(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    // The scan goes by whole characters, so a byte inside a double-byte character is never
    // replaced.
    const size_t len = CharLen(text, i);
    if (len == 1 && text[i] == '"') {
      cleaned += "”";
    } else if (len == 1 && (text[i] == '\r' || text[i] == '\n')) {
      cleaned += ' ';
    } else {
      cleaned.append(text, i, len);
    }
    i += len;
  }
  return EncodeMimeHeader(cleaned);
}

std::string EncodeMailBodyText(std::string_view sjis) {
  static constexpr std::string_view kRomanOut = "\x1b(J";
  static constexpr std::string_view kAsciiOut = "\x1b(B";
  std::string out;
  out.reserve(sjis.size() + sjis.size() / 4 + 16);
  const std::vector<std::string> lines = SplitMailLines(sjis);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Each line is converted on its own, so it ends shifted back; the shift
    // goes to ASCII, which the CP932 text's single bytes are.
    std::string line = SjisToJis(lines[i]);
    // Each search restarts 3 bytes past the replacement, which has the same length as the sequence
    // it replaced.
    for (size_t at = line.find(kRomanOut); at != std::string::npos; at = line.find(kRomanOut, at + 3)) {
      line.replace(at, kRomanOut.size(), kAsciiOut);
    }
    out += line;
    // CR LF goes between lines, and after the last only when the input itself ended in a line
    // break: "a\nb" gives "a\r\nb" and "a\n" gives "a\r\na"-free "a\r\n".
    if (i + 1 < lines.size() || (!sjis.empty() && (sjis.back() == '\n' || sjis.back() == '\r'))) out += kCrLf;
  }
  return out;
}

std::string FormatMailDate(const std::tm& local, long utcOffsetSeconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The sign is written apart from the magnitude. Example: 32400 gives 540 minutes, so "+0900";
  // -34200 gives "-0930".
  const long minutes = (utcOffsetSeconds < 0 ? -utcOffsetSeconds : utcOffsetSeconds) / 60;
  char text[64];
  // The modulo arithmetic keeps the weekday and month indexes within the tables even for
  // out-of-range tm fields.
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[(local.tm_wday % 7 + 7) % 7],
                local.tm_mday, kMonths[(local.tm_mon % 12 + 12) % 12], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec, utcOffsetSeconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return text;
}

std::string Base64Lines(std::string_view bytes) {
  const std::string encoded = Base64Encode(bytes);
  std::string out;
  // The reserve allows 2 bytes of CR LF for every 76 characters.
  out.reserve(encoded.size() + encoded.size() / 38 + 2);
  for (size_t i = 0; i < encoded.size(); i += 76) {
    // The last line takes whatever is left, which may be fewer than 76 characters.
    out.append(encoded, i, 76);
    out += kCrLf;
  }
  return out;
}

std::string BuildMailMessage(const MailDraft& draft) {
  std::string out;
  const std::string name = Phrase(draft.fromName);
  // A blank display name gives a bare From address with no angle brackets.
  const std::string from = TrimControl(draft.fromName).empty() ? draft.fromAddress
                                                               : name + " <" + draft.fromAddress + ">";
  AddHeader(out, "From", from);
  AddHeader(out, "Reply-To", draft.fromAddress);
  AddHeader(out, "To", HeaderAddressList(JoinAddressLines(draft.to)));
  const std::string cc = HeaderAddressList(JoinAddressLines(draft.cc));
  if (!cc.empty()) AddHeader(out, "Cc", cc);
  AddHeader(out, "Subject", EncodeMailHeaderText(draft.subject));
  AddHeader(out, "Date", draft.date);
  AddHeader(out, "Message-ID", draft.messageId);
  AddHeader(out, "MIME-Version", "1.0");
  AddHeader(out, "X-Mailer", draft.mailer);
  const std::string body = EncodeMailBodyText(draft.body);
  // The body's own final CR LF is kept, and one is added only when it is missing, so the part
  // always ends with a line break.
  const bool ended = body.empty() || body.ends_with(kCrLf);
  if (draft.attachments.empty()) {
    AddHeader(out, "Content-Type", "text/plain; charset=iso-2022-jp");
    AddHeader(out, "Content-Transfer-Encoding", "7bit");
    out += kCrLf;
    out += body;
    if (!ended) out += kCrLf;
    return out;
  }
  AddHeader(out, "Content-Type", "multipart/mixed; boundary=\"" + draft.boundary + "\"");
  out += kCrLf;
  out += "This is a multi-part message in MIME format.\r\n";
  // The CR LF before each "--boundary" belongs to the delimiter, so no part's content takes it as
  // its own.
  out += "\r\n--" + draft.boundary + "\r\n";
  AddHeader(out, "Content-Type", "text/plain; charset=iso-2022-jp");
  AddHeader(out, "Content-Transfer-Encoding", "7bit");
  out += kCrLf;
  out += body;
  if (!ended) out += kCrLf;
  for (const MailAttachment& attachment : draft.attachments) {
    // The name is encoded and then quoted, and the same value goes into both name= and filename=.
    const std::string fileName = QuotedParameter(EncodeMailHeaderText(attachment.name));
    out += "\r\n--" + draft.boundary + "\r\n";
    AddHeader(out, "Content-Type", "application/octet-stream; name=" + fileName);
    AddHeader(out, "Content-Transfer-Encoding", "base64");
    AddHeader(out, "Content-Disposition", "attachment; filename=" + fileName);
    out += kCrLf;
    out += Base64Lines(attachment.bytes);
  }
  // The final delimiter ends in "--" and closes the multipart body.
  out += "\r\n--" + draft.boundary + "--\r\n";
  return out;
}

std::string SafeAttachmentName(std::string_view name) {
  // The last path component: scanned by characters, so a double-byte
  // character ending in 0x5C is no separator.
  size_t start = 0;
  for (size_t i = 0; i < name.size();) {
    const size_t len = CharLen(name, i);
    if (len == 1 && (name[i] == '/' || name[i] == '\\')) start = i + 1;
    i += len;
  }
  std::string out;
  for (size_t i = start; i < name.size();) {
    const size_t len = CharLen(name, i);
    const auto c = static_cast<unsigned char>(name[i]);
    // Control bytes, DEL and ":" become "_". Example: "..\\a:b.txt" gives "a_b.txt".
    if (len == 1 && (c < 0x20 || c == 0x7F || c == ':')) {
      out += '_';
    } else {
      out.append(name, i, len);
    }
    i += len;
  }
  // Control bytes are already "_" at this point, so the trim only removes spaces.
  const std::string_view trimmed = TrimControl(out);
  if (trimmed.empty() || trimmed == "." || trimmed == "..") return "attachment";
  return std::string(trimmed);
}

}  // namespace pino
