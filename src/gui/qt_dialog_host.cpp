/*
 * Turns each dialog request into a modal dialog and its answer. Show dispatches on the request's
 * kind to one ShowXxx method. Text prompts, lists, buttons, memos and key-value lists go to
 * runtime forms made once in the constructor. Yes/no boxes, file, folder and print dialogs are
 * built fresh on each call. The colour and font dialogs are made on first use and then kept. Every
 * method except ShowEditorProperties refuses a second request while its own dialog is already
 * open, answering it as cancelled.
 */
#include "gui/qt_dialog_host.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

#include "editor/editor_prop.h"
#include "editor/settings_stream.h"
#include "editor/widget/form_view_editor.h"
#include "gui/dialog_form_util.h"
#include "gui/frm_input_box.h"
#include "gui/frm_input_list.h"
#include "gui/frm_memo_dialog.h"
#include "gui/frm_msg_box.h"
#include "gui/frm_prog.h"
#include "gui/frm_select_button.h"
#include "gui/frm_select_dialog.h"
#include "platform/qt/qt_font.h"
#include "platform/qt/qt_text.h"

namespace pino {

using platform::FromQString;
using platform::ToQString;
using platform::ToQStringLines;

namespace {

// Builds a non-cancelled OK answer; the bare DialogAnswer{} returned elsewhere is the cancelled
// answer.
DialogAnswer Answered(std::string text = {}) {
  DialogAnswer a;
  a.cancelled = false;
  a.button = DialogButton::Ok;
  a.text = std::move(text);
  return a;
}

// Names in the file system cross as UTF-8.
std::string PathFromQt(const QString& path) { return FromQString(QDir::toNativeSeparators(path)); }
// Paths come in as UTF-8 and go straight to QString. Outgoing paths (PathFromQt) also switch to
// the platform's native separators.
QString PathToQt(const std::string& path) { return ToQString(path); }

// Strips spaces, tabs, CRs and LFs from both ends only. "  a\r\nb \n" becomes "a\r\nb", and an
// all-blank or empty text gives "".
std::string TrimBlanksAndBreaks(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

// Each runtime form exists for the host's whole life, so a form reopened by a later request is the
// same widget.
QtDialogHost::QtDialogHost()
    : msgBox_(std::make_unique<TfrmMsgBox>()),
      inputBox_(std::make_unique<TfrmInputBox>()),
      selectDialog_(std::make_unique<TfrmSelectDialog>()),
      memoDialog_(std::make_unique<TfrmMemoDialog>()),
      selectButton_(std::make_unique<TfrmSelectButton>()),
      inputList_(std::make_unique<TfrmInputList>()),
      prog_(std::make_unique<TfrmProg>()) {}

QtDialogHost::~QtDialogHost() = default;

void QtDialogHost::SetMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

IProgressForm& QtDialogHost::Progress() { return *prog_; }

// Falls back to the primary screen's width, then to 800 when there is no screen. mainWindow_ is a
// QPointer, so a destroyed window counts as none.
int QtDialogHost::MainWidth() const {
  if (mainWindow_) return mainWindow_->width();
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 800;
}

// Kinds sharing a dialog are told apart inside the handler by r.kind. A value that matches no case
// falls out of the switch and gets the cancelled answer.
DialogAnswer QtDialogHost::Show(const DialogRequest& r) {
  switch (r.kind) {
    case DialogKind::Message: return ShowMessage(r);
    case DialogKind::Error:
      // An error that stops the run is told on the terminal too, as a
      // headless run tells it.
      WriteConsoleText(r.message, stderr);
      return ShowMessage(r);
    case DialogKind::Input: return ShowInput(r);
    case DialogKind::YesNo:
    case DialogKind::YesNoCancel: return ShowYesNo(r);
    case DialogKind::ListEditable:
    case DialogKind::ListSelect: return ShowList(r);
    case DialogKind::Buttons: return ShowButtons(r);
    case DialogKind::Memo: return ShowMemo(r);
    case DialogKind::KeyValueList: return ShowKeyValueList(r);
    case DialogKind::Color: return ShowColor(r);
    case DialogKind::Font: return ShowFont(r);
    case DialogKind::OpenFile:
    case DialogKind::SaveFile: return ShowFile(r);
    case DialogKind::Folder: return ShowFolder(r);
    case DialogKind::PrintSetup: return ShowPrintSetup(r);
    case DialogKind::EditorProperties: return ShowEditorProperties(r);
  }
  return DialogAnswer{};
}

DialogAnswer QtDialogHost::ShowMessage(const DialogRequest& r) {
  TfrmMsgBox& f = *msgBox_;
  // The form is still visible when an event asks again during its exec(); the nested request gets
  // the cancelled answer.
  if (f.isVisible()) return DialogAnswer{};
  SetDialogCaption(&f, r.caption, "メッセージ");
  f.ApplyFont(r.font);
  f.SetMessageText(r.message);
  f.exec();
  // A message box always answers OK with empty text, however it was closed.
  return Answered();
}

DialogAnswer QtDialogHost::ShowInput(const DialogRequest& r) {
  TfrmInputBox& f = *inputBox_;
  if (f.isVisible()) return DialogAnswer{};
  SetDialogCaption(&f, r.caption, "尋ねる");
  f.Prepare(r.message, r.initialText, r.font, r.ime);
  f.exec();
  if (f.Cancelled()) return DialogAnswer{};
  return Answered(f.Result());
}

DialogAnswer QtDialogHost::ShowYesNo(const DialogRequest& r) {
  // The box is local to the call, so no visibility guard is needed.
  const bool withCancel = r.kind == DialogKind::YesNoCancel;
  QMessageBox box(mainWindow_);
  box.setObjectName(withCancel ? "dlgYesNoCancel" : "dlgYesNo");
  box.setIcon(QMessageBox::Question);
  box.setWindowTitle(ToQString(r.caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQStringLines(r.message));
  QPushButton* yes = box.addButton(QMessageBox::Yes);
  QPushButton* no = box.addButton(QMessageBox::No);
  yes->setText(ToQString("はい(&Y)"));
  no->setText(ToQString("いいえ(&N)"));
  QPushButton* cancel = nullptr;
  if (withCancel) {
    cancel = box.addButton(QMessageBox::Cancel);
    cancel->setText(ToQString("キャンセル"));
  }
  box.setDefaultButton(yes);
  // With Escape bound to No, Escape on the two-way box is reported as a real No click.
  box.setEscapeButton(withCancel ? cancel : no);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  DialogAnswer a;
  // The else branch covers the Cancel button and a close with no button clicked (clickedButton()
  // is null).
  if (clicked == yes || clicked == no) {
    a.cancelled = false;
    a.button = clicked == yes ? DialogButton::Yes : DialogButton::No;
  } else {
    // Closed without a choice: No for the two-way box, Cancel for the three-way.
    a.cancelled = withCancel;
    a.button = withCancel ? DialogButton::Cancel : DialogButton::No;
  }
  return a;
}

DialogAnswer QtDialogHost::ShowList(const DialogRequest& r) {
  TfrmSelectDialog& f = *selectDialog_;
  if (f.isVisible()) return DialogAnswer{};
  SetDialogCaption(&f, r.caption, "選択");
  f.Prepare(r.message, r.items, r.initialText, r.kind == DialogKind::ListEditable, r.font, r.ime);
  f.exec();
  if (f.Cancelled()) return DialogAnswer{};
  DialogAnswer a = Answered(f.Result());
  // Besides the text, a list answer carries the position the form reports, since an editable list
  // may return text that is not among the items.
  a.index = f.ResultIndex();
  return a;
}

DialogAnswer QtDialogHost::ShowButtons(const DialogRequest& r) {
  if (r.items.empty()) {
    // Nothing to choose: the message alone, as a message box.
    DialogRequest m = r;
    m.kind = DialogKind::Message;
    return ShowMessage(m);
  }
  TfrmSelectButton& f = *selectButton_;
  if (f.isVisible()) return DialogAnswer{};
  ShowSelectButtons(f, r.caption, r.message, r.items, MainWidth(), r.font);
  f.exec();
  if (f.Cancelled()) return DialogAnswer{};
  DialogAnswer a = Answered(f.Result());
  // The index is the first item equal to the chosen text, so with duplicate captions the earliest
  // one wins. If no item matches, the index stays as Answered left it.
  for (size_t i = 0; i < r.items.size(); ++i) {
    if (r.items[i] == a.text) {
      a.index = static_cast<int>(i);
      break;
    }
  }
  return a;
}

DialogAnswer QtDialogHost::ShowMemo(const DialogRequest& r) {
  TfrmMemoDialog& f = *memoDialog_;
  if (f.isVisible()) return DialogAnswer{};
  SetDialogCaption(&f, r.caption, "メモ帳");
  f.Prepare(r.initialText, r.font, r.ime);
  f.exec();
  if (f.Cancelled()) return DialogAnswer{};
  return Answered(f.Text());
}

DialogAnswer QtDialogHost::ShowKeyValueList(const DialogRequest& r) {
  TfrmInputList& f = *inputList_;
  if (f.isVisible()) return DialogAnswer{};
  SetDialogCaption(&f, r.caption, "項目記入");
  f.ApplyFont(r.font);
  f.SetItems(r.initialText);
  f.exec();
  // This form reports success through Ok() rather than Cancelled().
  if (!f.Ok()) return DialogAnswer{};
  return Answered(f.GetItems());
}

DialogAnswer QtDialogHost::ShowColor(const DialogRequest& r) {
  if (!colorDialog_) {
    // One dialog for the program's life: it remembers the last colour.
    colorDialog_ = std::make_unique<QColorDialog>();
    colorDialog_->setObjectName("dlgColor");
    colorDialog_->setOption(QColorDialog::DontUseNativeDialog);
  }
  QColorDialog& d = *colorDialog_;
  if (d.isVisible()) return DialogAnswer{};
  // The kept dialog keeps its last title too, so a request with no caption shows the previous one.
  if (!r.caption.empty()) d.setWindowTitle(ToQString(r.caption));
  if (d.exec() != QDialog::Accepted) return DialogAnswer{};
  const QColor c = d.selectedColor();
  // Packs the colour with red in bits 0-7, green in 8-15 and blue in 16-23. Pure blue (0,0,255)
  // gives 16711680.
  const int value = c.red() | (c.green() << 8) | (c.blue() << 16);
  return Answered(std::to_string(value));
}

DialogAnswer QtDialogHost::ShowFont(const DialogRequest& r) {
  if (!fontDialog_) {
    fontDialog_ = std::make_unique<QFontDialog>();
    fontDialog_->setObjectName("dlgFont");
    fontDialog_->setOption(QFontDialog::DontUseNativeDialog);
    // The form font is only the starting choice; later calls start from whatever was last
    // selected.
    fontDialog_->setCurrentFont(DialogFormFont());
  }
  QFontDialog& d = *fontDialog_;
  if (d.isVisible()) return DialogAnswer{};
  if (!r.caption.empty()) d.setWindowTitle(ToQString(r.caption));
  if (d.exec() != QDialog::Accepted) return DialogAnswer{};
  const QFont f = d.selectedFont();
  int size = f.pointSize();
  // pointSize() is not positive for a font set in pixels, so pixels are converted at the screen's
  // logical DPI (96 if no screen). For example, 16 px at 96 dpi gives 16*72/96 = 12 points. If
  // neither size is positive, the point size is passed on unchanged.
  if (size <= 0 && f.pixelSize() > 0) {
    QScreen* s = QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    size = qRound(f.pixelSize() * 72.0 / dpi);
  }
  return Answered(BuildFontDescription(FromQString(f.family()), f.bold(), f.italic(), f.underline(), size));
}

DialogAnswer QtDialogHost::ShowFile(const DialogRequest& r) {
  const bool save = r.kind == DialogKind::SaveFile;
  // An empty directory opens at the process's current directory.
  const QString dir = r.directory.empty() ? QDir::currentPath() : PathToQt(r.directory);
  QFileDialog d(mainWindow_, ToQString(r.caption), dir);
  d.setObjectName(save ? "dlgSaveFile" : "dlgOpenFile");
  d.setOption(QFileDialog::DontUseNativeDialog);
  const QStringList filters = ToQtNameFilters(r.filter);
  if (!filters.isEmpty()) d.setNameFilters(filters);
  if (save) {
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    // A pattern such as "*.*" names no extension to add.
    const std::string ext = DefaultExtOfFilter(r.filter);
    if (ext.find_first_of("*?") == std::string::npos) d.setDefaultSuffix(ToQString(ext));
  } else {
    d.setAcceptMode(QFileDialog::AcceptOpen);
    // Opening allows several existing files. Saving allows one name that need not exist.
    d.setFileMode(QFileDialog::ExistingFiles);
  }
  if (!r.initialText.empty()) d.selectFile(PathToQt(r.initialText));
  if (d.exec() != QDialog::Accepted) return DialogAnswer{};
  const QStringList files = d.selectedFiles();
  if (files.isEmpty()) return DialogAnswer{};
  // A save answer is a single path, with native separators.
  if (save) return Answered(PathFromQt(files.front()));
  std::string text;
  for (qsizetype i = 0; i < files.size(); ++i) {
    // Multiple picks are joined with CRLF, one path per line, and only the ends of the whole text
    // are trimmed.
    if (i > 0) text += "\r\n";
    text += PathFromQt(files[i]);
  }
  return Answered(TrimBlanksAndBreaks(text));
}

DialogAnswer QtDialogHost::ShowFolder(const DialogRequest& r) {
  QString dir = PathToQt(r.directory);
  // With no starting folder, the desktop is used, or the home folder if the desktop does not
  // exist.
  if (dir.isEmpty()) {
    dir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!QDir(dir).exists()) dir = QDir::homePath();
  }
  QFileDialog d(mainWindow_, ToQString(r.caption), dir);
  d.setObjectName("dlgFolder");
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setOption(QFileDialog::ShowDirsOnly);
  d.setFileMode(QFileDialog::Directory);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  if (d.exec() != QDialog::Accepted) return DialogAnswer{};
  const QStringList dirs = d.selectedFiles();
  if (dirs.isEmpty()) return DialogAnswer{};
  return Answered(PathFromQt(dirs.front()));
}

// The printer setup, showing the target the job will really go to: the
// printer by name, or PDF output to the file the target writes. The answer
// is the chosen printer's name, "PDF" when the PDF output shown was kept, or
// "pdf:" and the file chosen in its place. The page-picture target has no
// place in the system's dialog; a confirmation names its folder instead.
DialogAnswer QtDialogHost::ShowPrintSetup(const DialogRequest& r) {
  // The print dialogs are local objects with no persistent widget to test for visibility, so a
  // flag marks one as open.
  if (printSetupOpen_) return DialogAnswer{};
  // rfind at position 0 is a prefix test. The confirmation shows r.directory as the folder and, on
  // OK, gives back the unchanged "image:" choice.
  if (r.initialText.rfind("image:", 0) == 0) {
    QMessageBox box(QMessageBox::Question, r.caption.empty() ? ToQString("印刷") : ToQString(r.caption),
                    ToQString("ページの画像をフォルダ\"" + r.directory + "\"に保存します。"),
                    QMessageBox::Ok | QMessageBox::Cancel, mainWindow_);
    box.setObjectName("dlgPrint");
    printSetupOpen_ = true;
    const int result = box.exec();
    printSetupOpen_ = false;
    return result == QMessageBox::Ok ? Answered(r.initialText) : DialogAnswer{};
  }
  QPrinter printer;
  const QString shownFile = r.directory.empty() ? QString() : PathToQt(r.directory);
  // "PDF" preselects PDF output, with the target's file when one is known. Any other text is taken
  // as a printer name.
  if (r.initialText == "PDF") {
    printer.setOutputFormat(QPrinter::PdfFormat);
    if (!shownFile.isEmpty()) printer.setOutputFileName(shownFile);
  } else {
    printer.setPrinterName(ToQString(r.initialText));
  }
  QPrintDialog d(&printer, mainWindow_);
  d.setObjectName("dlgPrint");
  if (!r.caption.empty()) d.setWindowTitle(ToQString(r.caption));
  printSetupOpen_ = true;
  const int result = d.exec();
  printSetupOpen_ = false;
  if (result != QDialog::Accepted) return DialogAnswer{};
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    // Only a file that differs from what was shown is a choice of its own;
    // a folder the dialog fills in by itself names no file.
    const QString file = printer.outputFileName();
    // For example, if "a.pdf" was shown and kept, the answer is "PDF". If "b.pdf" was picked
    // instead, it is "pdf:" plus that path. With nothing shown, any PDF file kept after starting
    // from "PDF" also counts as kept.
    const bool shownKept = file == shownFile || (r.initialText == "PDF" && shownFile.isEmpty());
    if (shownKept || file.isEmpty() || file.endsWith(u'/') || QFileInfo(file).isDir()) return Answered("PDF");
    return Answered("pdf:" + PathFromQt(file));
  }
  return Answered(FromQString(printer.printerName()));
}

// Settings travel as text in r.initialText. A text that fails to load, or an editor closed without
// OK, gives the cancelled answer. On OK, the edited settings come back serialised.
DialogAnswer QtDialogHost::ShowEditorProperties(const DialogRequest& r) {
  TEditorProp prop;
  if (!LoadSettings(prop, r.initialText)) return DialogAnswer{};
  if (!TFormViewEditor::Execute(prop, nullptr, false)) return DialogAnswer{};
  DialogAnswer a;
  a.cancelled = false;
  a.button = DialogButton::Ok;
  a.text = SaveSettings(prop);
  return a;
}

}  // namespace pino
