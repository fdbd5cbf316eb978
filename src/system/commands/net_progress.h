// The progress form as the FTP and HTTP commands use it: shown when
// 進行度表示ダイアログ is exactly "1", its label set in any case, hidden when
// the command ends (also when it fails).
#pragma once

#include <string>

#include "core/dialog_host.h"
#include "core/pino.h"
#include "system/curl_transfer.h"

namespace pino::syscmd {

inline IProgressForm* ProgressForm(TfrmPino& frm) { return frm.dialogs ? &frm.dialogs->Progress() : nullptr; }

inline bool ProgressSwitchOn(TfrmPino& frm) {
  const PHashNode& node = frm.base.Held(HeldWord::ShowProgressDialog);
  return node && node->GetValue() == "1";
}

class ProgressScope {
 public:
  ProgressScope(TfrmPino& frm, const std::string& message) : form_(ProgressForm(frm)) {
    if (!form_) return;
    if (ProgressSwitchOn(frm)) form_->Show();
    if (!message.empty()) form_->SetMessage(message);
  }
  ~ProgressScope() {
    if (form_) form_->Hide();
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  void SetMessage(const std::string& message) {
    if (form_) form_->SetMessage(message);
  }

 private:
  IProgressForm* form_;
};

inline TransferWatch WatchOf(TfrmPino& frm, TransferStop* stop) { return TransferWatch{ProgressForm(frm), frm.loop, stop}; }

}  // namespace pino::syscmd
