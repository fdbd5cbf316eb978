// The clipboard as the runtime uses it: plain text in and out. The program
// sets the window system's clipboard on TfrmPino; MemoryClipboard serves
// tests and runs without a window system.
#pragma once

#include <string>

namespace pino {

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // The clipboard's text (CP932, lines ended by CR LF); empty when it holds
  // no text.
  virtual std::string GetText() = 0;
  // Replaces the clipboard's contents with the text.
  virtual void SetText(const std::string& text) = 0;
};

// A clipboard that lives in the process.
class MemoryClipboard : public IClipboard {
 public:
  std::string GetText() override { return text_; }
  void SetText(const std::string& text) override { text_ = text; }

 private:
  std::string text_;
};

}  // namespace pino
