// The macros a companion program (the editor pinopad) sends to a running
// program: "line" (report the running line), "pause" (the debug window) and
// "break" (stop the program). The transport (a local socket) lives with the
// window layer; this is what a macro does.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pino {

class TfrmPino;

// The companion editor's service name.
inline constexpr std::string_view kEditorService = "pinopad";

struct CommandMacroHooks {
  // Sends a macro to the named service; false when nobody answers there.
  std::function<bool(std::string_view service, std::string_view macro)> sendMacro;
  // Shows the debug window modally (none built: "pause" only resumes).
  std::function<void()> showDebugWindow;
};

// Acts on one request. The text before the first blank (space or TAB),
// trimmed, is the macro word; the rest, trimmed, its argument. Unknown words
// are ignored.
//   line           shows "実行ライン:" and the current line in a message box
//   line pinopad   sends "row N" (N the current line) to pinopad
//   pause          (with a program loaded) shows the debug window, then runs
//                  on when the program counter is unset
//   break [pinopad] (with a program loaded) reports the line to pinopad when
//                  asked, closes the main window and ends the program
void ExecuteCommandMacro(TfrmPino& frm, std::string_view macroText, const CommandMacroHooks& hooks);

}  // namespace pino
