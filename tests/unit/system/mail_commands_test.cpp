// メール送信 and メール受信 run in-process against local servers: an SMTP
// sink on aiosmtpd that stores the envelope and the data, and a small POP3
// server that serves the mails of tests/data/mail and logs its commands.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/builtin_words.h"
#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "net_test_util.h"
#include "platform/text.h"
#include "system/commands/commands.h"
#include "textdata/jcode.h"

namespace pino {
namespace {

using testing::LocalServer;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
namespace fs = std::filesystem;

// A progress form that keeps every text it shows while visible.
class RecordingForm : public ProgressState {
 public:
  // The text is kept only while the form is visible, so the lists in the progress tests hold only
  // texts shown with the dialog on.
  void SetMessage(const std::string& text) override {
    ProgressState::SetMessage(text);
    if (Visible()) shown.push_back(text);
  }
  // The count of Show calls lets the tests prove that the form never appeared.
  void Show() override {
    ProgressState::Show();
    ++shows;
  }
  std::vector<std::string> shown;
  int shows = 0;
};

class RecordingHost : public IDialogHost {
 public:
  // Every dialog gets a default-built answer; only the progress form is recorded.
  DialogAnswer Show(const DialogRequest&) override { return {}; }
  IProgressForm& Progress() override { return form; }
  RecordingForm form;
};

class MailCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mail handlers are registered once per test process, however many tests run SetUp.
    static bool registered = false;
    if (!registered) {
      AddHandlerRegistration(RegisterMailCommands);
      registered = true;
    }
    frm.platform = &values;
    frm.dialogs = &host;
    frm.RegisterBuiltinWords();
    frm.base.fileName = "t.pnt";
    frm.base.errorMode = 0;  // errors are ignored: the run goes on
    // With the trailing "/", relative folder names in scripts resolve inside the temporary folder,
    // as the APOP test checks.
    frm.base.baseFolder = base.Path() + "/";
  }
  // Each call clears the error log, runs the statements from the start and returns the value of
  // Sore. Settings made in earlier calls stay in frm.
  std::string Run(const std::string& statements) {
    ErrorLog().Clear();
    std::string source = statements + "\r\n";
    PreprocessSource(frm.base, source);
    frm.base.pc = ProgPos(MakeProgText(source), 0);
    frm.RunProgram();
    return frm.Sore().GetValue();
  }
  std::string Error() { return ErrorLog().Text(); }
  static std::string Lit(const std::string& text) { return "「" + text + "」"; }
  void ExpectError(const std::string& statements, const std::string& message) {
    Run(statements);
    // A substring match, so a message prefix such as "接続に失敗" matches a longer text.
    EXPECT_NE(Error().find(message), std::string::npos) << statements << ": " << Error();
  }

  FixedPlatformValues values;
  RecordingHost host;
  TfrmPino frm;
  TempFolder base;
};

// A port on which nobody listens.
int ClosedPort() {
  // Binding to port 0 lets the system pick a free loopback port. The socket never listens and is
  // closed after its port is read, so a connect there is refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// ---- sending -------------------------------------------------------------------

class SendMail : public MailCommands {
 protected:
  void SetUp() override {
    MailCommands::SetUp();
    // The sink needs python3 with aiosmtpd, as the message says.
    ASSERT_TRUE(sink.Running()) << "needs /usr/bin/python3 with python3-aiosmtpd";
    Run("進行度表示ダイアログ=0;メールホスト=「127.0.0.1:" + std::to_string(sink.Port()) + "」");
    Run("メール送信元=「taro@example.com」;メール送信者名=「山田 太郎」;メールタイトル=「件名です」");
    // The recipients have a leading space and a newline between them; the To header below shows
    // both trimmed and joined with a comma.
    Run("メール送信先=「 a@example.com {改行}b@example.com」;メールCC=「c@example.com」");
    Run("メールBCC=「hidden@example.com」;メール本文=「本文です。{改行}二行目」");
  }
  TempFolder out;
  // The sink writes each mail as numbered .env and .eml files in out.
  LocalServer sink{"smtp_sink.py", {out.Path()}};
};

TEST_F(SendMail, EnvelopeHasEveryRecipientAndTheDataNoBcc) {
  Run("メール送信。");
  ASSERT_EQ(Error(), "");
  // BCC addresses reach the envelope as RCPT but never the data.
  EXPECT_EQ(ReadBytes(out / "1.env"),
            "FROM taro@example.com\nRCPT a@example.com\nRCPT b@example.com\nRCPT c@example.com\n"
            "RCPT hidden@example.com\n");
  const std::string data = ReadBytes(out / "1.eml");
  EXPECT_EQ(data.find("hidden"), std::string::npos) << data;
  EXPECT_NE(data.find("\r\nTo: a@example.com,b@example.com\r\n"), std::string::npos) << data;
  const size_t subject = data.find("\r\nSubject: ");
  ASSERT_NE(subject, std::string::npos);
  // 11 is the length of "\r\nSubject: "; searching from subject + 2 skips the CRLF in front of
  // Subject and finds the one that ends its line.
  const std::string line = data.substr(subject + 11, data.find("\r\n", subject + 2) - subject - 11);
  EXPECT_EQ(JisToSjis(DecodeMimeHeader(line)), "件名です");
  // The body starts after the first blank line; it arrives in JIS and gains a final CRLF.
  const std::string body = data.substr(data.find("\r\n\r\n") + 4);
  EXPECT_EQ(JisToSjis(body), "本文です。\r\n二行目\r\n");
}

TEST_F(SendMail, AttachmentsTravelAndAMissingOneFails) {
  // The script names the file in CP932; on disk it is stored under the UTF-8 name.
  WriteBytes(base / platform::Cp932ToUtf8("添付.txt"), "attached");
  Run("メール添付ファイル=「添付.txt」;メール送信。");
  ASSERT_EQ(Error(), "");
  const std::string data = ReadBytes(out / "1.eml");
  EXPECT_NE(data.find("multipart/mixed"), std::string::npos);
  EXPECT_NE(data.find(Base64Encode("attached")), std::string::npos) << data;
  ExpectError("メール添付ファイル=「nowhere.txt」;メール送信。", "メールの送信エラー。メールのデコードに失敗");
  // The failed attachment stops the send before any data reaches the sink.
  EXPECT_FALSE(fs::exists(out / "2.eml"));
}

TEST_F(SendMail, FailuresInTheirOrder) {
  // Each case sets one variable and puts it back afterwards.
  const std::string restore = ";メール送信元=「taro@example.com」;メール本文=「x」;メール送信先=「a@b」;メールホスト=「127.0.0.1:" +
                              std::to_string(sink.Port()) + "」";
  ExpectError("メール送信元=「a@b{改行}Bcc: x@y」;メール送信。" + restore, "メールの送信エラー。メールアドレスに改行が含まれています。");
  // The body is empty too, yet the recipients message comes, so recipients are checked before the
  // body; the host case works the same way.
  ExpectError("メール本文=「」;メール送信先=「」;メール送信。" + restore, "メールの送信エラー。送信先が未設定です。");
  ExpectError("メール本文=「」;メールホスト=「」;メール送信。" + restore, "メールの送信エラー。ホスト名が未設定です。");
  ExpectError("メール本文=「」;メール送信。" + restore, "メールの送信エラー。本文が未設定です。");
  ExpectError("メールホスト=「127.0.0.1:" + std::to_string(ClosedPort()) + "」;メール送信。" + restore,
              "メールの送信エラー。接続に失敗");
  // No case here reaches the sink.
  EXPECT_FALSE(fs::exists(out / "1.eml"));
}

TEST_F(SendMail, ProgressTextsOnlyWithTheDialog) {
  Run("メール送信。");
  EXPECT_EQ(host.form.shows, 0);
  // The first send ran with the dialog off and showed nothing. With it on, the three texts appear,
  // and afterwards the form is hidden with its stop button off.
  Run("進行度表示ダイアログ=1;メール送信。");
  ASSERT_EQ(Error(), "");
  EXPECT_EQ(host.form.shown, (std::vector<std::string>{"サーバーに接続中", "メール送信", "完了"}));
  EXPECT_FALSE(host.form.Visible());
  EXPECT_FALSE(host.form.StopEnabled());
}

class SendMailWithLogin : public SendMail {
 protected:
  TempFolder authOut;
  // This sink demands a login with these credentials.
  LocalServer authSink{"smtp_sink.py", {authOut.Path(), "user", "pass word"}};
};

TEST_F(SendMailWithLogin, AuthLoginCarriesUserAndPassword) {
  ASSERT_TRUE(authSink.Running());
  Run("メールホスト=「127.0.0.1:" + std::to_string(authSink.Port()) + "」;メールID=「user」;メールパスワード=「pass word」");
  // Without the setting there is no authentication, which this server refuses.
  ExpectError("メール送信。", "メールの送信エラー。送信に失敗。");
  Run("メール認証方式=「login」;メール送信。");
  EXPECT_EQ(Error(), "");
  // The sink logs the mechanism and the decoded credentials.
  EXPECT_EQ(ReadBytes(authOut / "auth.log"), "LOGIN user pass word\n");
  EXPECT_TRUE(fs::exists(authOut / "1.eml"));
}

// ---- receiving -------------------------------------------------------------------

class ReceiveMail : public MailCommands {
 protected:
  void SetUp() override {
    MailCommands::SetUp();
    // A fixed time zone makes the 日時 lines in the summaries come out the same on every machine;
    // TearDown undoes it.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    for (const auto& entry : fs::directory_iterator(std::string(PINO_TEST_DATA) + "/mail")) {
      // The server works on copies, so deleting mails never touches tests/data.
      fs::copy_file(entry.path(), box / entry.path().filename().string());
    }
    ASSERT_TRUE(server.Running()) << "needs /usr/bin/python3";
    Run("進行度表示ダイアログ=0;メールホスト=「127.0.0.1:" + std::to_string(server.Port()) +
        "」;メールID=「user」;メールパスワード=「secret」");
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  static std::string Fixture(const std::string& name) { return ReadBytes(std::string(PINO_TEST_DATA) + "/mail/" + name); }
  std::string Log() { return ReadBytes(logs / "pop3.log"); }

  TempFolder box, logs, target;
  LocalServer server{"pop3_server.py", {box.Path(), "user", "secret", logs / "pop3.log"}};
};

TEST_F(ReceiveMail, SummariesRawMailsAndAttachments) {
  // With 削除=0 the mails stay on the server. Each mail gives a numbered .txt summary and a .eml
  // with its raw bytes.
  Run("メールサーバーから削除=0;" + Lit(target.Path()) + "へメール受信。");
  ASSERT_EQ(Error(), "");
  EXPECT_EQ(ReadBytes(target / "1.txt"),
            "返信先:reply@example.com\r\n送信者:taro@example.com\r\n受信者:hanako@example.jp, jiro@example.jp\r\n"
            "日時:2026/12/11 09:30:15\r\n件名:会議の件 (2)\r\n\r\n本文:\r\n\r\n"
            "明日の会議は十時からです。\r\n.ピリオドで始まる行\r\n表示とソフト\r\n\r\n");
  EXPECT_EQ(ReadBytes(target / "2.txt"),
            "送信者:sender@example.com\r\n受信者:you@example.jp\r\n日時:2026/12/12 10:02:03\r\n件名:添付あり\r\n"
            "添付ファイル:資料ソ表.txt\r\n\r\n本文:\r\n\r\n資料を送ります。\r\n\r\n");
  EXPECT_EQ(ReadBytes(target / "3.txt"),
            "送信者:sender@example.com\r\n受信者:you@example.jp\r\n日時:2026/12/12 10:02:03\r\n件名:evil\r\n"
            "添付ファイル:evil.txt\r\n\r\n本文:\r\n\r\nlook\r\n\r\n");
  EXPECT_NE(ReadBytes(target / "4.txt").find("\r\n添付ファイル:my report 表.txt\r\n"), std::string::npos);
  const char* fixtures[] = {"1_iso2022.eml", "2_multipart.eml", "3_evil.eml", "4_blanks.eml"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(ReadBytes(target / (std::to_string(i + 1) + ".eml")) == Fixture(fixtures[i])) << fixtures[i];
  }
  std::string all;
  // An attachment holding all 256 byte values must come back intact.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_TRUE(ReadBytes(target / platform::Cp932ToUtf8("資料ソ表.txt")) == all);
  EXPECT_EQ(ReadBytes(target / "evil.txt"), "evil bytes\r\n");
  EXPECT_EQ(ReadBytes(target / platform::Cp932ToUtf8("my report 表.txt")), "report");
  // The attachment lands in target and not in its parent folder.
  EXPECT_FALSE(fs::exists(fs::path(target.Path()).parent_path() / "evil.txt"));
  EXPECT_EQ(Log().find("DELE"), std::string::npos);
  EXPECT_NE(Log().find("USER user\nPASS secret\n"), std::string::npos) << Log();

  // The mails are still there: a second receive numbers on and keeps the
  // attachments it finds by putting "_" in front.
  Run("メールサーバーから削除=0;" + Lit(target.Path()) + "へメール受信。");
  ASSERT_EQ(Error(), "");
  // Numbering goes on after the existing files: mails 5 to 8.
  EXPECT_TRUE(ReadBytes(target / "5.eml") == Fixture("1_iso2022.eml"));
  EXPECT_TRUE(fs::exists(target / "8.txt"));
  EXPECT_EQ(ReadBytes(target / "_evil.txt"), "evil bytes\r\n");
  EXPECT_TRUE(fs::exists(target / platform::Cp932ToUtf8("_my report 表.txt")));
  // The summary names the attachment as the mail gives it, not the prefixed file name.
  EXPECT_NE(ReadBytes(target / "7.txt").find("添付ファイル:evil.txt\r\n"), std::string::npos);
}

TEST_F(ReceiveMail, DeletesEachMailBeforeQuit) {
  // A server that offers APOP in its greeting.
  LocalServer apop{"pop3_server.py", {box.Path(), "user", "secret", logs / "pop3.log", "apop"}};
  ASSERT_TRUE(apop.Running());
  Run("メールホスト=「127.0.0.1:" + std::to_string(apop.Port()) + "」;メール認証方式=「apop」;「受信箱」へメール受信。");
  ASSERT_EQ(Error(), "");
  const std::string log = Log();
  EXPECT_NE(log.find("APOP user "), std::string::npos) << log;
  // APOP is used, so no PASS is sent.
  EXPECT_EQ(log.find("PASS"), std::string::npos) << log;
  size_t at = 0;
  // Each search starts where the last match was found, which proves the order: every RETR is
  // followed by its DELE before the next mail, and QUIT comes last.
  for (const char* step : {"RETR 1", "DELE 1", "RETR 2", "DELE 2", "RETR 3", "DELE 3", "RETR 4", "DELE 4", "QUIT"}) {
    at = log.find(step, at);
    EXPECT_NE(at, std::string::npos) << step << " in " << log;
  }
  EXPECT_TRUE(fs::is_empty(box.Path()));
  // The relative folder was made in the script's folder.
  EXPECT_TRUE(fs::exists(base / platform::Cp932ToUtf8("受信箱/4.eml")));
}

TEST_F(ReceiveMail, FailuresAndProgress) {
  const std::string restore = ";メールID=「user」;メールパスワード=「secret」;メールホスト=「127.0.0.1:" +
                              std::to_string(server.Port()) + "」";
  // Clearing both ID and password gives the ID message, so the ID is checked before the password;
  // the next case shows the host is checked before it as well.
  ExpectError("メールパスワード=「」;メールID=「」;「in」へメール受信。" + restore, "メールの受信エラー。ユーザーＩＤが未設定です。");
  ExpectError("メールパスワード=「」;メールホスト=「」;「in」へメール受信。" + restore, "メールの受信エラー。ホスト名が未設定です。");
  ExpectError("メールパスワード=「」;「in」へメール受信。" + restore, "メールの受信エラー。パスワードが未設定です。");
  WriteBytes(base / "file", "x");
  // The file named "file" blocks the folder. The host is cleared too, yet the folder message
  // comes, so the folder is made before the host is checked.
  ExpectError("メールホスト=「」;「file/sub」へメール受信。" + restore, "メールの受信エラー。メール受信用フォルダが作成できません。");
  // A wrong password gives only the general prefix; no mail is retrieved and no progress form is
  // shown.
  ExpectError("メールパスワード=「wrong」;「in」へメール受信。" + restore, "メールの受信エラー。");
  EXPECT_EQ(Log().find("RETR"), std::string::npos);
  EXPECT_EQ(host.form.shows, 0);

  // A write that fails (a name longer than the file system takes) stops the
  // receive, and that mail stays on the server.
  WriteBytes(box / "0_long.eml", "Subject: long\r\nContent-Type: application/octet-stream; name=\"" +
                                     std::string(300, 'n') + "\"\r\n\r\nxyz\r\n");
  ExpectError("「in」へメール受信。", "メールの受信エラー。メールの受信に失敗しました。");
  EXPECT_EQ(Log().find("DELE"), std::string::npos);
  // The failed run leaves no file in the folder.
  EXPECT_TRUE(fs::is_empty(base / "in"));
  fs::remove(box / "0_long.eml");

  Run("進行度表示ダイアログ=1;メールサーバーから削除=0;「in2」へメール受信。");
  ASSERT_EQ(Error(), "");
  // The texts run from connecting, to the mail count, to one line per mail; the form is hidden
  // again at the end.
  EXPECT_EQ(host.form.shown, (std::vector<std::string>{"メールの受信：ホストに接続中", "メールの受信：4 通のメール",
                                                       "1/4番目のメールを受信中", "2/4番目のメールを受信中",
                                                       "3/4番目のメールを受信中", "4/4番目のメールを受信中"}));
  EXPECT_FALSE(host.form.Visible());
}

}  // namespace
}  // namespace pino
