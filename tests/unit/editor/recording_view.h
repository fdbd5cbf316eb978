// A window stand-in for the editor core's tests: it records what the core
// asks of it (repaints, pixel scrolls, the system caret) and answers with
// the null view's metrics unless a test changes them.
#pragma once

#include <vector>

#include "editor/editor_view.h"

namespace pino {

class TRecordingView : public NullEditorView {
 public:
  struct Scroll {
    int dx, dy;
    TRect clip;
  };

  int ClientWidth() const override { return clientWidth; }
  int ClientHeight() const override { return clientHeight; }
  void Invalidate(const TRect& r) override { invalidated.push_back(r); }
  void ScrollPixels(int dx, int dy, const TRect& clip) override { scrolls.push_back({dx, dy, clip}); }
  void CreateCaret(int w, int h) override {
    caretWidth = w;
    caretHeight = h;
  }
  bool Focused() const override { return focused; }
  void SetCursor(TCursor c) override { cursor = c; }

  void ClearRecord() {
    invalidated.clear();
    scrolls.clear();
  }
  // The smallest rectangle holding every invalidation (empty: none).
  TRect InvalidatedBounds() const {
    if (invalidated.empty()) return {};
    TRect b = invalidated.front();
    for (const TRect& r : invalidated) {
      b.Left = std::min(b.Left, r.Left);
      b.Top = std::min(b.Top, r.Top);
      b.Right = std::max(b.Right, r.Right);
      b.Bottom = std::max(b.Bottom, r.Bottom);
    }
    return b;
  }

  int clientWidth = 640, clientHeight = 480;
  bool focused = false;
  std::vector<TRect> invalidated;
  std::vector<Scroll> scrolls;
  int caretWidth = 0, caretHeight = 0;
  TCursor cursor = crDefault;
};

}  // namespace pino
