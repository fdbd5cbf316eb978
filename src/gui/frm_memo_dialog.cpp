/*
 * The memo dialog: a plain text editor with a context menu of edit actions, load and save buttons,
 * and OK and Cancel. Prepare sets the text, font and IME state, and Text reads the text back
 * through the line conversion. cancelled_ is reset on every showing and set to true only by the
 * Cancel button, which also empties the memo.
 */
#include "gui/frm_memo_dialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/dialog_form_util.h"
#include "platform/qt/qt_font.h"
#include "platform/qt/qt_text.h"

namespace pino {

using platform::FromQString;
using platform::FromQStringLines;
using platform::ToQString;
using platform::ToQStringLines;

namespace {

QFont MemoFont() { return platform::MakeQFontPx("ＭＳ ゴシック", 16); }

// In Qt's form this becomes "*.txt (*.txt)" and "すべてのファイル (*.*)".
const char* const kMemoFilter = "*.txt|*.txt|すべてのファイル|*.*";

// Adds a menu action with an object name and a shortcut.
QAction* MenuItem(QMenu* menu, const char* name, const char* caption, QKeySequence key) {
  QAction* a = menu->addAction(ToQString(caption));
  a->setObjectName(name);
  a->setShortcut(key);
  return a;
}

}  // namespace

TfrmMemoDialog::TfrmMemoDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("frmMemoDialog");
  setWindowTitle(ToQString("メモ帳"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
  setFont(DialogFormFont());
  resize(412, 323);

  Memo = new QPlainTextEdit(this);
  Memo->setObjectName("Memo");
  Memo->setFont(MemoFont());
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A custom context menu replaces the editor's default one with PopupMenu1, shown at the click
  // point in global coordinates.
  Memo->setContextMenuPolicy(Qt::CustomContextMenu);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  mnuUndo = MenuItem(PopupMenu1, "mnuUndo", "元に戻す", QKeySequence::Undo);
  PopupMenu1->addSeparator();
  mnuCopy = MenuItem(PopupMenu1, "mnuCopy", "コピー", QKeySequence::Copy);
  mnuCut = MenuItem(PopupMenu1, "mnuCut", "切り取り", QKeySequence::Cut);
  mnuPaste = MenuItem(PopupMenu1, "mnuPaste", "貼り付け", QKeySequence::Paste);
  PopupMenu1->addSeparator();
  mnuSelectAll = MenuItem(PopupMenu1, "mnuSelectAll", "全て選択", QKeySequence::SelectAll);
  connect(mnuUndo, &QAction::triggered, Memo, &QPlainTextEdit::undo);
  connect(mnuCopy, &QAction::triggered, Memo, &QPlainTextEdit::copy);
  connect(mnuCut, &QAction::triggered, Memo, &QPlainTextEdit::cut);
  connect(mnuPaste, &QAction::triggered, Memo, &QPlainTextEdit::paste);
  connect(mnuSelectAll, &QAction::triggered, Memo, &QPlainTextEdit::selectAll);
  connect(Memo, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu1->popup(Memo->mapToGlobal(pos)); });

  // Bottom panel: the load and save buttons on the left, OK and Cancel on a
  // panel that keeps to the right edge.
  auto* panel2 = new QFrame(this);
  Panel2 = panel2;
  panel2->setObjectName("Panel2");
  panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel2->setFixedHeight(41);
  auto* left = new QWidget(panel2);
  left->setFixedSize(64, 41);
  btnLoad = new QToolButton(left);
  btnLoad->setObjectName("btnLoad");
  btnLoad->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  btnLoad->setGeometry(8, 8, 25, 25);
  btnSave = new QToolButton(left);
  btnSave->setObjectName("btnSave");
  btnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  btnSave->setGeometry(32, 8, 25, 25);
  auto* right = new QWidget(panel2);
  right->setFixedSize(217, 41);
  btnOK = new QPushButton("&OK", right);
  btnOK->setObjectName("btnOK");
  btnOK->setGeometry(8, 8, 113, 25);
  btnCancel = new QPushButton(ToQString("キャンセル(&C)"), right);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(128, 8, 81, 25);
  auto* row = new QHBoxLayout(panel2);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(left);
  row->addStretch(1);
  row->addWidget(right);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(Memo, 1);
  column->addWidget(panel2);

  connect(btnOK, &QPushButton::clicked, this, [this] {
    cancelled_ = false;
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    // Because the memo is cleared on Cancel, Text() then returns an empty string.
    Memo->clear();
    cancelled_ = true;
    reject();
  });
  connect(btnLoad, &QToolButton::clicked, this, &TfrmMemoDialog::Load);
  connect(btnSave, &QToolButton::clicked, this, &TfrmMemoDialog::Save);
}

void TfrmMemoDialog::Prepare(const std::string& text, const DialogFont& font, ImeMode ime) {
  ApplyDialogFont(Memo, font, MemoFont());
  ApplyImeMode(Memo, ime);
  Memo->setPlainText(ToQStringLines(text));
}

std::string TfrmMemoDialog::Text() const { return FromQStringLines(Memo->toPlainText()); }

bool TfrmMemoDialog::LoadFromFile(const QString& path) {
  QFile f(path);
  // On an open or read failure it returns false and leaves the memo as it was.
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) return false;
  std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
  // A final line break ends the last line; it starts no new one.
  if (text.ends_with("\r\n"))
    text.resize(text.size() - 2);
  else if (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  Memo->setPlainText(ToQStringLines(text));
  return true;
}

bool TfrmMemoDialog::SaveToFile(const QString& path) const {
  // Every line ends with CR LF, the last one too.
  std::string text = Text();
  // "a\r\nb" is saved as "a\r\nb\r\n", while empty text writes an empty file.
  if (!text.empty() && !text.ends_with("\r\n")) text += "\r\n";
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  qint64 n = f.write(text.data(), static_cast<qint64>(text.size()));
  f.close();
  // Saving succeeds only when every byte was written and the file reports no error after closing.
  return n == static_cast<qint64>(text.size()) && f.error() == QFileDevice::NoError;
}

void TfrmMemoDialog::Load() {
  QFileDialog dlg(this, QString(), QDir::currentPath());
  dlg.setObjectName("dlgOpen");
  // Qt's own file dialog is used, not the native one.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setDefaultSuffix("txt");
  dlg.setNameFilters(ToQtNameFilters(kMemoFilter));
  // A cancelled dialog or an empty selection does nothing.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  const QString path = dlg.selectedFiles().front();
  if (!LoadFromFile(path))
    QMessageBox::warning(this, windowTitle(), ToQString("「") + path + ToQString("」が読込めません。"));
}

void TfrmMemoDialog::Save() {
  QFileDialog dlg(this, QString(), QDir::currentPath());
  dlg.setObjectName("dlgSave");
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix("txt");
  dlg.setNameFilters(ToQtNameFilters(kMemoFilter));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  const QString path = dlg.selectedFiles().front();
  if (!SaveToFile(path))
    QMessageBox::warning(this, windowTitle(), ToQString("「") + path + ToQString("」に保存できません。"));
}

void TfrmMemoDialog::showEvent(QShowEvent* event) {
  // Reset on every showing, so an earlier Cancel does not carry over.
  cancelled_ = false;
  CentreOnScreen(this);
  Memo->setFocus();
  QDialog::showEvent(event);
}

void TfrmMemoDialog::keyPressEvent(QKeyEvent* event) {
  // Escape does not close the memo: the text would go without a choice.
  if (event->key() == Qt::Key_Escape) {
    // Accepting the key stops QDialog's own Escape handling, which would otherwise reject the
    // dialog.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace pino
