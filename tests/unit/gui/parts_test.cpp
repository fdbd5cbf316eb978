// The part layer on the offscreen platform: the Qt class behind each kind,
// alignment re-applied on resize, the main window's drawing kept through a
// resize with its change event, the task tray, and the name rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <map>
#include <string>

#include "core/pino.h"
#include "gui/main_window.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "platform/qt/qt_text.h"
#include "gui_test_util.h"

using namespace pino;

namespace {

// Each test gets a fresh interpreter and main window, joined in SetUp before any part is made, so
// part ids and names start over for every test.
class PartsTest : public ::testing::Test {
 protected:
  TfrmPino frm;
  // The window takes a callback, and here it always answers true.
  TMainWindow window{[] { return true; }};

  void SetUp() override {
    test::AttachMainWindow(frm, window);
  }

  // Finds a part's record by name in the interpreter's part list. The tests treat a null result as
  // "no such part".
  TObjNode* RecordOf(const std::string& name) { return frm.base.parts.FindByName(name); }
  // Goes from a name to its record and then to the widget the part layer keeps for that record.
  QWidget* WidgetOf(const std::string& name) { return window.Parts().WidgetOf(RecordOf(name)); }
};

// Stands in for the desktop tray: it only records the last tip and whether it is shown, and Show
// reports success every time.
class FakeTray : public ITrayIcon {
 public:
  bool Show(const QIcon&, const QString& tip) override {
    shown = true;
    this->tip = tip;
    return true;
  }
  // Update replaces the tip and leaves the shown flag as it was.
  void Update(const QIcon&, const QString& tip) override { this->tip = tip; }
  void Hide() override { shown = false; }
  bool shown = false;
  QString tip;
};

TEST_F(PartsTest, EachKindHasItsQtClass) {
  // className reports the nearest class that has its own meta object. So the image view, which the
  // dynamic_cast below finds as a TImageView, reads as QWidget, and so does the form.
  const std::map<std::string, const char*> expected = {
      {"ボタン", "QPushButton"},     {"エディタ", "QLineEdit"},       {"イメージ", "QWidget"},
      {"バー", "QScrollBar"},        {"コンボ", "QComboBox"},         {"リスト", "QListWidget"},
      {"メモ", "QPlainTextEdit"},    {"フォーム", "QWidget"},         {"グリッド", "QTableWidget"},
      {"ラベル", "QLabel"},          {"チェック", "QCheckBox"},       {"パネル", "QFrame"},
      {"ラジオ", "QGroupBox"},       {"スクロール", "QScrollArea"},   {"タブページ", "QTabWidget"},
      {"ツリー", "QTreeWidget"},     {"リッチエディタ", "QTextEdit"}, {"ポップアップ", "QMenu"},
  };
  for (const auto& [kind, className] : expected) {
    // Each name is 部品 followed by the kind word, so every name ends in its kind.
    const std::string name = "部品" + kind;
    window.CreatePart(name, kind, TPartPosition{});
    TObjNode* record = RecordOf(name);
    ASSERT_NE(record, nullptr) << kind;
    EXPECT_EQ(record->kind, PartKindOfWord(kind));
    // A control holds either a widget or a bare QObject. The widget is checked first, and the
    // object is the fallback.
    auto* control = static_cast<TPartControl*>(record->control);
    QObject* object = control->widget ? static_cast<QObject*>(control->widget.data()) : control->object.data();
    ASSERT_NE(object, nullptr) << kind;
    EXPECT_STREQ(object->metaObject()->className(), className) << kind;
    // The tag property ties each Qt object back to its record by id.
    EXPECT_EQ(object->property(kPartTagProperty).toInt(), record->id) << kind;
  }
  // The image kinds paint a picture; a form has its own "img".
  EXPECT_NE(dynamic_cast<TImageView*>(WidgetOf("部品イメージ")), nullptr);
  EXPECT_NE(FormImageOf(WidgetOf("部品フォーム")), nullptr);
  // A form is a top-level window, while an ordinary part such as the button is a child of the main
  // window itself.
  EXPECT_TRUE(WidgetOf("部品フォーム")->isWindow());
  EXPECT_EQ(WidgetOf("部品ボタン")->parentWidget(), &window);
}

TEST_F(PartsTest, DestroyedControlReadsAsGoneAndIsFreedLater) {
  window.CreatePart("消すボタン", "ボタン", TPartPosition{false, 5, 5});
  TObjNode* record = RecordOf("消すボタン");
  const int id = record->id;
  QPointer<QWidget> widget = WidgetOf("消すボタン");
  ASSERT_TRUE(window.DestroyPart(id));
  // The QPointer stays non-null until the object is really deleted.
  EXPECT_TRUE(widget);  // hidden at once, freed in the event loop
  EXPECT_TRUE(widget->isHidden());
  // The record and its name word are gone at once, before the widget is freed.
  EXPECT_EQ(frm.base.parts.GetItem(id), nullptr);
  EXPECT_EQ(frm.base.words.Find("消すボタン", false), nullptr);
  // Only deferred deletions are flushed here, and that is when the QPointer becomes null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(widget);
  // The freed id no longer reads as alive, while id 0 stays alive.
  EXPECT_FALSE(window.PartAlive(id));
  EXPECT_TRUE(window.PartAlive(0));  // 母艦
}

TEST_F(PartsTest, APartMayDestroyItselfFromItsOwnEvent) {
  window.CreatePart("自爆ボタン", "ボタン", TPartPosition{false, 0, 0});
  const int id = RecordOf("自爆ボタン")->id;
  QPointer<QPushButton> button = qobject_cast<QPushButton*>(WidgetOf("自爆ボタン"));
  ASSERT_TRUE(button);
  bool handlerEnded = false;
  // The handler destroys its own sender in the middle of the click. The QPointer shows whether the
  // button was freed during the call.
  QObject::connect(button, &QPushButton::clicked, [&] {
    window.DestroyPart(id);
    // Still usable here: it is freed only after the event has ended.
    handlerEnded = button && button->isHidden();
  });
  button->click();
  EXPECT_TRUE(handlerEnded);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(button);
}

TEST_F(PartsTest, OntoATabPageThePartLandsOnTheActivePage) {
  window.CreatePart("頁タブページ", "タブページ", TPartPosition{false, 0, 0});
  window.CreatePart("載るボタン", "ボタン", TPartPosition{false, 0, 0});
  TObjNode& tabs = *RecordOf("頁タブページ");
  TObjNode& button = *RecordOf("載るボタン");
  // No page yet: nothing to land on.
  EXPECT_FALSE(window.Parts().Reparent(button, tabs));
  auto* widget = qobject_cast<QTabWidget*>(WidgetOf("頁タブページ"));
  widget->addTab(new QWidget, "1");
  QWidget* second = new QWidget;
  widget->addTab(second, "2");
  // The second page is made current, so the button must land on that page's widget and not on the
  // first.
  widget->setCurrentIndex(1);
  ASSERT_TRUE(window.Parts().Reparent(button, tabs));
  EXPECT_EQ(WidgetOf("載るボタン")->parentWidget(), second);
  // The tab part's destruction takes the button along.
  ASSERT_TRUE(window.DestroyPart(tabs.id));
  EXPECT_EQ(frm.base.parts.GetItem(button.id), nullptr);
  EXPECT_EQ(frm.base.words.Find("載るボタン", false), nullptr);
}

TEST_F(PartsTest, AlignmentIsReappliedOnResize) {
  window.CreatePart("台パネル", "パネル", TPartPosition{false, 0, 0});
  window.CreatePart("上ボタン", "ボタン", TPartPosition{false, 0, 0});
  window.CreatePart("全体メモ", "メモ", TPartPosition{false, 0, 0});
  window.CreatePart("右リスト", "リスト", TPartPosition{false, 0, 0});
  QWidget* panel = WidgetOf("台パネル");
  SetAlignment(panel, PartAlign::Top);
  SetAlignment(WidgetOf("全体メモ"), PartAlign::Client);
  SetAlignment(WidgetOf("右リスト"), PartAlign::Right);
  window.resize(500, 300);
  // processEvents delivers the resize, and the alignment is redone only then.
  QCoreApplication::processEvents();
  // Worked through at 500 by 300: Top takes the full width, 41 high. Right then takes 121 at the
  // right edge below it (x 379, height 259). Client fills the rest: 379 by 259 at (0, 41).
  EXPECT_EQ(panel->geometry(), QRect(0, 0, 500, 41));
  EXPECT_EQ(WidgetOf("右リスト")->geometry(), QRect(500 - 121, 41, 121, 300 - 41));
  EXPECT_EQ(WidgetOf("全体メモ")->geometry(), QRect(0, 41, 500 - 121, 300 - 41));
  // Inside a panel the same holds.
  ASSERT_TRUE(window.Parts().Reparent(*RecordOf("上ボタン"), *RecordOf("台パネル")));
  // Inside the panel, Left spans the whole height of the panel's contents rect and keeps a width
  // of 75.
  SetAlignment(WidgetOf("上ボタン"), PartAlign::Left);
  // Resizing the window again must carry the realignment down into the panel's children.
  window.resize(600, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->width(), 600);
  EXPECT_EQ(WidgetOf("上ボタン")->geometry(), QRect(panel->contentsRect().left(), panel->contentsRect().top(), 75,
                                                   panel->contentsRect().height()));
}

TEST_F(PartsTest, ResizeKeepsTheDrawingAndRunsTheChangeEvent) {
  std::vector<std::pair<int, int>> events;
  // The hook records every (part id, event slot) pair the layer fires.
  window.Parts().partEvent = [&](int id, int slot) { events.emplace_back(id, slot); };
  TImageView* img = window.Parts().MainImage();
  {
    // The painter's scope ends before the resize, so the red square is finished on the old
    // picture.
    QPainter painter(&img->Picture());
    painter.fillRect(0, 0, 10, 10, Qt::red);
  }
  window.resize(700, 450);
  QCoreApplication::processEvents();
  EXPECT_EQ(img->geometry(), QRect(0, 0, 700, 450));
  // The picture grows to the new size, keeps the red corner, and fills the new area with white.
  EXPECT_EQ(img->Picture().size(), QSize(700, 450));
  EXPECT_EQ(img->Picture().pixelColor(5, 5), QColor(Qt::red));
  EXPECT_EQ(img->Picture().pixelColor(690, 440), QColor(Qt::white));
  ASSERT_FALSE(events.empty());
  // The last event fired is slot 7 of part 0, the main window.
  EXPECT_EQ(events.back(), std::make_pair(0, 7));
}

TEST_F(PartsTest, TrayTipIsTheCaptionCutOnACharacter) {
  auto tray = std::make_unique<FakeTray>();
  FakeTray* fake = tray.get();
  window.Parts().SetTray(std::move(tray));
  // 62 ASCII bytes and a double-byte character: 64 bytes, cut before it.
  const std::string title = std::string(62, 'a') + "表示";
  window.setWindowTitle(platform::ToQString(title));
  window.Parts().ShowTrayIcon(true);
  EXPECT_TRUE(fake->shown);
  EXPECT_EQ(fake->tip, QString(62, QLatin1Char('a')));
  // Showing the icon also sets the interpreter's own tray flag.
  EXPECT_TRUE(frm.base.taskTrayShown);
  window.Parts().ShowTrayIcon(false);
  EXPECT_FALSE(fake->shown);
}

TEST(PartNames, KindsCaptionsAndCuts) {
  struct Case {
    const char* name;
    int kind;
  };
  // A name ending in no kind word, and the empty name, give -1. 本Tエディタ gives kPartEditor rather
  // than kPartEdit, and ソボタン is still a button.
  for (const Case& c : {Case{"OKボタン", kPartButton}, Case{"名前エディタ", kPartEdit}, Case{"文リッチエディタ", kPartRich},
                        Case{"本Tエディタ", kPartEditor}, Case{"表", -1}, Case{"メニュー", kPartMenu},
                        Case{"ソボタン", kPartButton}, Case{"", -1}}) {
    EXPECT_EQ(PartKindEndingName(c.name), c.kind) << c.name;
  }
  EXPECT_EQ(PartCaption("OKボタン", "ボタン"), "OK");
  // A name that is only the kind word keeps it as its caption instead of becoming empty.
  EXPECT_EQ(PartCaption("ボタン", "ボタン"), "ボタン");
  // A trail byte that looks like the start of the suffix is no match.
  EXPECT_EQ(StripSuffix("\x83\x60" "A", "`A"), "\x83\x60" "A");
  // The limit counts bytes. At 3 the two bytes of 表 would be split, so the cut falls after "ab". A
  // limit of 4 holds all of it.
  EXPECT_EQ(CutOnCharBoundary("ab表", 3), "ab");
  EXPECT_EQ(CutOnCharBoundary("ab表", 4), "ab表");
  // Listed faces map to Noto faces, and any other name passes through unchanged.
  EXPECT_EQ(SubstituteFontFace("ＭＳ Ｐゴシック"), "Noto Sans CJK JP");
  EXPECT_EQ(SubstituteFontFace("fixedsys"), "Noto Sans Mono CJK JP");
  EXPECT_EQ(SubstituteFontFace("Serif"), "Serif");
  // Script values that hold チ (a trail byte 0x60) go through raw literals
  // whole; only a real backquote is doubled.
  EXPECT_EQ(TfrmPino::QuoteRawLiteral("チェック`"), "`チェック```");
}

}  // namespace
