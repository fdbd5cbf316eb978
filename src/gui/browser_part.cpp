#include "gui/browser_part.h"

#include <QVBoxLayout>
#include <cctype>
#include <memory>
#include <mutex>

#include "core/event_loop.h"
#include "core/startup.h"
#include "core/word_table.h"
#include "platform/module_loader.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "textdata/paths.h"
#include "textdata/sjis_string.h"

#ifndef PINO_BROWSER_MODULE_DIR
#define PINO_BROWSER_MODULE_DIR ""
#endif

namespace pino {

namespace {

// How long a load that was asked for may take to begin.
constexpr int kNotBegunMs = 5000;

// Drawing in software the engine needs no context shared with the
// application's, and the run did not ask for one (BrowserEngineUsesGpu):
// the advice the engine gives when it is loaded is no news for the
// script's user.
QtMessageHandler g_passOn = nullptr;
void DropShareAdvice(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin"))) return;
  if (g_passOn) g_passOn(type, context, message);
}

// The module's entry, opened once for the process.
BrowserModuleEntry BrowserEntry() {
  static std::mutex mutex;
  static BrowserModuleEntry entry = nullptr;
  std::lock_guard lock(mutex);
  if (!entry) {
    g_passOn = qInstallMessageHandler(DropShareAdvice);
    try {
      void* handle = platform::OpenModule(kBrowserModuleFile, PINO_BROWSER_MODULE_DIR);
      entry = reinterpret_cast<BrowserModuleEntry>(platform::ModuleSymbol(handle, kBrowserModuleEntry, kBrowserModuleFile));
    } catch (...) {
      qInstallMessageHandler(g_passOn);
      throw;
    }
    qInstallMessageHandler(g_passOn);
  }
  return entry;
}

// "http:", "file:", "about:": a scheme of two letters or more (one letter
// is a drive).
bool HasScheme(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' || text[i] == '-' ||
                             text[i] == '.'))
    ++i;
  return i >= 2 && i < text.size() && text[i] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

}  // namespace

TBrowserPart* TBrowserPart::Create() {
  const BrowserModuleEntry entry = BrowserEntry();
  auto frame = std::make_unique<TBrowserPart>(PassKey());
  QString error;
  frame->view_ = entry(frame.get(), &error);
  if (!frame->view_) throw platform::LibraryLoadError(platform::FromQString(error));
  auto* layout = new QVBoxLayout(frame.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame->view_->Widget());
  return frame.release();
}

TBrowserPart::~TBrowserPart() { Loaded(); }

void TBrowserPart::Loading(IEventLoop* loop, bool begun) {
  if (!loop) return;
  if (!notBegun_) {
    notBegun_ = new QTimer(this);
    notBegun_->setSingleShot(true);
    connect(notBegun_, &QTimer::timeout, this, [this] { Loaded(); });
  }
  if (begun) notBegun_->stop();
  else notBegun_->start(kNotBegunMs);
  if (wakeSource_) return;
  loop_ = loop;
  wakeSource_ = loop->AddWakeSource();
}

void TBrowserPart::Loaded() {
  if (notBegun_) notBegun_->stop();
  if (!wakeSource_) return;
  const int source = wakeSource_;
  wakeSource_ = 0;
  loop_->RemoveWakeSource(source);
}

QUrl BrowserUrlOfText(const std::string& given) {
  const std::string text(TrimBlanks(given));
  if (text.empty()) return QUrl(QStringLiteral("about:blank"));
  if (IsAbsolutePath(text)) return QUrl::fromLocalFile(QString::fromUtf8(OsPath(text)));
  if (HasScheme(text)) return QUrl(platform::ToQString(text));
  if (FileExists(text)) return QUrl::fromLocalFile(QString::fromUtf8(OsPath(AbsolutePath(SlashPath(text)))));
  return QUrl::fromUserInput(platform::ToQString(text));
}

}  // namespace pino
