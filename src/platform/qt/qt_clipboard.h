// The desktop clipboard through Qt. Text crosses as UTF-8 with "\n" line
// ends, as other programs here expect; it comes back with CR LF. Offscreen
// the clipboard still works within the process. Needs a QGuiApplication.
#pragma once

#include "core/clipboard.h"

namespace pino {

class QtClipboard : public IClipboard {
 public:
  std::string GetText() override;
  void SetText(const std::string& text) override;
};

}  // namespace pino
