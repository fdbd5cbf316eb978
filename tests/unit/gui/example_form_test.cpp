// examples/form.pnt run as shipped, offscreen, and used as a person would:
// names typed and added with the button, one removed by a double click, the
// label counting along, and the window closed at the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <string>

#include "core/errors.h"
#include "core/pino.h"
#include "core/registry.h"
#include "core/source_conv.h"
#include "core/startup.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_layer.h"
#include "platform/qt/qt_text.h"
#include "library/commands.h"
#include "../support/run_script.h"
#include "gui_test_util.h"

using namespace pino;

namespace {

// Literals in this file are compiled to Shift_JIS, as the runtime's own are.
QString Q(const char* sjis) { return platform::ToQString(sjis); }

class ExampleFormTest : public ::testing::Test {
 protected:
  TfrmPino frm;
  TMainWindow window{[] { return true; }};

  void SetUp() override {
    static const bool registered = [] {
      AddHandlerRegistration(RegisterPartCommands);
      AddHandlerRegistration(RegisterStringCommands);
      AddHandlerRegistration(RegisterArrayCommands);
      AddHandlerRegistration(RegisterTableCommands);
      return true;
    }();
    (void)registered;
    test::AttachMainWindow(frm, window);
    ErrorLog().Clear();
  }

  void RunExample(const std::string& name) {
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(std::string(PINO_TEST_DATA) + "/../../examples/" + name, bytes));
    test::RunScriptText(frm, ScriptTextFromBytes(bytes));
  }

  template <class T>
  T* Part(const std::string& name) {
    TObjNode* record = frm.base.parts.FindByName(name);
    EXPECT_NE(record, nullptr) << "no part";
    return record ? qobject_cast<T*>(window.Parts().WidgetOf(record)) : nullptr;
  }

  QStringList Items(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
};

TEST_F(ExampleFormTest, NamesAreAddedRemovedAndCounted) {
  RunExample("form.pnt");
  ASSERT_EQ(ErrorLog().Text(), "");
  auto* edit = Part<QLineEdit>("名前エディタ");
  auto* button = Part<QPushButton>("追加ボタン");
  auto* list = Part<QListWidget>("名簿リスト");
  auto* label = Part<QLabel>("人数ラベル");
  ASSERT_TRUE(edit && button && list && label);
  EXPECT_EQ(button->text(), Q("追加"));
  EXPECT_EQ(label->text(), Q("0人"));

  // Typed names, one with blanks around it and characters whose second byte
  // is a backslash.
  for (const char* typed : {"山田", "  表ソ子 ", "佐藤"}) {
    edit->setText(Q(typed));
    button->click();
    EXPECT_EQ(edit->text(), "");
  }
  EXPECT_EQ(Items(list), QStringList({Q("山田"), Q("表ソ子"), Q("佐藤")}));
  EXPECT_EQ(label->text(), Q("3人"));
  // A blank entry adds nothing and stays for the user to fix.
  edit->setText("   ");
  button->click();
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(edit->text(), "   ");

  // A double click on the middle name removes it.
  QRect middle = list->visualItemRect(list->item(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, middle.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, middle.center());
  EXPECT_EQ(Items(list), QStringList({Q("山田"), Q("佐藤")}));
  EXPECT_EQ(label->text(), Q("2人"));
  EXPECT_EQ(ErrorLog().Text(), "");

  // The program asks nothing when its window is closed.
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
