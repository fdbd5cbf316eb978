// The browser part on the offscreen platform, against pages served by a
// local http.server: the page's arrival raising 変更した時, the body's HTML
// as Shift_JIS (from Shift_JIS and UTF-8 pages, and with what the page's own
// script added), a link click refused by ブラウザURL移動許可, the history,
// document writing, new windows, and the error lines of the commands.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "gui/browser_part.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_layer.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "../support/run_script.h"
#include "../gui/gui_test_util.h"

namespace pino {
namespace {

// Waits on an event loop of its own, at most `ms`, for `done`. The engine
// talks to its page through the event loop; a loop that sleeps between
// rounds, as QTest's waits do, slows every step of it.
bool WaitUntil(const std::function<bool()>& done, int ms) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}
void Pause(int ms) { WaitUntil([] { return false; }, ms); }

// Block links at fixed places, so a click can find them.
const char* const kLinkStyle =
    "<style>body{margin:0} a{display:block;position:absolute;left:0;width:200px;height:30px}</style>";

// A Shift_JIS page with a link on, a link to a new window and a picture;
// one whose script adds an element once loaded; a UTF-8 page.
std::string PageA() {
  return std::string("<html><head><meta charset=\"Shift_JIS\"><title>表紙</title>") + kLinkStyle +
         "</head><body><h1>表ソ形</h1>"
         "<a id=\"next\" href=\"b.html\" style=\"top:40px\">次へ</a>"
         "<a id=\"blank\" href=\"c.html\" target=\"_blank\" style=\"top:80px\">別窓</a>"
         "<img src=\"p.png\" style=\"position:absolute;top:0;left:220px\"></body></html>";
}
std::string PageB() {
  return "<html><head><meta charset=\"Shift_JIS\"><title>二</title><script>"
         "window.addEventListener('load', function () {"
         " var p = document.createElement('p'); p.id = 'added'; p.textContent = '足した表';"
         " document.body.appendChild(p); });"
         "</script></head><body><p>二枚目</p></body></html>";
}
// A page that, once loaded, is busy in a script of its own for eight
// seconds: longer than a short answer wait, far shorter than a real one.
std::string PageBusy() {
  return "<html><head><script>"
         "window.addEventListener('load', function () { setTimeout(function () {"
         " var t = Date.now(); while (Date.now() - t < 8000) {}"
         " document.body.innerHTML = '<p>done</p>'; }, 0); });"
         "</script></head><body><p>busy</p></body></html>";
}
std::string PageC() {
  return platform::Cp932ToUtf8("<html><head><meta charset=\"utf-8\"><title>三</title></head>"
                               "<body><p>ソ表形</p></body></html>");
}

class BrowserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    const QString dir = folder_->path();
    auto write = [&](const char* name, const std::string& bytes) {
      std::ofstream(QDir(dir).filePath(name).toStdString(), std::ios::binary) << bytes;
    };
    write("a.html", PageA());
    write("b.html", PageB());
    write("c.html", PageC());
    write("busy.html", PageBusy());
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(QDir(dir).filePath("p.png"));

    // A free port: one the system gave and took back.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port_ = probe.serverPort();
    probe.close();
    server_ = new QProcess;
    server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_->start("/usr/bin/python3", {"-m", "http.server", QString::number(port_), "--bind", "127.0.0.1",
                                        "--directory", dir});
    server_->waitForStarted(5000);
    // Ready once it answers, within ten seconds.
    for (int i = 0; i < 100; ++i) {
      QTcpSocket socket;
      socket.connectToHost(QHostAddress::LocalHost, port_);
      if (socket.waitForConnected(100)) return;
      Pause(100);
    }
  }
  static void TearDownTestSuite() {
    server_->kill();
    server_->waitForFinished(5000);
    delete server_;
    delete folder_;
  }

  void SetUp() override {
    static const bool registered = [] {
      AddHandlerRegistration(RegisterPartCommands);
      AddHandlerRegistration(RegisterTabTreeGridCommands);
      return true;
    }();
    (void)registered;
    test::AttachMainWindow(frm, window);
    frm.base.fileName = "t.pnt";
  }

  static std::string Url(const char* page) { return "http://127.0.0.1:" + std::to_string(port_) + "/" + page; }

  // Runs the script text; the first error line, empty when it ran through.
  std::string Run(const std::string& source) {
    const std::string log = test::RunForError(frm, source);
    return log.substr(0, log.find_first_of("\r\n"));
  }
  void RunOk(const std::string& source) { ASSERT_EQ(Run(source), "") << source; }
  void Label(const std::string& name, const std::string& code) {
    frm.base.words.Add(THashNode::Create(name, true, ProgPos(MakeProgText(code)), kWordLabel, 0, "", "", ""));
  }
  std::string Value(const std::string& name) {
    return test::WordValue(frm, name);
  }
  std::string Property(const std::string& part, const std::string& property) {
    std::string tag;
    return window.ReadPartProperty(part, property, tag);
  }
  IBrowserView& View(const std::string& name) {
    return dynamic_cast<TBrowserPart*>(window.Parts().WidgetOf(frm.base.parts.FindByName(name)))->View();
  }
  // Waits, on the event loop and at most fifteen seconds, for the variable
  // to hold the value.
  bool WaitForValue(const std::string& name, const std::string& value) {
    return WaitUntil([&] { return Value(name) == value; }, 15000);
  }
  // A browser part with the counting of arrived pages, showing `page`.
  void OpenBrowser(const std::string& name, const char* page) {
    Label("着いた", "着数=着数+1;");
    RunOk(name + "を作る。\r\n着数=0\r\n" + name + "の変更した時は着いた\r\n" + name + "のURLは「" + Url(page) + "」\r\n");
    ASSERT_TRUE(WaitForValue("着数", "1")) << page;
  }
  std::string Html(const std::string& name) {
    RunOk("それは「(なし)」\r\n" + name + "のブラウザHTML取得。\r\n取得=それ\r\n");
    return Value("取得");
  }
  // A left click at a point of the page, as the user gives it.
  void ClickPage(const std::string& name, QPoint at) {
    QWidget* view = View(name).Widget();
    QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, at);
  }

  TfrmPino frm;
  TMainWindow window{[] { return true; }};
  static inline QTemporaryDir* folder_ = nullptr;
  static inline QProcess* server_ = nullptr;
  static inline quint16 port_ = 0;
};

TEST_F(BrowserTest, ThePageArrivesAndItsBodyComesAsShiftJis) {
  OpenBrowser("閲覧ブラウザ", "a.html");
  const std::string html = Html("閲覧ブラウザ");
  EXPECT_NE(html.find("<h1>表ソ形</h1>"), std::string::npos) << html;
  EXPECT_NE(html.find("<a id=\"next\" href=\"b.html\" style=\"top:40px\">次へ</a>"), std::string::npos) << html;
  EXPECT_NE(html.find("<img src=\"p.png\""), std::string::npos) << html;
  EXPECT_EQ(html.find("<title>"), std::string::npos) << "the body only";
  EXPECT_EQ(Property("閲覧ブラウザ", "URL"), Url("a.html"));
  EXPECT_EQ(Property("閲覧ブラウザ", "テキスト"), Url("a.html"));
  EXPECT_EQ(Property("閲覧ブラウザ", "タイトル"), "表紙");

  // The UTF-8 page reaches the script converted.
  RunOk("閲覧ブラウザのURLは「" + Url("c.html") + "」\r\n");
  ASSERT_TRUE(WaitForValue("着数", "2"));
  EXPECT_EQ(Html("閲覧ブラウザ"), "<p>ソ表形</p>");
  EXPECT_EQ(Property("閲覧ブラウザ", "タイトル"), "三");

  // What the page's own script added is there once the page has loaded.
  RunOk("閲覧ブラウザのURLは「" + Url("b.html") + "」\r\n");
  ASSERT_TRUE(WaitForValue("着数", "3"));
  std::string added;
  (void)WaitUntil([&] { return (added = Html("閲覧ブラウザ")).find("足した表") != std::string::npos; }, 5000);
  EXPECT_EQ(added, "<p>二枚目</p><p id=\"added\">足した表</p>");
}

TEST_F(BrowserTest, NoPageYetLeavesSoreAsItWas) {
  RunOk("空ブラウザを作る。\r\n");
  EXPECT_EQ(Html("空ブラウザ"), "(なし)");
  EXPECT_EQ(Property("空ブラウザ", "URL"), "");
  RunOk("空ブラウザへ「<p>x</p>」をブラウザHTML書く。\r\n空ブラウザのブラウザ戻る。\r\n空ブラウザのブラウザ進む。\r\n");
  EXPECT_EQ(Property("空ブラウザ", "URL"), "");
}

TEST_F(BrowserTest, ARefusedLinkClickStaysWhileTheCodeSawWhereItLed) {
  OpenBrowser("閲覧ブラウザ", "a.html");
  Label("移動前", "先=ブラウザ移動先URL;");
  RunOk("閲覧ブラウザのクリックした時は移動前\r\nブラウザURL移動許可は0\r\n先=「」\r\n");
  Pause(300);  // the page laid out for hit-testing
  ClickPage("閲覧ブラウザ", QPoint(20, 50));
  ASSERT_TRUE(WaitForValue("先", Url("b.html")));
  Pause(500);
  EXPECT_EQ(Property("閲覧ブラウザ", "URL"), Url("a.html"));
  EXPECT_EQ(Value("着数"), "1");

  // Allowed again, the same click moves on.
  RunOk("ブラウザURL移動許可は1\r\n");
  ClickPage("閲覧ブラウザ", QPoint(20, 50));
  ASSERT_TRUE(WaitForValue("着数", "2"));
  EXPECT_EQ(Property("閲覧ブラウザ", "URL"), Url("b.html"));
}

TEST_F(BrowserTest, BackAndForwardWalkTheHistoryAndStopAtItsEnds) {
  OpenBrowser("閲覧ブラウザ", "a.html");
  RunOk("閲覧ブラウザのURLは「" + Url("b.html") + "」\r\n");
  ASSERT_TRUE(WaitForValue("着数", "2"));
  RunOk("閲覧ブラウザのURLは「" + Url("c.html") + "」\r\n");
  ASSERT_TRUE(WaitForValue("着数", "3"));
  // Each step arrives at a page (変更した時 once); at an end nothing moves
  // and nothing arrives.
  auto step = [&](const char* command, const char* expected) {
    const std::string arrived = std::to_string(std::stoi(Value("着数")) + 1);
    RunOk(std::string("閲覧ブラウザの") + command + "。\r\n");
    ASSERT_TRUE(WaitForValue("着数", arrived)) << command << " " << expected;
    EXPECT_EQ(Property("閲覧ブラウザ", "URL"), Url(expected)) << command;
  };
  auto stay = [&](const char* command, const char* expected) {
    const std::string arrived = Value("着数");
    RunOk(std::string("閲覧ブラウザの") + command + "。\r\n");
    Pause(500);
    EXPECT_EQ(Property("閲覧ブラウザ", "URL"), Url(expected)) << command;
    EXPECT_EQ(Value("着数"), arrived) << command;
  };
  step("ブラウザ戻る", "b.html");
  step("ブラウザ戻る", "a.html");
  stay("ブラウザ戻る", "a.html");
  step("ブラウザ進む", "b.html");
  step("ブラウザ進む", "c.html");
  stay("ブラウザ進む", "c.html");
}

TEST_F(BrowserTest, WritingReplacesTheLoadedPageOnceThenAppends) {
  OpenBrowser("閲覧ブラウザ", "a.html");
  RunOk("閲覧ブラウザへ「<p>表一</p>」をブラウザHTML書く。\r\n");
  EXPECT_EQ(Html("閲覧ブラウザ"), "<p>表一</p>");
  RunOk("閲覧ブラウザへ『<p id=\"2\">ソ二</p>』をブラウザHTML書く。\r\n");
  EXPECT_EQ(Html("閲覧ブラウザ"), "<p>表一</p><p id=\"2\">ソ二</p>");
  // The title is the document's.
  RunOk("閲覧ブラウザのテキストは「形の題」\r\n");
  EXPECT_TRUE(WaitUntil([&] { return Property("閲覧ブラウザ", "タイトル") == "形の題"; }, 5000));
  // A new page starts afresh.
  RunOk("閲覧ブラウザのURLは「" + Url("c.html") + "」\r\n");
  ASSERT_TRUE(WaitForValue("着数", "2"));
  RunOk("閲覧ブラウザへ「<i>新</i>」をブラウザHTML書く。\r\n");
  EXPECT_EQ(Html("閲覧ブラウザ"), "<i>新</i>");
}

TEST_F(BrowserTest, ANewWindowIsBarredOrGoesToTheNamedBrowser) {
  OpenBrowser("閲覧ブラウザ", "a.html");
  Label("開く", "開数=開数+1;");
  RunOk("受取ブラウザを作る。\r\n開数=0\r\n閲覧ブラウザの開いた時は開く\r\nブラウザ新規ブラウザは「禁止」\r\n");
  const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
  Pause(300);
  ClickPage("閲覧ブラウザ", QPoint(20, 90));
  ASSERT_TRUE(WaitForValue("開数", "1"));
  Pause(500);
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);
  EXPECT_EQ(Property("受取ブラウザ", "URL"), "");
  EXPECT_EQ(Property("閲覧ブラウザ", "URL"), Url("a.html"));

  RunOk("ブラウザ新規ブラウザは「受取ブラウザ」\r\n");
  ClickPage("閲覧ブラウザ", QPoint(20, 90));
  ASSERT_TRUE(WaitForValue("開数", "2"));
  EXPECT_TRUE(WaitUntil([&] { return Property("受取ブラウザ", "URL") == Url("c.html"); }, 15000));
  EXPECT_EQ(Property("閲覧ブラウザ", "URL"), Url("a.html"));
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);

  // A part that cannot take a page: nothing opens.
  RunOk("決定ボタンを作る。\r\nブラウザ新規ブラウザは「決定ボタン」\r\n");
  ClickPage("閲覧ブラウザ", QPoint(20, 90));
  ASSERT_TRUE(WaitForValue("開数", "3"));
  Pause(500);
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);

  // No part of that name: a plain browser window of its own.
  RunOk("ブラウザ新規ブラウザは「」\r\n");
  ClickPage("閲覧ブラウザ", QPoint(20, 90));
  ASSERT_TRUE(WaitForValue("開数", "4"));
  QWidget* opened = nullptr;
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible() && w->windowTitle() == platform::ToQString("三")) opened = w;
        return opened != nullptr;
      },
      15000));
  delete opened;
  EXPECT_EQ(Property("閲覧ブラウザ", "URL"), Url("a.html"));
}

// A page slow to answer is waited for, not given up on with それ left as it
// was; a page whose renderer has gone fails the commands, never leaving
// それ stale.
TEST_F(BrowserTest, ASlowPageIsWaitedForAndAGoneOneFailsTheCommand) {
  OpenBrowser("閲覧ブラウザ", "busy.html");
  EXPECT_EQ(Html("閲覧ブラウザ"), "<p>done</p>");

  // The renderer ends under the page (as a crash or the system would end it).
  qint64 renderer = 0;
  for (QObject* child : View("閲覧ブラウザ").Widget()->findChildren<QObject*>())
    if (child->property("renderProcessPid").isValid())
      renderer = child->property("renderProcessPid").toLongLong();
  ASSERT_GT(renderer, 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
  const std::string failed = "[エラー] t.pnt(2行目): ブラウザのページから、答えが得られませんでした。";
  EXPECT_TRUE(WaitUntil([&] { return Run("それは「(なし)」\r\n閲覧ブラウザのブラウザHTML取得。\r\n") == failed; },
                        15000));
  EXPECT_EQ(Value("それ"), "(なし)");
  EXPECT_EQ(Run("\r\n閲覧ブラウザへ「<p>x</p>」をブラウザHTML書く。\r\n"), failed);
  // A page loaded again answers again.
  RunOk("閲覧ブラウザのURLは「" + Url("c.html") + "」\r\n");
  ASSERT_TRUE(WaitForValue("着数", "2"));
  EXPECT_EQ(Html("閲覧ブラウザ"), "<p>ソ表形</p>");
}

// What a script gives as the address: URLs as they are, paths in Windows or
// Linux form as file URLs (表 and ソ end in the byte of "\", which is no
// separator), anything else as typed into an address bar.
TEST(BrowserUrl, AddressesAndPathsBecomeUrls) {
  struct Case {
    const char* text;
    const char* url;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8000/a.html?q=1", "http://127.0.0.1:8000/a.html?q=1"},
      {"about:blank", "about:blank"},
      {"file:///tmp/a.html", "file:///tmp/a.html"},
      {"C:\\表\\ソ.html", "file:///表/ソ.html"},
      {"/tmp/形.html", "file:///tmp/形.html"},
      {"  www.example.com ", "http://www.example.com"},
      {"", "about:blank"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BrowserUrlOfText(c.text).toString(), platform::ToQString(c.url)) << c.text;
}

TEST_F(BrowserTest, ErrorLinesNameTheWordOrThePartAndTheKindWanted) {
  RunOk("決定ボタンを作る。\r\nX=1\r\n");
  const std::string wrongKind = "[エラー] t.pnt(1行目): \"決定ボタン\"命令の引数に誤りがあります。ブラウザ部品を指定してください。";
  struct Case {
    const char* onButton;
    const char* onWord;
    const char* missing;
  };
  const Case cases[] = {
      {"決定ボタンのブラウザ進む。", "Xのブラウザ進む。", "ブラウザ進む。"},
      {"決定ボタンのブラウザ戻る。", "Xのブラウザ戻る。", "ブラウザ戻る。"},
      {"決定ボタンのブラウザHTML取得。", "XのブラウザHTML取得。", "ブラウザHTML取得。"},
      {"決定ボタンへ「a」をブラウザHTML書く。", "Xへ「a」をブラウザHTML書く。", "「a」をブラウザHTML書く。"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string(c.onButton) + "\r\n"), wrongKind) << c.onButton;
    EXPECT_EQ(Run(std::string(c.onWord) + "\r\n"), "[エラー] t.pnt(1行目): \"X\"は、部品ではありません。") << c.onWord;
    // Without the part, それ stands in for it.
    EXPECT_EQ(Run(std::string(c.missing) + "\r\n"), "[エラー] t.pnt(1行目): \"それ\"は、部品ではありません。") << c.missing;
  }
}

}  // namespace
}  // namespace pino
