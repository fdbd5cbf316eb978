#include "core/dialog_commands.h"

#include <cmath>

#include "core/dialog_host.h"
#include "textdata/expand_tabs.h"
#include "textdata/sjis_string.h"

namespace pino {

namespace {

// Trunc of the tab width variable's numeric value; 8 when it is missing and
// 1 when it is not a usable width.
int TabWidthOf(TfrmPino& pino) {
  const PHashNode& node = pino.base.Held(HeldWord::TabWidth);
  if (!node) return 8;
  const double width = std::trunc(StrToNumber(node->GetValue()));
  if (!(width >= 1)) return 1;
  if (width > 1000000) return 1000000;
  return static_cast<int>(width);
}

}  // namespace

std::string SayText(std::string_view text, int tabWidth) {
  std::string shown;
  if (text.size() > kSayMaxBytes) {
    // Cut on a character boundary: a double-byte character that would lose
    // its trail byte is left out whole.
    size_t end = 0;
    while (end < text.size()) {
      const size_t len = CharLen(text, end);
      if (end + len > kSayMaxBytes) break;
      end += len;
    }
    shown.assign(text.substr(0, end));
    shown += "...";
  } else {
    shown.assign(text);
  }
  return ExpandTabs(shown, tabWidth);
}

void CmdSay(TfrmPino& pino) {
  const std::string text = pino.GetArgStr();
  if (!pino.dialogs) return;
  DialogRequest request;
  request.kind = DialogKind::Message;
  request.caption = pino.appTitle;
  request.message = SayText(text, TabWidthOf(pino));
  pino.dialogs->Show(request);
}

void RegisterDialogCommands(HandlerTable& table) { table.Set(12, CmdSay); }

}  // namespace pino
