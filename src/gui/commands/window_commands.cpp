// Commands of the main window (母艦…) and of form parts as windows.
#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <cmath>
#include <stdexcept>

#include "core/errors.h"
#include "core/packed_files.h"
#include "core/pino.h"
#include "core/source_conv.h"
#include "gui/commands/commands.h"
#include "gui/main_window.h"
#include "gui/part_kinds.h"
#include "gui/part_layer.h"
#include "platform/text.h"
#include "textdata/paths.h"

namespace pino {

namespace {

QWidget* Main(TfrmPino& frm) { return PartLayerOf(frm).MainWindow(); }

// Truncates the numeric argument toward zero and throws out_of_range when the result does not fit
// an int; NaN fails both comparisons and throws too. For example 3.9 gives 3, -3.9 gives -3, and
// 2147483648.0 throws.
int NumberArg(TfrmPino& frm) {
  const double d = std::trunc(frm.GetArgNum());
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) throw std::out_of_range("範囲チェックエラー");
  return static_cast<int>(d);
}

// Clears any minimum and maximum size, so a window held at a fixed size can be resized again.
void SetSizeable(QWidget* w) {
  w->setMinimumSize(0, 0);
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The form of a フォーム part named by the argument word.
QWidget* FormPartArg(TfrmPino& frm) {
  PHashNode word = frm.GetArgVar(false);
  TPartLayer& layer = PartLayerOf(frm);
  layer.MainRecord();
  // Only a word of part kind is looked up. Any other word, a record that is not a form, or a form
  // without a widget all end in the same EPino error naming the word.
  TObjNode* record = word->kind == kWordPart ? layer.Record(word->id) : nullptr;
  QWidget* form = record && record->kind == kPartForm ? layer.FormWidget(*record) : nullptr;
  if (!form) throw EPino(FormatText("部品\"%s\"は、\"%s\"ではありません。", {FormatArg(word->name), FormatArg("フォーム")}));
  return form;
}

// A word naming a form part, for the dialog commands.
TObjNode& DialogFormArg(TfrmPino& frm) {
  PHashNode word;
  // Any failure to read the argument becomes the one message asking for a form.
  try {
    word = frm.GetArgVar(false);
  } catch (const std::exception&) {
    throw std::runtime_error("引数にフォームを指定してください。");
  }
  TPartLayer& layer = PartLayerOf(frm);
  layer.MainRecord();
  TObjNode* record = word->kind == kWordPart ? layer.Record(word->id) : nullptr;
  // Besides being a form part, the record must still count as alive in the part layer.
  if (!record || record->kind != kPartForm || !layer.Alive(record))
    throw std::runtime_error("引数にフォームを指定してください。");
  return *record;
}

void CmdMaximizeMain(TfrmPino& frm) { Main(frm)->showMaximized(); }

void CmdMinimizeMain(TfrmPino& frm) {
  QWidget* main = Main(frm);
  // showNormal first leaves the maximized or full-screen state, then the size limits are cleared,
  // and only then is the window minimized.
  main->showNormal();
  SetSizeable(main);
  main->showMinimized();
}

void CmdRestoreMain(TfrmPino& frm) {
  TPartLayer& layer = PartLayerOf(frm);
  QWidget* main = layer.MainWindow();
  layer.SetCursorShown(true);
  // Undoes the two flags that full screen sets. Changing window flags hides a visible window,
  // which is why it is checked first and showNormal follows.
  if (main->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)) {
    main->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    main->setWindowFlag(Qt::FramelessWindowHint, false);
  }
  SetSizeable(main);
  main->showNormal();
}

void CmdFullScreenMain(TfrmPino& frm) {
  QWidget* main = Main(frm);
  main->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  main->setWindowFlag(Qt::FramelessWindowHint, true);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Full screen always covers the primary screen's geometry; with no screen at all a 1024x768 rect
  // at the origin is used.
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  main->setGeometry(area);
  main->showFullScreen();
}

// 母艦アイコン: an icon file (packed files first), else an イメージ part.
void CmdSetMainIcon(TfrmPino& frm) {
  const std::string name = frm.GetArgStr();
  // The packed files are tried first; only when extraction gives an empty name is the search path
  // used.
  std::string file = ExtractFromPackedFile(frm.base, name);
  if (file.empty()) file = FindFileInSearchPath(frm.base, name);
  const auto failed = [&] {
    return EPino(FormatErrorMsg(frm.base, "ファイル\"%s\"の、読み込みか書き込みに、失敗しました。", file));
  };
  QIcon icon;
  // An existing file must decode as an image, or the load error is thrown.
  if (FileExists(file)) {
    const QString path = QString::fromStdString(OsPath(file));
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) throw failed();
    icon = QIcon(QPixmap::fromImage(image));
  } else {
    // Otherwise the name, converted to half width, must be a known word. If that word is not an
    // image part, or its picture is empty, the icon stays empty and that empty icon is still set.
    const std::string partName = ConvTextToHalf(ConvToHalf(), name);
    PHashNode word = frm.base.words.Find(partName, false);
    if (!word) throw failed();
    TPartLayer& layer = PartLayerOf(frm);
    TObjNode* record = word->kind == kWordPart ? layer.Record(word->id) : nullptr;
    if (record && record->kind == kPartImage) {
      if (auto* view = dynamic_cast<TImageView*>(layer.WidgetOf(record)); view && !view->Picture().isNull())
        icon = QIcon(QPixmap::fromImage(view->Picture()));
    }
  }
  PartLayerOf(frm).SetApplicationIcon(icon);
}

// カーソル表示
void CmdShowCursor(TfrmPino& frm) { PartLayerOf(frm).SetCursorShown(NumberArg(frm) != 0); }

// 母艦浮上
void CmdRaiseMain(TfrmPino& frm) {
  QWidget* main = Main(frm);
  main->show();
  main->raise();
  main->activateWindow();
}

// 母艦スタイル設定: 0 no border, 1 fixed, 2 sizeable, 3 dialog, 4 and 5 tool
// windows (fixed, sizeable).
void CmdMainBorderStyle(TfrmPino& frm) {
  const int style = NumberArg(frm);
  // Only styles 0 to 5 are accepted; anything else throws before the layer is touched.
  if (style < 0 || style > 5) throw std::out_of_range("範囲チェックエラー");
  PartLayerOf(frm).SetMainBorderStyle(style);
}

// タスクトレイへアイコン表示
void CmdTrayIcon(TfrmPino& frm) { PartLayerOf(frm).ShowTrayIcon(NumberArg(frm) != 0); }

void CmdMaximizeForm(TfrmPino& frm) { FormPartArg(frm)->showMaximized(); }
void CmdMinimizeForm(TfrmPino& frm) { FormPartArg(frm)->showMinimized(); }
void CmdRestoreForm(TfrmPino& frm) { FormPartArg(frm)->showNormal(); }

// ダイアログ表示: the form in place of the main window, not modal.
void CmdShowDialogForm(TfrmPino& frm) {
  TObjNode& record = DialogFormArg(frm);
  // A record whose id is 0 is turned away with the same message.
  if (record.id == 0) throw std::runtime_error("引数にフォームを指定してください。");
  PartLayerOf(frm).ShowAsDialog(record);
}

// フォーム閉じる
void CmdCloseForm(TfrmPino& frm) {
  TObjNode& record = DialogFormArg(frm);
  // A form record without a widget is left alone.
  if (QWidget* form = PartLayerOf(frm).FormWidget(record)) form->close();
}

}  // namespace

// Binds each window command handler to its number in the handler table.
void RegisterWindowCommands(HandlerTable& table) {
  table.Set(306, CmdMaximizeMain);
  table.Set(307, CmdMinimizeMain);
  table.Set(308, CmdRestoreMain);
  table.Set(315, CmdSetMainIcon);
  table.Set(328, CmdFullScreenMain);
  table.Set(348, CmdShowCursor);
  table.Set(352, CmdRaiseMain);
  table.Set(381, CmdMainBorderStyle);
  table.Set(396, CmdTrayIcon);
  table.Set(406, CmdMaximizeForm);
  table.Set(407, CmdMinimizeForm);
  table.Set(408, CmdRestoreForm);
  table.Set(528, CmdShowDialogForm);
  table.Set(542, CmdCloseForm);
}

}  // namespace pino
