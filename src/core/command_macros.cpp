/*
 * Splits one macro text into a word and its argument, then acts on it against the running program
 * in the frame. It can report the current line in a message box or to the editor, show the debug
 * window, or close the main window and ask the loop to quit.
 */
#include "core/command_macros.h"

#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/event_loop.h"
#include "core/pino.h"
#include "core/window_system.h"

namespace pino {

namespace {

// Only space and TAB end the macro word; other control characters are removed by Trim afterwards.
bool IsMacroBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks, line breaks and other control characters off both ends.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  return text;
}

// Without a sendMacro hook nothing is sent; the hook's answer is not checked.
void SendLineToEditor(TfrmPino& frm, const CommandMacroHooks& hooks) {
  if (!hooks.sendMacro) return;
  hooks.sendMacro(kEditorService, "row " + std::to_string(CurrentLineNumber(frm.base)));
}

bool ProgramLoaded(const TfrmPino& frm) { return frm.base.source != nullptr; }

}  // namespace

void ExecuteCommandMacro(TfrmPino& frm, std::string_view macroText, const CommandMacroHooks& hooks) {
  size_t blank = 0;
  while (blank < macroText.size() && !IsMacroBlank(macroText[blank])) ++blank;
  // Example: "break\tpinopad\r\n" gives word "break" and argument "pinopad".
  const std::string_view word = Trim(macroText.substr(0, blank));
  const std::string_view argument = Trim(macroText.substr(blank));

  if (word == "line") {
    if (argument.empty()) {
      if (!frm.dialogs) return;
      DialogRequest request;
      request.kind = DialogKind::Message;
      request.caption = frm.appTitle;
      request.message = "実行ライン:" + std::to_string(CurrentLineNumber(frm.base));
      frm.dialogs->Show(request);
    } else if (argument == kEditorService) {
      SendLineToEditor(frm, hooks);
    }
  } else if (word == "pause") {
    if (!ProgramLoaded(frm)) return;
    if (hooks.showDebugWindow) hooks.showDebugWindow();
    // The program is restarted only when no program position is set.
    if (frm.base.pc.IsNil()) frm.RunProgram();
  } else if (word == "break") {
    if (!ProgramLoaded(frm)) return;
    if (argument == kEditorService) SendLineToEditor(frm, hooks);
    if (frm.windows) frm.windows->CloseMainWindow();
    // The program ends even when its exit label keeps the window open.
    frm.base.quitRequested = true;
    // The loop exits with code 1 when the program stopped on an error, otherwise 0.
    if (frm.loop) frm.loop->Quit(frm.stoppedByError ? 1 : 0);
  }
}

}  // namespace pino
