// The desktop clipboard for the editor. Other programs get the text as
// text/plain (UTF-8, "\n" line ends); a box selection also puts the same
// text in CP932 under kBoxMimeType, whose presence marks the clipboard's
// text as a box and whose bytes are what a box paste takes back.
#pragma once

#include <string>

#include "editor/editor.h"

namespace pino {

inline constexpr const char* kBoxMimeType = "application/x-pinotaru-editor-box";

class TQtEditorClipboard : public IEditorClipboard {
 public:
  bool HasText() const override;
  std::string Text() const override;
  bool IsBox() const override;
  void SetText(const std::string& text, bool box) override;
};

}  // namespace pino
