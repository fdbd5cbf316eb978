// What the editor core needs of the window that shows it: font metrics and
// sizes, repainting and scrolling pixels, the system caret, focus, the
// mouse cursor, the scroll bars and the input-method caret. The core
// computes every pixel of its layout from these answers, so it runs and is
// tested without any window system; the Qt widget is one implementation.
#pragma once

#include <algorithm>

#include "editor/options.h"

namespace pino {

// A pixel rectangle; Right and Bottom are exclusive.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

inline TRect Intersect(const TRect& a, const TRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

enum TScrollBarKind : int { sbHorizontal, sbVertical };

class IEditorView {
 public:
  virtual ~IEditorView() = default;

  // --- Metrics ---
  // The advance of "x" in the editor font.
  virtual int CharWidth() const = 0;
  // The font's height with its leading.
  virtual int FontHeight() const = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  // Height of a horizontal and width of a vertical scroll bar.
  virtual int HScrollBarHeight() const = 0;
  virtual int VScrollBarWidth() const = 0;
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;

  // --- Painting ---
  // Marks a rectangle for repainting (without erasing it first).
  virtual void Invalidate(const TRect& r) = 0;
  // Moves the pixels inside clip by (dx, dy); what leaves clip is lost.
  // The core invalidates the strip that is left uncovered itself.
  virtual void ScrollPixels(int dx, int dy, const TRect& clip) = 0;
  // Paints what is marked, now.
  virtual void UpdateNow() = 0;

  // --- System caret ---
  virtual void CreateCaret(int width, int height) = 0;
  virtual void MoveCaret(int x, int y) = 0;
  virtual void ShowCaret() = 0;
  virtual void HideCaret() = 0;
  virtual void DestroyCaret() = 0;

  // --- Focus, cursor, scroll bars, input method ---
  virtual bool Focused() const = 0;
  virtual void SetFocus() = 0;
  virtual void SetCursor(TCursor cursor) = 0;
  virtual void ShowScrollBar(TScrollBarKind bar, bool show) = 0;
  // Range 0 .. max, page size and position.
  virtual void SetScrollBar(TScrollBarKind bar, int max, int page, int pos) = 0;
  virtual void SetScrollPos(TScrollBarKind bar, int pos) = 0;
  // Where the input method shows its composition: the caret cell.
  virtual void SetImeCaretRect(const TRect& r) = 0;
};

// The view of an editor without a window: 8 x 16 cells, a 640 x 480 client
// area on a 1920 x 1080 screen, never focused; painting goes nowhere.
class NullEditorView : public IEditorView {
 public:
  int CharWidth() const override { return 8; }
  int FontHeight() const override { return 16; }
  int ClientWidth() const override { return 640; }
  int ClientHeight() const override { return 480; }
  int HScrollBarHeight() const override { return 16; }
  int VScrollBarWidth() const override { return 16; }
  int ScreenWidth() const override { return 1920; }
  int ScreenHeight() const override { return 1080; }
  void Invalidate(const TRect&) override {}
  void ScrollPixels(int, int, const TRect&) override {}
  void UpdateNow() override {}
  void CreateCaret(int, int) override {}
  void MoveCaret(int, int) override {}
  void ShowCaret() override {}
  void HideCaret() override {}
  void DestroyCaret() override {}
  bool Focused() const override { return false; }
  void SetFocus() override {}
  void SetCursor(TCursor) override {}
  void ShowScrollBar(TScrollBarKind, bool) override {}
  void SetScrollBar(TScrollBarKind, int, int, int) override {}
  void SetScrollPos(TScrollBarKind, int) override {}
  void SetImeCaretRect(const TRect&) override {}
};

}  // namespace pino
