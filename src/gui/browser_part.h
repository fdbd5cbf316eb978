// The control of a browser part: a frame around the browser view of
// pinotaru-browser.so (gui/browser/browser.h), which is opened the first
// time a script makes a browser part.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <string>

#include "gui/browser/browser.h"

namespace pino {

class IEventLoop;

class TBrowserPart : public QWidget {
 public:
  // A new browser control. When the module or the engine cannot start,
  // raises platform::LibraryLoadError whose text says what is missing
  // (CP932).
  static TBrowserPart* Create();

  IBrowserView& View() { return *view_; }

  // While a page loads, its arrival may still wake the script: a headless
  // program that waits for it does not count as come to rest. A load that
  // was only asked for (`begun` false) and does not begin within a few
  // seconds counts as none.
  void Loading(IEventLoop* loop, bool begun);
  void Loaded();

  struct PassKey {};
  explicit TBrowserPart(PassKey) {}
  ~TBrowserPart() override;

 private:
  IBrowserView* view_ = nullptr;
  IEventLoop* loop_ = nullptr;
  int wakeSource_ = 0;
  QTimer* notBegun_ = nullptr;
};

// The address a script gives for a page: a URL with its scheme as it is, a
// path (Windows form or not, relative to the current folder) as a file URL,
// anything else as a user would type it into an address bar.
QUrl BrowserUrlOfText(const std::string& text);

}  // namespace pino
