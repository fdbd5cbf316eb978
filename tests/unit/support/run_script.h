// Runs script text in a test as the runtime runs its program: converted,
// its labels recorded, then run from the top to its end (or until it waits
// or stops on an error).
#pragma once

#include <string>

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

}  // namespace pino::test
