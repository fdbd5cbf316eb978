// Entering the script from an event: a part's event, the script timer,
// a DDE macro or a socket.
#include "core/builtin_words.h"
#include "core/errors.h"
#include "core/pino.h"

namespace pino {

void TfrmPino::RunPartEvent(int id, int slot) {
  TObjNode* record = base.parts.GetItem(id);
  if (!record) throw EPino(FormatErrorMsg(base, "部品\"%s\"が特定できません。", std::to_string(id)));
  if (base.quitRequested) return;
  if (slot < 0 || slot >= kPartEventSlots) return;
  // The position is copied: the code may rebind the slot while it runs, and
  // the text it points into stays alive with the copy.
  const ProgPos target = record->eventPositions[static_cast<size_t>(slot)];
  if (target.IsNil()) return;

  if (const PHashNode& object = base.Held(HeldWord::EventObject)) {
    object->kind = kWordPart;
    object->id = record->id;
    object->part = record;
  }
  if (const PHashNode& so = base.Held(HeldWord::So)) {
    if (PHashNode word = base.words.Find(record->name, false)) {
      const std::string soName = so->name;
      so->Assign(*word);
      so->name = soName;
    }
  }

  RunEventLabel(target);
}

void TfrmPino::RunEventLabel(const ProgPos& target, const std::string& labelFile) {
  if (target.IsNil() || base.quitRequested) return;
  TRunControl control;
  control.kind = kRcEvent;
  control.first = base.pc;
  control.second = target;
  control.fileNumber = base.runControl.FileNumber(base.fileName);
  // A script that ran off the end of its text is as idle as one that waits.
  const bool idle = base.pc.IsNil() || base.pc.AtEnd();
  if (!idle) {
    // A statement is in progress (a wait, a modal dialog): the running loop
    // goes on at the event code, and the record brings it back; like a
    // call, the event's end closes a local scope of its own.
    base.words.PushScope();
    base.runControl.Push(control);
    base.pc = target;
    if (!labelFile.empty()) base.fileName = labelFile;
    return;
  }
  // The event's statements start with an empty argument stack. Texts on it
  // now belong to no statement of the event: a statement waiting at the end
  // of the text (a dialog on the last line) gets its own back afterwards,
  // and what a run that failed on its way out left is dropped. Whatever
  // this run leaves, finished or failed, goes with it.
  std::vector<std::string> waiting;
  if (base.pc.IsNil()) base.args.Clear();
  else waiting.swap(base.args.Items());
  auto leave = [&] {
    base.runControl.PopFrame();
    base.args.Clear();
    waiting.swap(base.args.Items());
  };
  base.runControl.PushFrame();
  base.words.PushScope();
  base.runControl.Push(control);
  base.pc = target;
  if (!labelFile.empty()) base.fileName = labelFile;
  try {
    RunProgram();
  } catch (...) {
    leave();
    throw;
  }
  leave();
}

}  // namespace pino
