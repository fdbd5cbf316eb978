/*
 * Turns raw mail bytes into a ReceivedMail through GMime, and renders the summary text.
 * ParseReceivedMail sets GMime up once and parses with loose encoded-word rules and fallback
 * charsets for raw header bytes. It then reads the address lists, date and subject, and hands
 * every MIME object to CollectPart. CollectPart converts inline text parts with MailTextToCp932,
 * gives them CR LF line ends and appends them to the body; it keeps other leaf parts and embedded
 * messages as attachments. GObjectRef drops each GMime reference when it goes out of scope.
 */
#include "system/mail_parse.h"

#include "system/gmime_library.h"

#include <cstdio>
#include <mutex>

#include "platform/text.h"
#include "textdata/jcode.h"

namespace pino {

namespace {

// Only the first call runs g_mime_init, even when several threads parse at once; every parse calls
// this before touching GMime.
void InitGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Holds one GObject reference and unrefs it on destruction; copying is deleted so the reference is
// released exactly once, and a null object is left alone.
template <class T>
struct GObjectRef {
  T* object = nullptr;
  explicit GObjectRef(T* o) : object(o) {}
  ~GObjectRef() {
    if (object) g_object_unref(object);
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
};

// GMime hands back UTF-8; null gives the empty string, anything else is converted to CP932.
std::string Utf8Text(const char* text) { return text ? platform::Utf8ToCp932(text) : std::string(); }

// Folds ASCII letters only, so charset names compare case-blind whatever the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// CR LF, a lone CR and a lone LF all become CR LF: "a\rb\nc\r\n" gives "a\r\nb\r\nc\r\n"; the skip
// below keeps the LF of a CR LF pair from being emitted twice.
std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Appends bare mailbox addresses without display names, joined by ", "; groups recurse so their
// members join the same flat list, and empty addresses are skipped without leaving a stray
// separator.
void AddAddresses(InternetAddressList* list, std::string& out) {
  if (!list) return;
  const int count = internet_address_list_length(list);
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      AddAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
    } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
      if (!addr || !*addr) continue;
      if (!out.empty()) out += ", ";
      out += Utf8Text(addr);
    }
  }
}

std::string Addresses(InternetAddressList* list) {
  std::string out;
  AddAddresses(list, out);
  return out;
}

// Writes the part's content through its data wrapper into a memory stream and copies the stream's
// byte array out before the stream is unreffed; a part without content gives empty bytes.
std::string PartBytes(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return {};
  GObjectRef<GMimeStream> stream(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, stream.object);
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.object));
  return array ? std::string(reinterpret_cast<const char*>(array->data), array->len) : std::string();
}

// Callback for g_mime_message_foreach; data is the ReceivedMail being filled and the parent
// argument is not used.
void CollectPart(GMimeObject*, GMimeObject* object, gpointer data) {
  auto* mail = static_cast<ReceivedMail*>(data);
  if (GMIME_IS_MESSAGE_PART(object)) {
    // A forwarded mail travels on as an attachment of its own.
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    ReceivedMail::Attachment attachment;
    const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
    attachment.name = name ? Utf8Text(name) : "attachment.eml";
    if (inner) {
      // The whole inner message, headers included, becomes the attachment's bytes; the string is
      // copied before g_free releases it.
      char* text = g_mime_object_to_string(GMIME_OBJECT(inner), nullptr);
      if (text) attachment.bytes = text;
      g_free(text);
    }
    mail->attachments.push_back(std::move(attachment));
    return;
  }
  if (!GMIME_IS_PART(object)) return;  // a multipart: its children come on their own
  GMimePart* part = GMIME_PART(object);
  GMimeContentType* type = g_mime_object_get_content_type(object);
  const bool text = type && g_mime_content_type_is_type(type, "text", "*");
  const char* fileName = g_mime_part_get_filename(part);
  // Only text without a file name and not marked as an attachment counts as body; a text part with
  // a filename, or any non-text part, becomes an attachment.
  if (text && !fileName && !g_mime_part_is_attachment(part)) {
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    // A missing charset parameter goes in as "", which MailTextToCp932 handles like ASCII or
    // UTF-8, with JIS detection.
    std::string body = ToCrLf(MailTextToCp932(PartBytes(part), charset ? charset : ""));
    // Two body parts are joined on separate lines unless the body so far already ends with CR LF.
    if (!body.empty() && !mail->body.empty() && !mail->body.ends_with("\r\n")) mail->body += "\r\n";
    mail->body += body;
    return;
  }
  mail->attachments.push_back({Utf8Text(fileName), PartBytes(part)});
}

}  // namespace

// Picks a converter by the lower-cased label: ISO-2022-JP variants through JisToSjis, the
// Shift_JIS family copied unchanged, EUC-JP through EucToSjis. For an empty, ASCII or UTF-8 label,
// valid UTF-8 without a JIS escape is converted directly and the rest goes to ConvertJCode. Any
// other name goes through g_convert to UTF-8, and to ConvertJCode when g_convert fails.
std::string MailTextToCp932(std::string_view bytes, std::string_view charset) {
  const std::string name = Lower(charset);
  if (name.starts_with("iso-2022-jp")) return JisToSjis(bytes);
  if (name == "shift_jis" || name == "shift-jis" || name == "sjis" || name == "x-sjis" || name == "cp932" ||
      name == "windows-31j" || name == "ms932") {
    return std::string(bytes);
  }
  if (name == "euc-jp" || name == "x-euc-jp") return EucToSjis(bytes);
  // An ESC $ sequence marks JIS text even under an ASCII or UTF-8 label, since 7-bit JIS bytes
  // also pass as valid UTF-8.
  const bool jis = bytes.find("\x1b$") != std::string_view::npos;
  if (name.empty() || name == "us-ascii" || name == "utf-8" || name == "utf8") {
    if (!jis && platform::IsValidUtf8(bytes)) return platform::Utf8ToCp932(bytes);
    return ConvertJCode(bytes, kJCodeSjis);
  }
  gsize written = 0;
  gchar* utf8 = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", name.c_str(), nullptr,
                          &written, nullptr);
  if (!utf8) return ConvertJCode(bytes, kJCodeSjis);
  std::string out = platform::Utf8ToCp932(std::string_view(utf8, written));
  g_free(utf8);
  return out;
}

// mail is reset first, so a false return leaves it empty; the options are freed on both return
// paths.
bool ParseReceivedMail(std::string_view raw, ReceivedMail& mail) {
  InitGMime();
  mail = ReceivedMail();
  GObjectRef<GMimeStream> stream(
      g_mime_stream_mem_new_with_buffer(reinterpret_cast<const char*>(raw.data()), raw.size()));
  GObjectRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.object));
  GMimeParserOptions* options = g_mime_parser_options_new();
  g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
  g_mime_parser_options_set_parameter_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
  // Raw 8-bit header text: UTF-8 when it is, else the Japanese codes.
  const char* fallback[] = {"UTF-8", "EUC-JP", "CP932", nullptr};
  g_mime_parser_options_set_fallback_charsets(options, fallback);
  GObjectRef<GMimeMessage> message(g_mime_parser_construct_message(parser.object, options));
  if (!message.object) {
    g_mime_parser_options_free(options);
    return false;
  }
  mail.replyTo = Addresses(g_mime_message_get_reply_to(message.object));
  mail.from = Addresses(g_mime_message_get_from(message.object));
  mail.to = Addresses(g_mime_message_get_to(message.object));
  // hasDate stays false when GMime gives no date for the message.
  if (GDateTime* date = g_mime_message_get_date(message.object)) {
    mail.hasDate = true;
    mail.date = static_cast<std::time_t>(g_date_time_to_unix(date));
  }
  mail.subject = Utf8Text(g_mime_message_get_subject(message.object));
  g_mime_message_foreach(message.object, CollectPart, &mail);
  g_mime_parser_options_free(options);
  return true;
}

// localtime_r fills a local tm rather than a shared static one; tm_year counts from 1900 and
// tm_mon from 0, hence the +1900 and +1.
std::string FormatReceivedDate(std::time_t date) {
  std::tm local{};
  localtime_r(&date, &local);
  char text[96];  // room for any int fields, so nothing is ever cut
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// The names listed come from attachmentNames, not from mail.attachments. trim drops bytes up to
// 0x20 at both ends, so control characters go too; CP932 lead and trail bytes all lie above 0x20,
// so no double-byte character is cut.
std::string BuildMailSummary(const ReceivedMail& mail, const std::vector<std::string>& attachmentNames) {
  auto trim = [](std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    return std::string(text);
  };
  std::string sender;
  for (char c : mail.from) {
    if (c != '"') sender += c;
  }
  std::string out;
  if (!mail.replyTo.empty()) out += "返信先:" + mail.replyTo + "\r\n";
  out += "送信者:" + sender + "\r\n";
  out += "受信者:" + mail.to + "\r\n";
  // Without a date the date line is still written, empty after its label.
  out += "日時:" + (mail.hasDate ? FormatReceivedDate(mail.date) : std::string()) + "\r\n";
  out += "件名:" + trim(mail.subject) + "\r\n";
  for (const std::string& name : attachmentNames) out += "添付ファイル:" + name + "\r\n";
  out += "\r\n";
  out += "本文:\r\n\r\n" + mail.body + "\r\n";
  return out;
}

}  // namespace pino
