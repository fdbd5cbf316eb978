// The DDE and TCP commands in-process, where the error log shows each
// failure's own line: DDE topics that cannot be served, the eleventh server,
// a missing label, a topic nobody serves; TCP targets that are missing or
// refuse, and the server commands without a server. The runtime folder is
// a temporary one.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <filesystem>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "gui/command_macro_server.h"
#include "platform/qt/qt_event_loop.h"
#include "system/qt/commands/commands.h"

namespace pino {
namespace {

namespace fs = std::filesystem;

// A port of 127.0.0.1 that nobody listens on.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in in {};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in);
  socklen_t size = sizeof in;
  getsockname(fd, reinterpret_cast<sockaddr*>(&in), &size);
  close(fd);
  return ntohs(in.sin_port);
}

class SocketCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      AddHandlerRegistration(RegisterDdeCommands);
      AddHandlerRegistration(RegisterTcpCommands);
      registered = true;
    }
    char pattern[] = "/tmp/pino-sock-XXXXXX";
    dir_ = mkdtemp(pattern);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) saved_ = old;
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    frm_ = std::make_unique<TfrmPino>();
    frm_->loop = &loop_;
    frm_->RegisterBuiltinWords();
    frm_->base.fileName = "t.pnt";
    frm_->base.errorMode = 0;
  }
  void TearDown() override {
    frm_.reset();
    fs::remove_all(dir_);
    if (saved_) setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  // Runs the statements (failures do not stop the run); the lines of the
  // error log, without the lines that only name the failing command.
  std::string Run(const std::string& statements) {
    ErrorLog().Clear();
    std::string source = statements + "\r\n";
    PreprocessSource(frm_->base, source);
    const ProgText text = MakeProgText(source);
    DefineLabels(frm_->base, text, "t.pnt");
    frm_->base.pc = ProgPos(text, 0);
    frm_->RunProgram();
    std::string own;
    const std::string& log = ErrorLog().Text();
    for (size_t start = 0; start < log.size();) {
      size_t end = log.find("\r\n", start);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(start, end - start);
      if (line.find("命令の実行中にエラー。") == std::string::npos) own += line + "\n";
      start = end + 2;
    }
    return own;
  }
  std::string Error(const std::string& message, int line = 1) {
    return "[エラー] t.pnt(" + std::to_string(line) + "行目): " + message + "\n";
  }

  std::string dir_;
  std::optional<std::string> saved_;
  QtEventLoop loop_;
  std::unique_ptr<TfrmPino> frm_;
};

TEST_F(SocketCommands, DdeServerFailures) {
  // The macro server already serves "command" (in any letter case).
  TCommandMacroServer macro(*frm_);
  ASSERT_TRUE(macro.Listen(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()));
  const std::string run = Run(
      "受信を呼ぶ、「Command」というDDEサーバー作成。\r\n"
      "受信を呼ぶ、「1番」というDDEサーバー作成。\r\n"
      "受信を呼ぶ、「a/b」というDDEサーバー作成。\r\n"
      "無いを呼ぶ、「t」というDDEサーバー作成。\r\n"
      "「x」の「y」に「a」をDDE送信。\r\n"
      "「../x」の「y」に「a」をDDE送信。\r\n"
      "10回(受信を呼ぶ、「t{回数}」というDDEサーバー作成)\r\n"
      "受信を呼ぶ、「T11」というDDEサーバー作成。\r\n"
      "受信を呼ぶ、「T11」というDDEサーバー作成。\r\n"
      "終わる。\r\n"
      "*受信\r\n"
      "戻る。");
  EXPECT_EQ(run, Error("サーバー\"自身\"トピック\"Command\"でエラー。サーバー作成に失敗", 1) +
                     Error("サーバー\"自身\"トピック\"1番\"でエラー。サーバー作成に失敗", 2) +
                     Error("サーバー\"自身\"トピック\"a/b\"でエラー。サーバー作成に失敗", 3) +
                     Error("サーバー\"自身\"トピック\"t\"でエラー。ジャンプ先ラベルが見つかりません。", 4) +
                     Error("サーバー\"x\"トピック\"y\"でエラー。リンク出来ませんでした。", 5) +
                     Error("サーバー\"../x\"トピック\"y\"でエラー。リンク出来ませんでした。", 6) +
                     Error("サーバー\"自身\"トピック\"T11\"でエラー。これ以上サーバーを立ち上げられません。", 8) +
                     Error("サーバー\"自身\"トピック\"T11\"でエラー。これ以上サーバーを立ち上げられません。", 9));
}

TEST_F(SocketCommands, TcpFailuresNameTheirReason) {
  EXPECT_EQ(Run("「 」へTCP接続。"), Error("\"TCP接続\"命令の引数に誤りがあります。接続先が設定されていません"));
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Run("TCPポート=" + std::to_string(FreePort()) + "\r\n「127.0.0.1」へTCP接続。"),
            Error("TCP/IPのエラー。サーバー\"127.0.0.1\"へ接続できませんでした。接続を拒否されました。", 2));
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_EQ(Run("「a」をTCP送信。"), Error("サーバーへの送信に失敗。接続されていません。"));
  // Nothing to stop: the state only.
  EXPECT_EQ(Run("TCP切断。TCPサーバー終了。TCP接続状態。"), "");
  EXPECT_EQ(frm_->Sore().GetValue(), "停止中");
  EXPECT_EQ(Run("「127.0.0.1」へ「a」をTCPサーバーから送信。"), Error("TCP/IPのエラー。サーバーがアクティブではありません。"));
  EXPECT_EQ(Run("「」へ「a」をTCPサーバーから送信。"), Error("TCP/IPのエラー。相手先が設定されていません"));
  EXPECT_EQ(Run("「」をTCPサーバーから切断。"),
            Error("\"TCPサーバー切断\"命令の引数に誤りがあります。相手先が設定されていません"));
  EXPECT_EQ(Run("無いにTCP受信処理設定。"), Error("未定義のラベル\"無い\"に、ジャンプしようとしました。"));
}

}  // namespace
}  // namespace pino
