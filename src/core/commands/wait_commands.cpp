// Waiting and the one-shot script timer.
#include <cmath>

#include "core/errors.h"
#include "core/event_loop.h"
#include "core/pino.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Milliseconds of a seconds value, cut toward zero and kept in range.
int ToMilliseconds(double seconds) {
  // NaN and infinities cannot be cut to an int: +inf becomes the largest int, while NaN and -inf
  // give 0 (NaN > 0 is false).
  if (!std::isfinite(seconds)) return seconds > 0 ? 0x7FFFFFFF : 0;
  // For example, 1.2345 s gives 1234.5 and then 1234 ms, and -0.5 s gives -500, which is clamped
  // to 0.
  double ms = std::trunc(seconds * 1000);
  if (ms > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (ms < 0) return 0;
  return static_cast<int>(ms);
}

void CmdWaitSeconds(TfrmPino& frm) {
  const int ms = ToMilliseconds(frm.GetArgNum());
  if (!frm.loop) return;
  frm.loop->ProcessPendingEvents();
  // Handling pending events may have set quit, and then the wait is not entered.
  if (frm.base.quitRequested) return;
  frm.loop->Wait(ms);
}

void CmdSetTimer(TfrmPino& frm) {
  std::string label(TrimBlanks(frm.PopArgText()));
  const double seconds = frm.GetArgNum();
  // The old timer always stops first, so an empty label clears the target and starts nothing.
  frm.StopScriptTimer();
  if (label.empty()) {
    frm.base.timerLabelPos = ProgPos();
    return;
  }
  // Only a word of kind kWordLabel is accepted. Its position and typeTag are kept for when the
  // timer fires.
  PHashNode node = frm.base.words.Find(label, true);
  if (!node || node->kind != kWordLabel)
    throw EPino(FormatErrorMsg(frm.base, "未定義のラベル\"%s\"に、ジャンプしようとしました。", label));
  frm.base.timerLabelPos = node->pos;
  frm.timerLabelFile = node->typeTag;
  frm.StartScriptTimer(ToMilliseconds(seconds));
}

void CmdCancelTimer(TfrmPino& frm) { frm.StopScriptTimer(); }

}  // namespace

void TfrmPino::StartScriptTimer(int milliseconds) {
  StopScriptTimer();
  if (!loop) return;
  scriptTimer = loop->StartSingleShot(milliseconds, [this] {
    // The handle is cleared before the run, because the timer is one-shot and the label it runs
    // may start a new one.
    scriptTimer = 0;
    try {
      ScriptTimerFired();
    } catch (const std::exception& e) {
      // Nothing may leave an event dispatch: an error that escaped the run
      // loop is shown like any other.
      ErrorLog().AppendLine(e.what());
      ShowErrorWindow();
    }
  });
}

void TfrmPino::StopScriptTimer() {
  if (scriptTimer && loop) loop->CancelTimer(scriptTimer);
  scriptTimer = 0;
}

void TfrmPino::ScriptTimerFired() {
  // A label cleared meanwhile, or a pending quit, makes a late firing do nothing.
  if (base.timerLabelPos.IsNil() || base.quitRequested) return;
  RunEventLabel(base.timerLabelPos, timerLabelFile);
}

void RegisterWaitCommands(HandlerTable& table) {
  table.Set(21, CmdWaitSeconds);
  table.Set(263, CmdSetTimer);
  table.Set(313, CmdCancelTimer);
}

}  // namespace pino
