// pinotaru-browser.so: the browser of browser parts on Qt WebEngine
// (browser.h). WebEngine fetches, renders and runs the pages' scripts; this
// file only answers the part's questions and reports the page's steps.
#include <unistd.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <memory>

#include "gui/browser/browser.h"

namespace pino {

namespace {

// How long a question to the page may take. The answer of a large page
// takes its time (HTML comes across at about a megabyte a second), and is
// waited for while the page is alive: two minutes, and ten seconds more for
// each million characters that go across, far beyond what the page needs.
// But a page that is busy in a script of its own must not stop the program
// for ever.
constexpr int kAnswerWaitMs = 120000;
constexpr double kAnswerWaitMsPerChar = 0.01;

int AnswerWaitMs(double characters) {
  return static_cast<int>(std::min(kAnswerWaitMs + characters * kAnswerWaitMsPerChar, 2.0e9));
}

// The text as a JavaScript string literal. Line separators and "<" are
// written as escapes too, so no text can end the literal or the script.
QString ScriptLiteral(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += QLatin1Char('"');
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\\') out += QLatin1String("\\\\");
    else if (u == u'"') out += QLatin1String("\\\"");
    else if (u == u'\n') out += QLatin1String("\\n");
    else if (u == u'\r') out += QLatin1String("\\r");
    else if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == u'<')
      out += QString::asprintf("\\u%04x", static_cast<unsigned>(u));
    else out += c;
  }
  out += QLatin1Char('"');
  return out;
}

// The engine's settings that must be made before its first page: as root
// Chromium refuses its sandbox, and without a GPU (or offscreen) it renders
// in software. What the user set in the environment stays.
void PrepareEnvironment() {
  // The engine's report of its start-up settings is no output of the
  // script's (QT_LOGGING_RULES still overrides this).
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if ((offscreen || !BrowserEngineUsesGpu()) && !flags.contains("-gpu")) {
    if (!flags.isEmpty()) flags += ' ';
    flags += "--disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  }
}

// The engine runs its pages in a helper program; without it, making the
// first page would end the process.
bool HelperProcessPresent() {
  const QString set = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
  if (!set.isEmpty()) return QFileInfo(set).isExecutable();
  const QString path = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
  return QFileInfo(path).isExecutable();
}

// Runs one of the part's callbacks from inside the engine's signals: nothing
// it throws may cross the event dispatch.
template <class F>
void Quietly(const F& call) {
  try {
    call();
  } catch (...) {
  }
}

class WebView;

// A page that asks its view before it moves.
class WebPage final : public QWebEnginePage {
 public:
  WebPage(QWebEngineProfile* profile, WebView* view);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  WebView* view_;
};

// A window of its own for a page that asked for one when no part takes it:
// a plain browser window, as a new window of the script's browser was one.
void OpenPlainWindow(QWebEngineNewWindowRequest& request);

void ConnectPlainNewWindows(QWebEnginePage* page) {
  QObject::connect(page, &QWebEnginePage::newWindowRequested, page,
                   [](QWebEngineNewWindowRequest& request) { OpenPlainWindow(request); });
}

void OpenPlainWindow(QWebEngineNewWindowRequest& request) {
  auto* window = new QWebEngineView;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->resize(800, 600);
  ConnectPlainNewWindows(window->page());
  QObject::connect(window, &QWebEngineView::titleChanged, window, &QWidget::setWindowTitle);
  // Its page must be gone before the engine's profile is, at the end of
  // the run.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { delete window; });
  request.openIn(window->page());
  window->show();
}

class WebView final : public QWebEngineView, public IBrowserView {
 public:
  explicit WebView(QWidget* parent) : QWebEngineView(parent) {
    page_ = new WebPage(QWebEngineProfile::defaultProfile(), this);
    setPage(page_);
    // A load ends as succeeded, failed (the engine shows its error page)
    // or stopped (refused before it began, or given up for another): the
    // first two complete a navigation, the last does not.
    connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
      switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
          opened_ = true;
          rendererGone_ = false;
          if (navigationStarted) Quietly([this] { navigationStarted(true); });
          break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
        case QWebEngineLoadingInfo::LoadFailedStatus:
          if (navigationComplete) Quietly(navigationComplete);
          break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
          if (navigationStopped) Quietly(navigationStopped);
          break;
      }
    });
    // A renderer that has ended answers nothing until a page is loaded anew.
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] { rendererGone_ = true; });
    connect(page_, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { NewWindowRequested(request); });
  }

  QWidget* Widget() override { return this; }

  void Navigate(const QUrl& url) override {
    opened_ = true;
    // The load is under way from here: its steps arrive later.
    Asked();
    page_->load(url);
  }

  void Back() override {
    if (!page_->history()->canGoBack()) return;
    Asked();
    page_->history()->back();
  }
  void Forward() override {
    if (!page_->history()->canGoForward()) return;
    Asked();
    page_->history()->forward();
  }

  Reply BodyHtml(QString& html) override {
    static const QString kHtml = QStringLiteral(
        "(document.body ? document.body.innerHTML"
        " : (document.documentElement ? document.documentElement.outerHTML : null))");
    // Its length first (a short answer), for the time the HTML may take.
    QVariant result;
    Reply reply = Ask(QStringLiteral("(function () { var h = %1; return h === null ? -1 : h.length; })()").arg(kHtml),
                      result, kAnswerWaitMs);
    if (reply != Reply::Answered) return reply;
    const double length = result.toDouble();
    if (length < 0) return Reply::NoDocument;
    reply = Ask(kHtml, result, AnswerWaitMs(length));
    if (reply != Reply::Answered) return reply;
    if (result.typeId() != QMetaType::QString) return Reply::NoDocument;
    html = result.toString();
    return Reply::Answered;
  }

  Reply Write(const QString& html) override {
    QVariant result;
    const QString script = QStringLiteral("document.write(%1); true").arg(ScriptLiteral(html));
    const Reply reply = Ask(script, result, AnswerWaitMs(script.size()));
    if (reply != Reply::Answered) return reply;
    // A script error in the page (no document to write to) answers no value.
    return result.toBool() ? Reply::Answered : Reply::NoDocument;
  }

  void SetTitle(const QString& title) override {
    QVariant result;
    const QString script = QStringLiteral("document.title = %1; true").arg(ScriptLiteral(title));
    Ask(script, result, AnswerWaitMs(script.size()));
  }

  QUrl Url() const override { return page_->url(); }
  QString Title() const override { return opened_ ? page_->title() : QString(); }

  // Asked to go somewhere: the load's steps arrive later, if at all.
  void Asked() {
    if (navigationStarted) Quietly([this] { navigationStarted(false); });
  }

  bool AllowNavigation(const QUrl& url) {
    bool allow = true;
    if (beforeNavigate) Quietly([&] { allow = beforeNavigate(url); });
    return allow;
  }

 private:
  // Runs a script in the page and waits, on the event loop, for its answer
  // while the page is alive: until the renderer ends, the view goes away or
  // the (long) time runs out.
  Reply Ask(const QString& script, QVariant& result, int waitMs) {
    if (!opened_) return Reply::NoDocument;
    if (rendererGone_) return Reply::NoAnswer;
    struct Answer {
      bool done = false;
      QVariant value;
      QEventLoop loop;
    };
    auto answer = std::make_shared<Answer>();
    std::weak_ptr<Answer> weak = answer;
    page_->runJavaScript(script, [weak](const QVariant& value) {
      if (auto a = weak.lock()) {
        a->done = true;
        a->value = value;
        a->loop.quit();
      }
    });
    if (!answer->done) {
      QTimer::singleShot(waitMs, &answer->loop, [a = answer.get()] { a->loop.quit(); });
      QPointer<QWebEngineView> alive(this);
      connect(this, &QObject::destroyed, &answer->loop, [a = answer.get()] { a->loop.quit(); });
      // A renderer that ends will never answer.
      connect(page_, &QWebEnginePage::renderProcessTerminated, &answer->loop, [a = answer.get()] { a->loop.quit(); });
      answer->loop.exec();
      if (!alive) return Reply::NoAnswer;
    }
    if (rendererGone_) return Reply::NoAnswer;
    if (!answer->done) return Reply::NoAnswer;
    result = answer->value;
    return Reply::Answered;
  }

  void NewWindowRequested(QWebEngineNewWindowRequest& request) {
    NewWindowChoice choice;
    if (newWindow) {
      choice.cancel = true;  // unless the part answers
      Quietly([&] { choice = newWindow(request.requestedUrl()); });
    }
    if (choice.cancel) return;
    if (choice.target) {
      choice.target->Navigate(request.requestedUrl());
      return;
    }
    OpenPlainWindow(request);
  }

  WebPage* page_;
  bool opened_ = false;
  bool rendererGone_ = false;
};

WebPage::WebPage(QWebEngineProfile* profile, WebView* view) : QWebEnginePage(profile, view), view_(view) {}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  // A frame inside the page and a server's redirect are the page's own
  // business; what the page itself moves to is the part's.
  if (!isMainFrame || type == NavigationTypeRedirect) return true;
  return view_->AllowNavigation(url);
}

}  // namespace

}  // namespace pino

extern "C" __attribute__((visibility("default"))) pino::IBrowserView* pinotaru_browser_create(QWidget* parent,
                                                                                              QString* error) {
  static bool prepared = false;
  if (!prepared) {
    pino::PrepareEnvironment();
    prepared = true;
  }
  if (!pino::HelperProcessPresent()) {
    if (error) *error = QString::fromUtf16(u"ブラウザの表示に必要な\"QtWebEngineProcess\"が見つかりません。");
    return nullptr;
  }
  return new pino::WebView(parent);
}
