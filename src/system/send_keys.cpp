/*
 * Turns a key text into a list of key-down, key-up and text actions, and finds and raises a
 * top-level window. KeyTextParser walks the text with one cursor: SendKeyString handles one
 * element and returns where the next one starts, recursing for groups and, through Modified, for
 * the element after a modifier sign. ParseSendKeyName handles a braced name, and every press is
 * appended to out_, which Run hands back. FindTopWindow picks a window from a list in two passes,
 * and ActivateWindow raises the pick and polls until it is in front or the wait runs out.
 */
#include "system/send_keys.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <charconv>

#include "core/event_loop.h"
#include "platform/virtual_keys.h"
#include "textdata/sjis_string.h"
#include "textdata/wildcard.h"

namespace pino {

namespace {

// Bit 8 of a scan value asks for Shift, and the low eight bits are the key; a negative scan value
// means no key types the character.
constexpr int kShiftBit = 1 << 8;

// Several names share one key, such as ESC and ESCAPE, or BS, BKSP and BACKSPACE. The table's keys
// are all below 256, so they never carry the Shift bit.
struct KeyName {
  std::string_view name;
  int key;
};
// Searched in this order; the first equal name wins.
constexpr std::array<KeyName, 42> kKeyNames{{
    {"CAPSLOCK", 20}, {"NUMLOCK", 144}, {"SCROLLOCK", 145}, {"ESCAPE", 27}, {"ESC", 27},     {"ENTER", 13},
    {"HELP", 47},     {"PRTSC", 44},    {"TAB", 9},         {"BREAK", 3},   {"CLEAR", 12},   {"BACKSPACE", 8},
    {"BS", 8},        {"BKSP", 8},      {"DELETE", 46},     {"DEL", 46},    {"INSERT", 45},  {"LEFT", 37},
    {"RIGHT", 39},    {"UP", 38},       {"DOWN", 40},       {"PGUP", 33},   {"PGDN", 34},    {"HOME", 36},
    {"END", 35},      {"F1", 112},      {"F2", 113},        {"F3", 114},    {"F4", 115},     {"F5", 116},
    {"F6", 117},      {"F7", 118},      {"F8", 119},        {"F9", 120},    {"F10", 121},    {"F11", 122},
    {"F12", 123},     {"F13", 124},     {"F14", 125},       {"F15", 126},   {"F16", 127},    {"IME", 25},
}};

// Upper-cases both sides byte by byte, so {enter}, {Enter} and {ENTER} all find the same entry;
// strings of different lengths never match.
bool SameAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

class KeyTextParser {
 public:
  explicit KeyTextParser(std::string_view text) : text_(text) {}

  // Every SendKeyString call consumes at least one byte, so the loop always ends.
  std::vector<TKeyAction> Run() {
    size_t pos = 0;
    while (pos < text_.size()) pos = SendKeyString(pos);
    return std::move(out_);
  }

 private:
  // Each key is a down immediately followed by its up; the text field stays empty for key actions.
  void Press(int key) {
    out_.push_back({TKeyAction::Kind::Down, key, {}});
    out_.push_back({TKeyAction::Kind::Up, key, {}});
  }
  // A scanned key: Shift held around it when its shift state asks for it.
  void PressScanned(int scan) {
    // A character that no key types is dropped with no output.
    if (scan < 0) return;
    const bool shift = (scan & kShiftBit) != 0;
    if (shift) out_.push_back({TKeyAction::Kind::Down, kVkShift, {}});
    Press(scan & 0xFF);
    if (shift) out_.push_back({TKeyAction::Kind::Up, kVkShift, {}});
  }

  // One element; returns the position after it.
  size_t SendKeyString(size_t pos) {
    const unsigned char c = static_cast<unsigned char>(text_[pos]);
    // The lead byte and its trail byte are sent together as one text action, so double-byte
    // characters never go through key scanning.
    if (IsLeadByte(c)) {
      if (pos + 1 >= text_.size()) return text_.size();  // a lead byte without its trail byte
      out_.push_back({TKeyAction::Kind::Text, 0, std::string(text_.substr(pos, 2))});
      return pos + 2;
    }
    switch (c) {
      // A modifier covers exactly one element, which may be a whole group: "+(ab)" holds Shift
      // over both keys, while "+ab" holds it only over a.
      case '+': return Modified(kVkShift, pos + 1);
      case '^': return Modified(kVkControl, pos + 1);
      case '%': return Modified(kVkMenu, pos + 1);
      case '(': {
        ++pos;
        while (pos < text_.size() && text_[pos] != ')') pos = SendKeyString(pos);
        // Steps over the ")" when there is one; without one, pos is already at the end.
        return pos < text_.size() ? pos + 1 : pos;
      }
      case '~': Press(kVkReturn); return pos + 1;
      case '{': return ParseSendKeyName(pos + 1);
      default: break;
    }
    const int scan = VkKeyScanJis(c);
    if (scan < 0 && c >= 0xA1 && c <= 0xDF) {
      // Half-width kana have no key of their own outside kana mode; they
      // are typed as characters, as double-byte characters are.
      out_.push_back({TKeyAction::Kind::Text, 0, std::string(1, static_cast<char>(c))});
    } else {
      PressScanned(scan);
    }
    return pos + 1;
  }

  // The modifier's up is sent even when the text ends right after the sign, so no modifier stays
  // held; a final "^" gives a Control down and up with nothing between.
  size_t Modified(int modifier, size_t pos) {
    out_.push_back({TKeyAction::Kind::Down, modifier, {}});
    if (pos < text_.size()) pos = SendKeyString(pos);
    out_.push_back({TKeyAction::Kind::Up, modifier, {}});
    return pos;
  }

  // After "{": NAME, optionally a blank and a count, then "}".
  size_t ParseSendKeyName(size_t pos) {
    if (pos >= text_.size()) return text_.size();
    size_t end = pos;
    // A "}" right after "{" is itself the name, so "{}}" presses the key that types "}".
    if (text_[pos] == '}') {
      end = pos + 1;
    } else {
      while (end < text_.size() && text_[end] != ' ' && text_[end] != '}') end += CharLen(text_, end);
      if (end > text_.size()) end = text_.size();
    }
    const std::string_view name = text_.substr(pos, end - pos);
    pos = end;
    // A text that ends before the closing brace sends nothing.
    if (pos >= text_.size()) return text_.size();
    long long count = 1;
    // Everything between the blank and the next "}" must be a number. "{LEFT 3}" presses LEFT
    // three times, while "{LEFT x}" or "{LEFT }" sets count to 0 and presses nothing; the element
    // is consumed either way.
    if (text_[pos] == ' ') {
      const size_t close = text_.find('}', pos + 1);
      if (close == std::string_view::npos) return text_.size();
      const std::string_view digits = text_.substr(pos + 1, close - pos - 1);
      count = 0;
      const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
      if (ec != std::errc() || ptr != digits.data() + digits.size()) count = 0;
      pos = close;
    }
    ++pos;  // the closing brace
    int scan = -1;
    // Table names are tried first; only a one-byte name that no entry matches falls back to the
    // key that types that character, so "{a}" types a.
    for (const KeyName& k : kKeyNames) {
      if (SameAsciiNoCase(name, k.name)) {
        scan = k.key;
        break;
      }
    }
    if (scan < 0 && name.size() == 1) scan = VkKeyScanJis(static_cast<unsigned char>(name[0]));
    // An unknown name is still consumed up to its closing brace and sends nothing.
    if (scan < 0) return pos;
    for (long long i = 0; i < count; ++i) PressScanned(scan);
    return pos;
  }

  std::string_view text_;
  std::vector<TKeyAction> out_;
};

}  // namespace

std::vector<TKeyAction> ParseSendKeys(std::string_view text) { return KeyTextParser(text).Run(); }

// The first pass needs the exact title and the exact class, skipping whichever of the two is
// empty. The second pass ignores the class: with a title it accepts a prefix or wildcard match,
// and without one it matches by process id. Example: the title "Memo" picks "Memo - a.txt" when no
// window is titled exactly "Memo".
uint64_t FindTopWindow(const std::vector<TTopWindow>& windows, std::string_view title, std::string_view className,
                       long processId) {
  if (!title.empty() || !className.empty()) {
    for (const TTopWindow& w : windows) {
      if (!title.empty() && w.title != title) continue;
      if (!className.empty() && w.className != className) continue;
      return w.id;
    }
  }
  for (const TTopWindow& w : windows) {
    if (!title.empty()) {
      if (w.title.compare(0, title.size(), title) == 0 && w.title.size() >= title.size()) return w.id;
      if (WildMatch(w.title, title)) return w.id;
    } else if (processId != 0 && w.processId == processId) {
      return w.id;
    }
  }
  return 0;
}

bool ActivateWindow(IWindowList& windows, IEventLoop* loop, std::string_view title, std::string_view className,
                    long processId) {
  const uint64_t id = FindTopWindow(windows.VisibleWindows(), title, className, processId);
  // An id of 0 means no window matched, and nothing is raised.
  if (id == 0) return false;
  windows.RaiseWindow(id);
  // Checks the foreground up to 514 times with 10 ms waits between checks. With an event loop the
  // waits also process events, and a Wait that returns false ends the polling after one last
  // check.
  for (int count = 0;; ++count) {
    if (windows.ForegroundWindow() == id) return true;
    if (count >= 513) return false;
    if (loop) {
      if (!loop->Wait(10)) return windows.ForegroundWindow() == id;
    } else {
      ::usleep(10 * 1000);
    }
  }
}

}  // namespace pino
