#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace pino {
namespace {

TEST(QtClipboardTest, JapaneseTextRoundTripOffscreen) {
  QtClipboard clipboard;
  const std::string text = "日本語の\r\nテキスト～";
  clipboard.SetText(text);
  // Other programs see UTF-8 text with "\n" line ends.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringView(u"日本語の\nテキスト～").toString());
  EXPECT_EQ(clipboard.GetText(), text);

  // Text another program put there comes back with CR LF.
  QGuiApplication::clipboard()->setText(QStringView(u"一\n二").toString());
  EXPECT_EQ(clipboard.GetText(), "一\r\n二");
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(clipboard.GetText(), "");
}

}  // namespace
}  // namespace pino
