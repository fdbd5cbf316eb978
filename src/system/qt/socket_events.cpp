#include "system/qt/socket_events.h"

#include "core/errors.h"

namespace pino {

void SetEventLabel(TfrmPino& frm, TEventLabel& slot) {
  const std::string label(TrimBlanks(frm.PopArgText()));
  if (label.empty()) {
    slot = TEventLabel();
    return;
  }
  PHashNode node = frm.base.words.Find(label, true);
  if (!node || node->kind != kWordLabel)
    throw EPino(FormatErrorMsg(frm.base, "未定義のラベル\"%s\"に、ジャンプしようとしました。", label));
  slot.pos = node->pos;
  slot.file = node->typeTag;
}

void SetSystemText(TfrmPino& frm, std::string_view name, std::string value) {
  PHashNode node = frm.base.words.Global().Find(name, false);
  if (!node) return;
  node->SetValue(std::move(value));
  node->typeTag.assign(1, 's');
}

void RunSocketEvent(TfrmPino& frm, const TEventLabel& label) {
  // A copy: the label may set its own slot again while it runs.
  const TEventLabel target = label;
  try {
    frm.RunEventLabel(target.pos, target.file);
  } catch (const EPino&) {
    frm.ShowErrorWindow();  // its line is in the log already
  } catch (const std::exception& e) {
    ErrorLog().AppendLine(e.what());
    frm.ShowErrorWindow();
  }
}

}  // namespace pino
