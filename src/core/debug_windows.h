// How the interpreter reaches the error window and the debug window. The Qt
// windows implement this in core/ui; without an implementation (headless
// runs, tests) the error window falls back to the dialog host's error
// request and answers 終了, and the debug window is not shown.
#pragma once

#include <string>

namespace pino {

class TPinoBase;

// The button that closed the error window.
enum class ErrorWindowChoice {
  Quit,      // 終了, or the window closed otherwise
  Continue,  // 実行を続ける
  Debug,     // デバッグする: continue, after the debug window
};

// The button that closed the debug window.
enum class DebugWindowChoice {
  Closed,    // closed by the window's own close button: nothing changes
  Continue,  // 連続実行: line-stop mode off
  LineStop,  // 一行毎に実行: line-stop mode on
  Abort,     // 実行中断: the main window is closed
};

class IDebugWindows {
 public:
  virtual ~IDebugWindows() = default;
  // The error window over the whole error log, modal. The デバッグする
  // button is offered only when `debugOption` ("-debug") is set.
  virtual ErrorWindowChoice ShowError(const std::string& log, bool debugOption) = 0;
  // The debug window over the interpreter state, modal. A non-empty
  // `findText` is put into the search field first (its row gets selected).
  virtual DebugWindowChoice ShowDebug(TPinoBase& base, const std::string& findText) = 0;
};

}  // namespace pino
