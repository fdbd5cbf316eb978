// The runtime's own windows as the window list sees them offscreen: listed,
// brought to the front by a title prefix or pattern, and typed into.
#include "platform/qt/qt_window_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/qt/qt_event_loop.h"
#include "platform/text.h"
#include "system/send_keys.h"

namespace pino {
namespace {

QString Q(const std::string& sjis) { return QString::fromStdString(platform::Cp932ToUtf8(sjis)); }

class QtWindowListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    receiver_.setWindowTitle(Q("キー受信"));
    auto* layout = new QVBoxLayout(&receiver_);
    edit_ = new QLineEdit(&receiver_);
    layout->addWidget(edit_);
    QObject::connect(edit_, &QLineEdit::returnPressed, [this] { ++returns_; });
    other_.setWindowTitle(Q("別の窓"));
    receiver_.show();
    other_.show();
    untitled_.show();
    edit_->setFocus();
    loop_.Wait(20);
  }
  uint64_t IdOf(const QWidget& w) const { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&w)); }

  QWidget receiver_, other_, untitled_;
  QLineEdit* edit_ = nullptr;
  int returns_ = 0;
  QtWindowList list_;
  QtEventLoop loop_;
};

TEST_F(QtWindowListTest, ListsVisibleTitledWindowsAndActivatesByPrefixOrPattern) {
  std::vector<std::string> titles;
  for (const TTopWindow& w : list_.VisibleWindows()) titles.push_back(w.title);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "キー受信"), titles.end());
  EXPECT_NE(std::find(titles.begin(), titles.end(), "別の窓"), titles.end());
  EXPECT_EQ(titles.size(), 2u);  // the untitled window is not listed

  ASSERT_TRUE(ActivateWindow(list_, &loop_, "別の", "", 0));
  EXPECT_EQ(list_.ForegroundWindow(), IdOf(other_));
  EXPECT_EQ(list_.VisibleWindows().front().title, "別の窓");  // the foreground window is on top
  ASSERT_TRUE(ActivateWindow(list_, &loop_, "*受信", "", 0));
  EXPECT_EQ(list_.ForegroundWindow(), IdOf(receiver_));
  EXPECT_TRUE(ActivateWindow(list_, &loop_, "キー", "", 0));
  EXPECT_FALSE(ActivateWindow(list_, &loop_, "", "", 0));
}

TEST_F(QtWindowListTest, TypesKeysAndTextIntoTheFocus) {
  ASSERT_TRUE(ActivateWindow(list_, &loop_, "キー", "", 0));
  loop_.ProcessPendingEvents();
  list_.SendKeyActions(ParseSendKeys("+(ab)~{BS}c"));
  EXPECT_EQ(edit_->text(), "Ac");
  EXPECT_EQ(returns_, 1);
  list_.SendKeyActions(ParseSendKeys("日本{LEFT}@"));
  EXPECT_EQ(edit_->text(), Q("Ac日@本"));
  // Ctrl+A selects everything; a typed "x" replaces it.
  list_.SendKeyActions(ParseSendKeys("^ax"));
  EXPECT_EQ(edit_->text(), "x");
}

}  // namespace
}  // namespace pino
