#include <gtest/gtest.h>

#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"

using namespace pino;

namespace {

// The run loop stops a statement that leaves the program counter where it
// began instead of repeating it forever.
TEST(Executor, NoProgressGuardStopsAStatementThatDoesNotMove) {
  FixedPlatformValues values;
  ScriptedDialogHost dialogs;
  TfrmPino pino;
  pino.platform = &values;
  pino.dialogs = &dialogs;
  pino.RegisterBuiltinWords();
  ErrorLog().Clear();

  // A command that sends the program counter back to the ";" that ended its
  // own statement.
  static ProgPos again;
  PHashNode word = THashNode::Create("巻戻", true, ProgPos(), kWordCommand, 546, "", "", "");
  pino.base.words.Add(word);
  pino.handlers.Set(546, [](TfrmPino& frm) { frm.base.pc = again; });

  ProgText text = MakeProgText("巻戻;");
  again = ProgPos(text, 4);
  pino.base.pc = ProgPos(text, 0);
  pino.RunProgram();

  EXPECT_TRUE(pino.stoppedByError);
  EXPECT_NE(ErrorLog().Text().find("特定できないシステムエラーです(ToT)"), std::string::npos);
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_EQ(dialogs.Log()[0].kind, DialogKind::Error);
  again = ProgPos();
}

}  // namespace
