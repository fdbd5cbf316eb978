// The FTP and HTTP commands run in-process against local servers (pyftpdlib
// and http.server on free 127.0.0.1 ports), plus the pure routines of the
// listings and the form body.
#include <gtest/gtest.h>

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
#include "system/ftp_client.h"
#include "system/http_client.h"

namespace pino {
namespace {

using testing::BinaryBytes;
using testing::LocalServer;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
namespace fs = std::filesystem;

// ---- pure routines ---------------------------------------------------------

TEST(FtpListing, FolderNamesOfListLines) {
  struct Case {
    const char* line;
    bool folder;
    const char* name;
  } cases[] = {
      {"drwxr-xr-x   2 user group 4096 Dec 12 15:00 my docs", true, "my docs"},
      {"drwxr-xr-x 2 user group 4096 Jan  1  2020  two  blanks\r", true, "two  blanks"},
      {"-rw-r--r--   1 user group   12 Dec 12 15:00 a.txt", false, ""},
      {"lrwxrwxrwx   1 user group    4 Dec 12 15:00 l -> x", false, ""},
      {"total 12", false, ""},
      {"TOTAL 12", false, ""},
      {"dir other format  folder", true, "folder"},
      {"", false, ""},
      {"drwxr-xr-x 2 表ソ", true, "表ソ"},
  };
  // The name is checked only when the line counts as a folder. The cases expect the name after the
  // date to keep inner double blanks and lose a trailing CR, "total" lines in any case to be
  // rejected, and odd short "d" lines to yield their last blank-separated word.
  for (const auto& c : cases) {
    std::string name;
    EXPECT_EQ(FolderNameOfListLine(c.line, name), c.folder) << c.line;
    if (c.folder) {
      EXPECT_EQ(name, c.name) << c.line;
    }
  }
  // Trailing blanks and CR are skipped before the last word is taken. A line of blanks gives an
  // empty word.
  EXPECT_EQ(LastBlankToken("-rw 1 a  b.txt \r"), "b.txt");
  EXPECT_EQ(LastBlankToken("   "), "");
}

TEST(FtpListing, ResolvesNamesAgainstTheFolder) {
  struct Case {
    const char* folder;
    const char* name;
    const char* path;
  } cases[] = {
      {"/", "a", "/a"},         {"/x/y", "a/b", "/x/y/a/b"}, {"/x/y", "/a", "/a"},
      {"/x/y", "..", "/x"},     {"/", "../..", "/"},          {"/x", "./a//b/", "/x/a/b"},
      {"/x", "a\\b", "/x/a/b"}, {"/x", "表\\ソ", "/x/表/ソ"},  {"/x", "", "/x"},
  };
  // The cases expect a relative name to be joined to the folder, an absolute name to replace it,
  // ".." to pop but never above "/", and "." or empty parts to vanish. A backslash separates, but
  // the 0x5C trail byte inside 表 does not.
  for (const auto& c : cases) EXPECT_EQ(ResolveFtpPath(c.folder, c.name), c.path) << c.folder << " " << c.name;
}

TEST(HttpForm, EncodesLinesFromTheirBytes) {
  struct Case {
    const char* text;
    const char* body;
  } cases[] = {
      {"name=山田\r\nq=a b&c", "name=%8E%52%93%63&q=a+b%26c"},
      {"a=1\r\n", "a=1"},
      {"a=x=y\nflag\rb=~-._", "a=x%3Dy&flag&b=~-._"},
      {"表=ソ", "%95%5C=%83%5C"},
      {"", ""},
  };
  // Each line becomes one field joined by "&". Double-byte characters are percent-encoded as both
  // CP932 bytes, even when the trail byte is ASCII (%52, %5C). A blank becomes "+", and "=" or "&"
  // inside a value is escaped.
  for (const auto& c : cases) EXPECT_EQ(FormUrlEncodeLines(c.text), c.body) << c.text;
}

// ---- commands ----------------------------------------------------------------

// A progress form that presses its stop button at its first update.
class StoppingForm : public ProgressState {
 public:
  // SetMax and SetPosition both press, so whichever update comes first stops the work. Press acts
  // only once, since pressed is set before Stop.
  void SetMax(int max) override {
    ProgressState::SetMax(max);
    Press();
  }
  void SetPosition(int position) override {
    ProgressState::SetPosition(position);
    Press();
  }
  bool pressed = false;

 private:
  void Press() {
    if (pressed) return;
    pressed = true;
    Stop();
  }
};

// Every dialog gets a default answer. Progress hands out whatever form points to, so a test can
// swap in a StoppingForm, while plain keeps the last message for ProgressTexts.
class TestHost : public IDialogHost {
 public:
  DialogAnswer Show(const DialogRequest&) override { return {}; }
  IProgressForm& Progress() override { return *form; }
  ProgressState plain;
  IProgressForm* form = &plain;
};

class NetCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static flag keeps the registrations from being added again when later tests run SetUp in
    // the same process.
    static bool registered = false;
    if (!registered) {
      AddHandlerRegistration(RegisterFtpCommands);
      AddHandlerRegistration(RegisterHttpCommands);
      registered = true;
    }
    frm.platform = &values;
    frm.dialogs = &host;
    frm.RegisterBuiltinWords();
    frm.base.fileName = "t.pnt";
    frm.base.errorMode = 0;  // errors are ignored: the run goes on
  }

  // Runs statements (CP932); それ afterwards.
  std::string Run(const std::string& statements) {
    // The log is cleared first, so Error() shows only what this call's statements logged.
    ErrorLog().Clear();
    // The appended CRLF ends the last statement's line before preprocessing.
    std::string source = statements + "\r\n";
    PreprocessSource(frm.base, source);
    // The program counter is set to the start of the freshly built text before each run.
    frm.base.pc = ProgPos(MakeProgText(source), 0);
    frm.RunProgram();
    return frm.Sore().GetValue();
  }
  // What the statements logged as errors.
  std::string Error() { return ErrorLog().Text(); }
  // 「」 marks a string literal in the language, so paths and URLs go in as literal arguments.
  static std::string Lit(const std::string& text) { return "「" + text + "」"; }

  FixedPlatformValues values;
  TestHost host;
  TfrmPino frm;
};

// ---- HTTP --------------------------------------------------------------------

class HttpCommands : public NetCommands {
 protected:
  void SetUp() override {
    NetCommands::SetUp();
    // An ASSERT in SetUp ends the test before its body runs if the server did not start.
    ASSERT_TRUE(server.Running()) << "needs /usr/bin/python3";
    url = "http://127.0.0.1:" + std::to_string(server.Port());
  }
  std::vector<std::string> LocalFiles() {
    std::vector<std::string> names;
    // Used to show that a failed or stopped download leaves neither the target nor any other file
    // behind.
    for (const auto& entry : fs::directory_iterator(local.Path())) names.push_back(entry.path().filename().string());
    return names;
  }
  TempFolder www, local;
  LocalServer server{"http_server.py", {www.Path()}};
  std::string url;
};

TEST_F(HttpCommands, DownloadsByteExactAlsoThroughARedirect) {
  const std::string bytes = BinaryBytes(1 << 20);
  WriteBytes(www / "big.bin", bytes);
  Run(Lit(url + "/files/big.bin") + "を" + Lit(local / "a.bin") + "へHTTPダウンロード。");
  Run(Lit(url + "/redirect/big.bin") + "を" + Lit(local / "b.bin") + "へHTTPダウンロード。");
  EXPECT_EQ(Error(), "");
  // The == inside EXPECT_TRUE keeps a mismatch from printing a megabyte of bytes.
  EXPECT_TRUE(ReadBytes(local / "a.bin") == bytes);
  EXPECT_TRUE(ReadBytes(local / "b.bin") == bytes);
  // Exactly two names means both downloads, including the redirected one, left no side file.
  EXPECT_EQ(LocalFiles().size(), 2u);
}

TEST_F(HttpCommands, NotFoundFailsAndLeavesNoFile) {
  Run(Lit(url + "/missing") + "を" + Lit(local / "m.bin") + "へHTTPダウンロード。");
  EXPECT_NE(Error().find("\"" + url + "/missing\"からのダウンロードに失敗"), std::string::npos) << Error();
  EXPECT_TRUE(LocalFiles().empty());
}

TEST_F(HttpCommands, PostsTheLinesAsAForm) {
  // {改行} inside the literal puts a line break between the two fields. The echo answer is the
  // request's Content-Type line, then the body encoded as in HttpForm.
  const std::string answer = Run(Lit("name=山田{改行}q=a b&c") + "を" + Lit(url + "/echo") + "へHTTPポスト。");
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(answer, "Content-Type: application/x-www-form-urlencoded\nname=%8E%52%93%63&q=a+b%26c");
  Run(Lit("a=1") + "を" + Lit(url + "/nothing") + "へHTTPポスト。");
  EXPECT_NE(Error().find("404"), std::string::npos) << Error();
}

// The stop comes at the first progress update of the slow download. It must fail with the URL
// named, write no file, and leave the form hidden.
TEST_F(HttpCommands, StopEndsASlowDownloadWithoutAFile) {
  StoppingForm stopping;
  host.form = &stopping;
  Run(Lit(url + "/slow") + "を" + Lit(local / "slow.bin") + "へHTTPダウンロード。");
  EXPECT_TRUE(stopping.pressed);
  EXPECT_NE(Error().find("\"" + url + "/slow\"からのダウンロードに失敗"), std::string::npos) << Error();
  EXPECT_TRUE(LocalFiles().empty());
  EXPECT_FALSE(stopping.Visible());
}

// ---- FTP ---------------------------------------------------------------------

class FtpCommands : public NetCommands {
 protected:
  void SetUp() override {
    NetCommands::SetUp();
    ASSERT_TRUE(server.Running()) << "needs /usr/bin/python3 with python3-pyftpdlib";
    // The user ID has blanks around it, yet Connect later asserts no error against the server's
    // "user". The blanks are therefore not sent.
    Run("FTPホスト=「127.0.0.1:" + std::to_string(server.Port()) + "」;FTPユーザーID=「 user 」;FTPパスワード=「secret」");
  }
  void Connect(bool passive = false) {
    // An empty 接続方式 is the non-passive case, and 「pasv」 picks passive mode.
    Run(std::string("FTP接続方式=") + (passive ? "「pasv」" : "「」") + ";FTP接続。");
    ASSERT_EQ(Error(), "");
  }
  TempFolder root, local, logs;
  // The server logs every command line it gets.
  LocalServer server{"ftp_server.py", {root.Path(), "user", "secret", logs / "ftp.log"}};
};

TEST_F(FtpCommands, WrongPasswordFailsAtConnect) {
  Run("FTPパスワード=「wrong」;FTP接続。");
  const std::string prefix = "FTPのエラー。接続に失敗。";
  const size_t at = Error().find(prefix);
  ASSERT_NE(at, std::string::npos) << Error();
  // Some reason text must follow the fixed prefix.
  EXPECT_GT(Error().size(), at + prefix.size()) << "the reason follows";
}

TEST_F(FtpCommands, CommandsBeforeConnectFail) {
  const char* statements[] = {
      "「a」を「b」へFTPアップロード。", "「a」を「b」へFTPダウンロード。", "「a」から「b」へFTPファイル名変更。",
      "「a」へFTP作業フォルダ。",        "FTP親フォルダ移動。",             "「a」のFTPフォルダ作成。",
      "「a」のFTPファイル削除。",        "「a」のFTPフォルダ削除。",        "「a」を755にFTPファイル属性変更。",
      "「a」のFTPファイル情報。",        "「」のFTPファイル列挙。",         "「」のFTPフォルダ列挙。",
      "「a」を「b」へFTPフォルダアップロード。",
  };
  // Each of these commands must fail with the not-connected message when no session exists.
  for (const char* statement : statements) {
    Run(statement);
    EXPECT_NE(Error().find("FTPで接続が確立されていません。"), std::string::npos) << statement << ": " << Error();
  }
  // Setting the transfer mode and disconnecting are accepted without a session.
  Run("「バイナリ」のFTP転送モード。FTP切断。");
  EXPECT_EQ(Error(), "");
}

TEST_F(FtpCommands, MainPathsShowOnTheServer) {
  Connect();
  WriteBytes(local / "a.txt", "hello");
  Run(Lit(local / "a.txt") + "を「a.txt」へFTPアップロード。");
  Run("「docs」のFTPフォルダ作成。「gone」のFTPフォルダ作成。「gone」のFTPフォルダ削除。");
  Run("「docs」へFTP作業フォルダ。「../a.txt」を「b.txt」へFTPアップロード。");
  Run("「b.txt」から「c.txt」へFTPファイル名変更。" + Lit(local / "a.txt") + "を「d.txt」へFTPアップロード。");
  Run("「c.txt」のFTPファイル削除。FTP親フォルダ移動。");
  Run(Lit(local / "a.txt") + "を「top.txt」へFTPアップロード。");
  EXPECT_EQ(Error(), "");
  EXPECT_EQ(ReadBytes(root / "a.txt"), "hello");
  EXPECT_FALSE(fs::exists(root / "docs/b.txt"));
  EXPECT_FALSE(fs::exists(root / "docs/c.txt"));
  EXPECT_FALSE(fs::exists(root / "gone"));
  EXPECT_EQ(ReadBytes(root / "docs/d.txt"), "hello");
  EXPECT_EQ(ReadBytes(root / "top.txt"), "hello");
  // Names go to the server as UTF-8 and come back as Shift_JIS.
  Run(Lit(local / "a.txt") + "を「/表ソ.txt」へFTPアップロード。");
  // The name arrives on the server as UTF-8 bytes.
  EXPECT_EQ(ReadBytes(root / platform::Cp932ToUtf8("表ソ.txt")), "hello");
  // The listing comes back in Shift_JIS, and the pattern 表* matches against it.
  EXPECT_EQ(Run("「表*」のFTPファイル列挙。"), "表ソ.txt");
  Run("「/docs/d.txt」を" + Lit(local / "d.txt") + "へFTPダウンロード。FTP切断。");
  EXPECT_EQ(Error(), "");
  // Disconnecting sends QUIT, which the server log records.
  EXPECT_NE(ReadBytes(logs / "ftp.log").find("QUIT"), std::string::npos);
  EXPECT_EQ(ReadBytes(local / "d.txt"), "hello");
  // After FTP切断 the session is gone.
  Run("「」のFTPファイル列挙。");
  EXPECT_NE(Error().find("FTPで接続が確立されていません。"), std::string::npos);
}

TEST_F(FtpCommands, FailuresNameTheirArgument) {
  Connect();
  WriteBytes(local / "have.txt", "mine");
  WriteBytes(root / "x.txt", "theirs");
  struct Case {
    std::string statement;
    std::string message;
  } cases[] = {
      {"「x.txt」を" + Lit(local / "have.txt") + "へFTPダウンロード。", "\"" + (local / "have.txt") + "\"へのFTPダウンロードに失敗"},
      {"「nope.txt」を" + Lit(local / "n.txt") + "へFTPダウンロード。", "\"" + (local / "n.txt") + "\"へのFTPダウンロードに失敗"},
      {Lit(local.Path()) + "を「dir.txt」へFTPアップロード。", "\"dir.txt\"へのFTPアップロードに失敗"},
      {"「nope」へFTP作業フォルダ。", "\"nope\"へのFTPフォルダ変更に失敗"},
      {"「x.txt」のFTPフォルダ作成。", "\"x.txt\"へのFTPフォルダ作成に失敗。"},
      {"「nope」のFTPファイル削除。", "\"nope\"のFTPファイル削除に失敗"},
      {"「nope」のFTPフォルダ削除。", "\"nope\"へのFTPフォルダ削除に失敗"},
      {"「nope」から「b」へFTPファイル名変更。", "\"b\"へのFTPファイル名変更に失敗"},
      {"「nope」を755にFTPファイル属性変更。", "\"nope\" のFTPファイル属性変更に失敗"},
  };
  // Each message is matched as written, since the wording and particles differ from command to
  // command. The first case fails because the local target already exists, and the third because a
  // folder is given where a file is expected.
  for (const auto& c : cases) {
    Run(c.statement);
    EXPECT_NE(Error().find(c.message), std::string::npos) << c.statement << ": " << Error();
  }
  // The download refused to overwrite and left nothing behind.
  EXPECT_EQ(ReadBytes(local / "have.txt"), "mine");
  EXPECT_FALSE(fs::exists(local / "n.txt"));
  // Only have.txt is in the local folder, so no failed case left a partial file.
  EXPECT_EQ(std::distance(fs::directory_iterator(local.Path()), fs::directory_iterator()), 1);
}

TEST_F(FtpCommands, BinaryRoundTripAndTransferMode) {
  const std::string bytes = BinaryBytes(300000);
  WriteBytes(local / "bin.dat", bytes);
  // Each round connects with its own mode and round-trips the same 300000 bytes.
  for (bool passive : {false, true}) {
    Connect(passive);
    const std::string name = passive ? "p.dat" : "a.dat";
    Run(Lit(local / "bin.dat") + "を" + Lit(name) + "へFTPアップロード。");
    Run(Lit(name) + "を" + Lit(local / ("back_" + name)) + "へFTPダウンロード。");
    EXPECT_EQ(Error(), "");
    EXPECT_TRUE(ReadBytes(root / name) == bytes) << name;
    EXPECT_TRUE(ReadBytes(local / ("back_" + name)) == bytes) << name;
  }
  // The mode goes to the server with each transfer.
  std::error_code ec;
  // Deleting the log makes the next search see only the commands of the run that follows.
  fs::remove(logs / "ftp.log", ec);
  Run("「アスキー」のFTP転送モード。「a.dat」を" + Lit(local / "ascii.dat") + "へFTPダウンロード。");
  EXPECT_NE(ReadBytes(logs / "ftp.log").find("TYPE A"), std::string::npos);
  fs::remove(logs / "ftp.log", ec);
  // The mode 「バイナリで」 is also taken as binary and sends TYPE I, and the download then matches byte
  // for byte.
  Run("「バイナリで」のFTP転送モード。「a.dat」を" + Lit(local / "binary.dat") + "へFTPダウンロード。");
  EXPECT_EQ(Error(), "");
  EXPECT_NE(ReadBytes(logs / "ftp.log").find("TYPE I"), std::string::npos);
  EXPECT_TRUE(ReadBytes(local / "binary.dat") == bytes);
}

TEST_F(FtpCommands, StopEndsADownloadAndTheSessionGoesOn) {
  StoppingForm stopping;
  host.form = &stopping;
  Connect();
  // The file is 8 MiB, so the stop at the first update lands well before the end.
  WriteBytes(root / "big.dat", BinaryBytes(8 << 20));
  Run("「big.dat」を" + Lit(local / "big.dat") + "へFTPダウンロード。");
  EXPECT_TRUE(stopping.pressed);
  EXPECT_NE(Error().find("\"" + (local / "big.dat") + "\"へのFTPダウンロードに失敗"), std::string::npos) << Error();
  EXPECT_EQ(std::distance(fs::directory_iterator(local.Path()), fs::directory_iterator()), 0);
  // The same session still answers a listing after the stopped download.
  EXPECT_EQ(Run("「b*」のFTPファイル列挙。"), "big.dat");
  EXPECT_EQ(Error(), "");
}

// Events handled during a transfer may run FTP commands: the session refuses
// them, and a close waits for the transfer to return.
TEST_F(FtpCommands, SessionInUseDuringATransfer) {
  // On its first position update, the form tries a second command on the busy session and then
  // closes it. The test expects the List to be refused, the download to finish whole, and the
  // session to be disconnected only afterwards.
  struct NestingForm : ProgressState {
    void SetPosition(int position) override {
      ProgressState::SetPosition(position);
      if (tried) return;
      tried = true;
      std::string text;
      nestedOk = session->List("NLST", text, {}, nestedReason);
      session->Close();
    }
    TFtpSession* session = nullptr;
    bool tried = false;
    bool nestedOk = true;
    std::string nestedReason;
  };
  TFtpSession session;
  TFtpSession::Settings settings{"127.0.0.1:" + std::to_string(server.Port()), "user", "secret", true};
  std::string reason;
  ASSERT_TRUE(session.Connect(settings, {}, reason)) << reason;
  const std::string bytes = BinaryBytes(4 << 20);
  WriteBytes(root / "big.dat", bytes);
  NestingForm form;
  form.session = &session;
  EXPECT_TRUE(session.Download("big.dat", local / "big.dat", TransferWatch{&form, nullptr, nullptr}, reason)) << reason;
  EXPECT_TRUE(form.tried);
  EXPECT_FALSE(form.nestedOk);
  EXPECT_FALSE(session.Connected());
  EXPECT_TRUE(ReadBytes(local / "big.dat") == bytes);
}

TEST_F(FtpCommands, ListingsAndAttributes) {
  Connect();
  // The listings below are expected in ascending byte order, with files and folders mixed. The
  // folder listing leaves the files out.
  for (const char* folder : {"my docs", "abc", "a2", "bcd"}) fs::create_directories(root / folder);
  WriteBytes(root / "f1.txt", "1");
  WriteBytes(root / "f2.dat", "2");
  EXPECT_EQ(Run("「」のFTPファイル列挙。"), "a2\r\nabc\r\nbcd\r\nf1.txt\r\nf2.dat\r\nmy docs");
  EXPECT_EQ(Run("「*.txt」のFTPファイル列挙。"), "f1.txt");
  EXPECT_EQ(Run("「f2.dat」のFTPファイル列挙。"), "f2.dat");
  EXPECT_EQ(Run("「」のFTPフォルダ列挙。"), "a2\r\nabc\r\nbcd\r\nmy docs");
  EXPECT_EQ(Run("「a*」のFTPフォルダ列挙。"), "a2\r\nabc");
  // The mode 755.9 is sent as 755, with the absolute path, as SITE chmod.
  Run("「f1.txt」を755.9にFTPファイル属性変更。");
  EXPECT_NE(ReadBytes(logs / "ftp.log").find("SITE chmod 755 /f1.txt\n"), std::string::npos);
  const std::string info = Run("「f1.txt」のFTPファイル情報。");
  EXPECT_EQ(Error(), "");
  // The info is the server's listing line for the file, ending in CRLF. The check after it shows
  // the mode really changed to 0755.
  EXPECT_EQ(info.substr(0, 10), "-rwxr-xr-x") << info;
  EXPECT_TRUE(info.ends_with(" f1.txt\r\n")) << info;
  EXPECT_EQ(fs::status(root / "f1.txt").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
}

TEST_F(FtpCommands, FolderTreeUploadsTwiceAndStaysAtTheTarget) {
  Connect();
  WriteBytes(local / "tree/x.txt", "x");
  WriteBytes(local / "tree/sub/y.txt", "y");
  WriteBytes(local / "tree/sub/deeper/z.txt", "z");
  // The second round uploads into folders that already exist. After each round, the working folder
  // is /up, whose listing shows x.txt and sub.
  for (int round = 0; round < 2; ++round) {
    Run(Lit(local / "tree") + "を「/up」へFTPフォルダアップロード。");
    EXPECT_EQ(Error(), "") << "round " << round;
    EXPECT_EQ(Run("「」のFTPファイル列挙。"), "sub\r\nx.txt") << "round " << round;
  }
  EXPECT_EQ(ReadBytes(root / "up/x.txt"), "x");
  EXPECT_EQ(ReadBytes(root / "up/sub/y.txt"), "y");
  EXPECT_EQ(ReadBytes(root / "up/sub/deeper/z.txt"), "z");
  // A file where a folder belongs stops the walk, naming it; the tracked
  // folder is the target again.
  fs::remove_all(root / "up/sub");
  WriteBytes(root / "up/sub", "a file");
  Run(Lit(local / "tree") + "を「/up」へFTPフォルダアップロード。");
  EXPECT_NE(Error().find("\"/up/sub\"へのFTPアップロードに失敗"), std::string::npos) << Error();
  EXPECT_EQ(Run("「」のFTPファイル列挙。"), "sub\r\nx.txt");
  // A local folder that is not there.
  Run(Lit(local / "none") + "を「/up」へFTPフォルダアップロード。");
  // Only the common message tail is matched, since the failing name is not pinned here.
  EXPECT_NE(Error().find("へのFTPアップロードに失敗"), std::string::npos) << Error();
}

// The cases run in order and build on one another. The file uploaded first is downloaded, renamed
// to c.txt, changed, inspected, listed and deleted, and folder d is created, entered, left and
// removed.
TEST_F(FtpCommands, ProgressTexts) {
  TempFolder www;
  LocalServer httpServer{"http_server.py", {www.Path()}};
  Connect();
  WriteBytes(local / "a.txt", "a");
  WriteBytes(local / "tree/t.txt", "t");
  WriteBytes(www / "w.bin", "w");
  const std::string http = "http://127.0.0.1:" + std::to_string(httpServer.Port());
  struct Case {
    std::string statement;
    std::string message;
  } cases[] = {
      {Lit(local / "a.txt") + "を「a.txt」へFTPアップロード。", "a.txtをアップロード中"},
      {"「a.txt」を" + Lit(local / "b.txt") + "へFTPダウンロード。", local / "b.txt" + "をダウンロード中"},
      {"「a.txt」から「c.txt」へFTPファイル名変更。", "a.txtをファイル名変更中"},
      {"「d」のFTPフォルダ作成。", "d へFTPフォルダ作成"},
      {"「d」へFTP作業フォルダ。", "d へFTPフォルダ変更"},
      {"FTP親フォルダ移動。", "FTP親ディレクトリに移動"},
      {"「d」のFTPフォルダ削除。", "d へFTPフォルダ削除"},
      {"「c.txt」を644にFTPファイル属性変更。", "c.txt のFTPファイル属性変更"},
      {"「c.txt」のFTPファイル情報。", "\"c.txt\" の情報を取得中"},
      {"「c*」のFTPファイル列挙。", "\"c*\" のファイル一覧を取得中"},
      {"「」のFTPフォルダ列挙。", "\"\" のディレクトリ一覧を取得中"},
      {"「c.txt」のFTPファイル削除。", "c.txt のFTPファイル削除"},
      {Lit(local / "tree") + "を「t」へFTPフォルダアップロード。", "\"t.txt\"をアップ中."},
      {Lit(http + "/files/w.bin") + "を" + Lit(local / "w.bin") + "へHTTPダウンロード。",
       "\"" + http + "/files/w.bin\" よりHTTPデータ取得中"},
      {"「a=1」を" + Lit(http + "/echo") + "へHTTPポスト。", "\"" + http + "/echo\" よりHTTPポスト中"},
  };
  for (const auto& c : cases) {
    Run(c.statement);
    EXPECT_EQ(Error(), "") << c.statement;
    // Each statement must leave its own text as the plain form's last message and leave the form
    // hidden.
    EXPECT_EQ(host.plain.Message(), c.message) << c.statement;
    EXPECT_FALSE(host.plain.Visible()) << c.statement;
  }
}

}  // namespace
}  // namespace pino
