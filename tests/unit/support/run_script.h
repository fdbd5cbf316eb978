// Runs script text in a test as the runtime runs its program: converted,
// its labels recorded, then run from the top to its end (or until it waits
// or stops on an error).
#pragma once

#include <string>

#include "core/errors.h"
#include "core/pino.h"
#include "core/source_conv.h"

namespace pino::test {

inline void RunScriptText(TfrmPino& frm, std::string text) {
  PreprocessSource(frm.base, text);
  ProgText prog = MakeProgText(text);
  frm.base.source = prog;
  DefineLabels(frm.base, prog, frm.base.fileName);
  frm.base.pc = ProgPos(prog, 0);
  frm.RunProgram();
}

// Runs the script text; the error log's text when it stopped on an error,
// else "".
inline std::string RunForError(TfrmPino& frm, const std::string& text) {
  frm.stoppedByError = false;
  frm.base.quitRequested = false;
  ErrorLog().Clear();
  RunScriptText(frm, text);
  return frm.stoppedByError ? ErrorLog().Text() : std::string();
}

// A word's value, or "(none)" when there is no such word.
inline std::string WordValue(TfrmPino& frm, const std::string& name) {
  PHashNode w = frm.base.words.Find(name, false);
  return w ? w->GetValue() : "(none)";
}

}  // namespace pino::test
