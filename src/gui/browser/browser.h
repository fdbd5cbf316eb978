// The web browser behind a browser part. Its engine is large, so it lives in
// a module of its own, pinotaru-browser.so, beside the window layer; the
// window layer opens it the first time a script makes a browser part, and a
// script without one never maps it. The module needs nothing of the
// interpreter: texts cross as QString, and the part's code is reached
// through the callbacks below.
#pragma once

#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <system_error>

class QWidget;

namespace pino {

class IBrowserView {
 public:
  virtual ~IBrowserView() = default;

  // The view's widget (it owns this object: freeing the widget frees it).
  virtual QWidget* Widget() = 0;

  // Starts loading the page; the before-navigate step runs first.
  virtual void Navigate(const QUrl& url) = 0;
  // One step through the history; nothing at either end.
  virtual void Back() = 0;
  virtual void Forward() = 0;
  // What a question to the page came to: its answer; nothing to ask (no
  // page was ever opened, or the page has no document); or no answer (the
  // page's renderer went away, or the page, alive, gave none within a time
  // far beyond what the largest page needs).
  enum class Reply { Answered, NoDocument, NoAnswer };
  // The body's HTML as the page now holds it (the whole document's when it
  // has no body); `html` is untouched unless answered.
  virtual Reply BodyHtml(QString& html) = 0;
  // Writes into the document as a page's own document.write does: the
  // first write after the page has loaded replaces the document, later
  // ones append, until the next navigation.
  virtual Reply Write(const QString& html) = 0;
  virtual void SetTitle(const QString& title) = 0;
  // The address and the title of the page shown ("" before the first).
  virtual QUrl Url() const = 0;
  virtual QString Title() const = 0;

  // What a new window asks of the part: not to open it, to open it in
  // another browser view, or (neither) to open it in a window of its own.
  struct NewWindowChoice {
    bool cancel = false;
    IBrowserView* target = nullptr;
  };

  // Set by the part. A navigation of the page itself (an address, a link,
  // back, forward) goes ahead only when beforeNavigate allows it;
  // newWindow decides where a page that asks for a new window opens;
  // navigationStarted opens every load (possibly more than once: `begun`
  // is false when the view was only asked to go somewhere, where a load
  // may or may not follow, and true once a load has begun), and either
  // navigationComplete (the page arrived, or the engine shows why it could
  // not) or navigationStopped (refused, or given up for another load)
  // closes it.
  std::function<bool(const QUrl& url)> beforeNavigate;
  std::function<NewWindowChoice(const QUrl& url)> newWindow;
  std::function<void(bool begun)> navigationStarted;
  std::function<void()> navigationComplete;
  std::function<void()> navigationStopped;
};

// True when the machine has a GPU render node. The engine then draws with
// the GPU, through a drawing context shared with the application's, which
// must be asked for before the application object is made; without one it
// draws in software and needs no share. (Asking costs a GL context at every
// start with a display, which a machine without a GPU pays dearly.)
inline bool BrowserEngineUsesGpu() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

// The module's one entry point: a new view for a browser part, or null with
// the reason (in the system's own words) in `error`.
using BrowserModuleEntry = IBrowserView* (*)(QWidget* parent, QString* error);
inline constexpr const char* kBrowserModuleEntry = "pinotaru_browser_create";
inline constexpr const char* kBrowserModuleFile = "pinotaru-browser.so";

}  // namespace pino
