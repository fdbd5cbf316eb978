// The mail builder: address lines, header words, the JIS body, attachment
// names made safe, and a whole message read back by Python's email package.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "net_test_util.h"
#include "platform/text.h"
#include "system/mail_message.h"
#include "textdata/jcode.h"

namespace pino {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// JoinAddressLines treats CR, LF and CRLF each as one line break and trims blanks around every
// line. A blank line in the middle keeps an empty field ("a@x,,b@x"), but a final break adds no
// trailing comma.
TEST(MailMessage, JoinsAddressLines) {
  struct Case {
    const char* text;
    const char* joined;
  } cases[] = {
      {"", ""},
      {" a@example.com \r\n\tb@example.com", "a@example.com,b@example.com"},
      {"a@x\r\n\r\nb@x\r\n", "a@x,,b@x"},
      {"a@x\nb@x\rc@x", "a@x,b@x,c@x"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinAddressLines(c.text), c.joined) << c.text;
  // EnvelopeAddresses drops empty entries and the display name, and keeps only the part inside
  // angle brackets when one is given.
  EXPECT_EQ(EnvelopeAddresses("a@x,, 山田 <b@x> ,<c@x>"), (std::vector<std::string>{"a@x", "b@x", "c@x"}));
}

TEST(MailMessage, HeaderTextTakesNoQuoteAndNoLineBreak) {
  const std::string encoded = EncodeMailHeaderText("会議の\"件\"\r\nBcc: x@y");
  // With no CR or LF left in the encoded word, the text "Bcc: x@y" cannot begin a header line of
  // its own.
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos) << encoded;
  // Read back, each ASCII double quote comes back as a full-width quote and each of CR and LF as a
  // blank, so "\r\n" turns into two spaces.
  EXPECT_EQ(JisToSjis(DecodeMimeHeader(encoded)), "会議の”件”  Bcc: x@y");
  EXPECT_EQ(EncodeMailHeaderText("plain"), "plain");
}

TEST(MailMessage, BodyIsJisEndingEachLineInAscii) {
  // The input mixes CRLF and bare LF line ends, and has an empty line and a last line with no
  // break.
  const std::string body = EncodeMailBodyText("一行目\r\nline 2 表\n\n最後");
  // ESC $ B switches into the JIS double-byte set and ESC ( B back to ASCII. Each line returns to
  // ASCII before its CRLF, and a line that is all ASCII gets no escapes.
  EXPECT_EQ(body, "\x1b$B0l9TL\\\x1b(B\r\nline 2 \x1b$BI=\x1b(B\r\n\r\n\x1b$B:G8e\x1b(B");
  for (unsigned char c : body) EXPECT_LT(c, 0x80);
  EXPECT_EQ(JisToSjis(body), "一行目\r\nline 2 表\r\n\r\n最後");
}

TEST(MailMessage, AttachmentNamesStayInTheFolder) {
  struct Case {
    const char* name;
    const char* safe;
  } cases[] = {
      {"../../evil.txt", "evil.txt"},
      {"C:\\dir\\a.txt", "a.txt"},
      {"表ソ.txt", "表ソ.txt"},  // both end in 0x5C: no separator
      {"a:b\x01\x7f.txt", "a_b__.txt"},
      {"my report 表.txt", "my report 表.txt"},
      {"  spaced  ", "spaced"},
      {"", "attachment"},
      {".", "attachment"},
      {"x/..", "attachment"},
      {"dir/", "attachment"},
  };
  // The cases expect only the last path part to be kept with both slash kinds as separators, a
  // colon and control bytes turned into "_", outer blanks trimmed, and "attachment" when nothing
  // usable is left.
  for (const auto& c : cases) EXPECT_EQ(SafeAttachmentName(c.name), c.safe) << c.name;
}

MailDraft SampleDraft() {
  MailDraft draft;
  draft.fromAddress = "taro@example.com";
  draft.fromName = "山田 太郎";
  draft.subject = "見積もり\"最新版\"のご送付";
  // The 表 and ソ here have 0x5C trail bytes, and the third line begins with a period. Both must
  // come back unchanged in the Python read.
  draft.body = "お世話になります。\r\n表とソフトの件です。\r\n.行頭のピリオド\r\n";
  // The blanks and the CRLF in this field must come out as a single comma-joined To line.
  draft.to = " a@example.com \r\nb@example.com ";
  draft.cc = "c@example.com";
  draft.date = "Sat, 12 Dec 2026 17:13:09 +0900";
  draft.messageId = "<20261212171309.1@example.com>";
  draft.mailer = "pinotaru 1.84d";
  draft.boundary = "=_pinotaru_b";
  return draft;
}

TEST(MailMessage, PlainMessageHeaders) {
  const std::string message = BuildMailMessage(SampleDraft());
  // The slice runs up to the first blank line plus two bytes, so it keeps the CRLF of the last
  // header. Every search below can then require a header to sit between two CRLFs.
  const std::string head = message.substr(0, message.find("\r\n\r\n") + 2);
  EXPECT_NE(head.find("\r\nTo: a@example.com,b@example.com\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nCc: c@example.com\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nReply-To: taro@example.com\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nX-Mailer: pinotaru 1.84d\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Type: text/plain; charset=iso-2022-jp\r\nContent-Transfer-Encoding: 7bit\r\n"),
            std::string::npos);
  EXPECT_EQ(head.find("Bcc"), std::string::npos);
  for (unsigned char c : message) EXPECT_LT(c, 0x80);
  // The body itself ends in CRLF, yet the message ends with ESC ( B CRLF, so the last line is
  // switched back to ASCII before its break.
  EXPECT_TRUE(message.ends_with("\x1b(B\r\n")) << "the body ends back in ASCII";
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026, and tm_wday 3 is
  // a Wednesday.
  tm.tm_year = 126, tm.tm_mon = 11, tm.tm_mday = 2, tm.tm_wday = 3, tm.tm_hour = 7, tm.tm_min = 5, tm.tm_sec = 9;
  // The offset is in seconds: 9*3600 prints as +0900, and -(3*3600+1800) = -12600 prints as -0330.
  // The day is not zero-padded, but the hour is.
  EXPECT_EQ(FormatMailDate(tm, 9 * 3600), "Wed, 2 Dec 2026 07:05:09 +0900");
  EXPECT_EQ(FormatMailDate(tm, -(3 * 3600 + 1800)), "Wed, 2 Dec 2026 07:05:09 -0330");
}

// The message as another mail reader sees it: Python's email package.
TEST(MailMessage, PythonReadsSubjectBodyAndAttachmentName) {
  MailDraft draft = SampleDraft();
  std::string bytes;
  // The multiplier 7 is odd, so the first 256 values of i*7 mod 256 cover every byte value once.
  // For example, i = 37 gives 259, which wraps to 0x03.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  draft.attachments.push_back({"報告書ソ表.bin", bytes});
  draft.attachments.push_back({"plain name.txt", "x"});
  TempFolder folder;
  WriteBytes(folder / "m.eml", BuildMailMessage(draft));
  const std::string script =
      "import email, email.policy, sys\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
      "out = [str(m['subject']), str(m['from']), m.get_body().get_content()]\n"
      "for a in m.iter_attachments():\n"
      "    out += [a.get_filename(), a.get_payload(decode=True).hex()]\n"
      "open(sys.argv[2], 'w', encoding='utf-8').write('|'.join(out))\n";
  WriteBytes(folder / "read.py", script);
  const std::string command =
      "/usr/bin/python3 " + (folder / "read.py") + " " + (folder / "m.eml") + " " + (folder / "out.txt");
  // The ASSERT stops the test here if python3 is missing or the script fails, since out.txt would
  // then not exist.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string hex;
  for (unsigned char c : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  // The literals are CP932, like the rest of the source. Python's get_content gives LF line ends,
  // and "78" is the hex of the second attachment's single byte "x".
  const std::string expected = "見積もり”最新版”のご送付|山田 太郎 <taro@example.com>|"
                               "お世話になります。\n表とソフトの件です。\n.行頭のピリオド\n|"
                               "報告書ソ表.bin|" + hex + "|plain name.txt|78";
  // The script writes UTF-8, so the expected CP932 text is converted before the byte comparison.
  EXPECT_EQ(ReadBytes(folder / "out.txt"), platform::Cp932ToUtf8(expected));
}

}  // namespace
}  // namespace pino
