// Key texts to key actions, the keyboard table behind them, and how
// ActivateWindow picks and waits for a window.
#include "system/send_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "core/fake_event_loop.h"

namespace pino {
namespace {

// "+N" key N down, "-N" key N up, "T<text>" text.
std::string Render(const std::vector<TKeyAction>& actions) {
  std::string out;
  for (const TKeyAction& a : actions) {
    if (!out.empty()) out += ' ';
    switch (a.kind) {
      case TKeyAction::Kind::Down: out += "+" + std::to_string(a.key); break;
      case TKeyAction::Kind::Up: out += "-" + std::to_string(a.key); break;
      case TKeyAction::Kind::Text: out += "T" + a.text; break;
    }
  }
  return out;
}

TEST(SendKeysTest, KeyTextElements) {
  struct Case {
    const char* text;
    const char* actions;
  };
  const Case cases[] = {
      {"{ENTER 3}", "+13 -13 +13 -13 +13 -13"},
      {"{enter}", "+13 -13"},
      {"~", "+13 -13"},
      {"{a 2}", "+65 -65 +65 -65"},
      {"{A}", "+16 +65 -65 -16"},
      {"{ENTER x}", ""},
      {"{ENTER -1}", ""},
      {"{NOSUCH}b", "+66 -66"},
      {"{F16}{f1}{Esc}{IME}", "+127 -127 +112 -112 +27 -27 +25 -25"},
      {"+(ab)", "+16 +65 -65 +66 -66 -16"},
      {"^c", "+17 +67 -67 -17"},
      {"%(fx)", "+18 +70 -70 +88 -88 -18"},
      {"+^a", "+16 +17 +65 -65 -17 -16"},
      {"({TAB}(a)b)c", "+9 -9 +65 -65 +66 -66 +67 -67"},
      {"(ab", "+65 -65 +66 -66"},
      {"+", "+16 -16"},
      {"{}}", "+16 +221 -221 -16"},
      {"{} 2}", "+16 +221 -221 -16 +16 +221 -221 -16"},
      {"{TAB", ""},
      {"a{TAB", "+65 -65"},
      {"{TAB 2", ""},
      {"{", ""},
      // JIS layout: Shift+2 is ", the key right of P is @, Shift+; is +.
      {"\"@_\\", "+16 +50 -50 -16 +192 -192 +16 +226 -226 -16 +220 -220"},
      {"A1 ", "+16 +65 -65 -16 +49 -49 +32 -32"},
      {"\r\t\b", "+13 -13 +9 -9 +8 -8"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(ParseSendKeys(c.text)), c.actions) << c.text;
}

TEST(SendKeysTest, DoubleByteCharactersGoAsText) {
  // 表 and ソ end in 0x5C, 形 in 0x60: none of them is a key of its own.
  EXPECT_EQ(Render(ParseSendKeys("日本")), "T日 T本");
  EXPECT_EQ(Render(ParseSendKeys("表ソ形~")), "T表 Tソ T形 +13 -13");
  EXPECT_EQ(Render(ParseSendKeys("+(表a)")), "+16 T表 +65 -65 -16");
  EXPECT_EQ(Render(ParseSendKeys("ｱ")), "Tｱ");
  // A braced name of a double-byte character is no key; reading goes on.
  EXPECT_EQ(Render(ParseSendKeys("{表 2}a")), "+65 -65");
  // A lead byte at the very end is dropped.
  EXPECT_EQ(Render(ParseSendKeys(std::string("a") + '\x82')), "+65 -65");
}

TEST(SendKeysTest, KeyboardTableRoundTrips) {
  for (int c = 0x20; c < 0x7F; ++c) {
    const int scan = VkKeyScanJis(static_cast<unsigned char>(c));
    ASSERT_GE(scan, 0) << c;
    EXPECT_EQ(CharOfVirtualKey(scan & 0xFF, (scan & 0x100) != 0), static_cast<char>(c)) << c;
  }
  EXPECT_EQ(VkKeyScanJis(0x7F), -1);
}

class FakeWindowList : public IWindowList {
 public:
  std::vector<TTopWindow> windows;
  uint64_t foreground = 0;
  uint64_t raised = 0;
  bool comesToFront = true;

  std::vector<TTopWindow> VisibleWindows() override { return windows; }
  bool RaiseWindow(uint64_t id) override {
    raised = id;
    return true;
  }
  uint64_t ForegroundWindow() override { return foreground; }
  void SendKeyActions(const std::vector<TKeyAction>&) override {}
};

TEST(ActivateWindowTest, FindsByExactTitlePrefixWildcardOrProcess) {
  const std::vector<TTopWindow> windows{
      {1, "メモ帳 - a.txt", "Notepad", 100},
      {2, "キー受信テスト", "Qt", 200},
      {3, "キー受信", "Qt", 200},
      {4, "表示 ソフト", "X", 300},
  };
  struct Case {
    const char* title;
    const char* className;
    long pid;
    uint64_t found;
  };
  const Case cases[] = {
      {"キー受信", "", 0, 3},           // an exact title beats an earlier prefix
      {"キー受信", "Notepad", 0, 2},   // exact only with the class; then the prefix
      {"メモ帳", "", 0, 1},             // prefix
      {"*a.txt", "", 0, 1},             // wildcard over the whole title
      {"*受信", "", 0, 3},
      {"表示*", "", 0, 4},              // a pattern ending in a trail byte 0x5C
      {"メモ帳 - a.txt ", "", 0, 0},    // longer than the title
      {"", "", 200, 2},                 // by process
      {"", "", 0, 0},                   // empty title and process 0: nothing
      {"なし", "", 100, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindTopWindow(windows, c.title, c.className, c.pid), c.found) << c.title;
  }
}

TEST(ActivateWindowTest, WaitsForTheForeground) {
  FakeWindowList list;
  list.windows = {{7, "ぴのたる", "", 1}};
  FakeEventLoop loop;
  // The window comes to the front a little later.
  loop.StartSingleShot(50, [&] { list.foreground = 7; });
  EXPECT_TRUE(ActivateWindow(list, &loop, "ぴの", "", 0));
  EXPECT_EQ(list.raised, 7u);
  EXPECT_LT(loop.Now(), 100);

  // One that never does is given up after about five seconds.
  FakeWindowList stuck;
  stuck.windows = {{8, "ぴのたる", "", 1}};
  FakeEventLoop loop2;
  EXPECT_FALSE(ActivateWindow(stuck, &loop2, "ぴのたる", "", 0));
  EXPECT_GE(loop2.Now(), 5000);
  EXPECT_LE(loop2.Now(), 5200);

  EXPECT_FALSE(ActivateWindow(stuck, &loop2, "", "", 0));
}

}  // namespace
}  // namespace pino
