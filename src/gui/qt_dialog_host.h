// The dialog host of the running program: the runtime's own dialog forms
// (made once and reused), Qt's message boxes for 二択 and 三択, and Qt's own
// (not the desktop's) colour, font, file and folder dialogs, so that all of
// them also work offscreen. The printer setup is Qt's print dialog.
#pragma once

#include <QPointer>
#include <memory>

#include "core/dialog_host.h"

class QColorDialog;
class QFontDialog;
class QWidget;

namespace pino {

class TfrmInputBox;
class TfrmInputList;
class TfrmMemoDialog;
class TfrmMsgBox;
class TfrmProg;
class TfrmSelectButton;
class TfrmSelectDialog;

class QtDialogHost : public IDialogHost {
 public:
  // Needs a QApplication.
  QtDialogHost();
  ~QtDialogHost() override;
  QtDialogHost(const QtDialogHost&) = delete;
  QtDialogHost& operator=(const QtDialogHost&) = delete;

  // Shows the request modally and returns the answer (see dialog_host.h).
  // A request for a form that is already open (an event that asks again
  // while the form waits) is answered as cancelled.
  DialogAnswer Show(const DialogRequest& request) override;
  IProgressForm& Progress() override;

  // The main window: owner of the platform dialogs; its width decides the
  // button dialog's row or column layout. Without one the screen's width is
  // used.
  void SetMainWindow(QWidget* mainWindow);

  TfrmMsgBox& MsgBox() { return *msgBox_; }
  TfrmInputBox& InputBox() { return *inputBox_; }
  TfrmSelectDialog& SelectDialog() { return *selectDialog_; }
  TfrmMemoDialog& MemoDialog() { return *memoDialog_; }
  TfrmSelectButton& SelectButton() { return *selectButton_; }
  TfrmInputList& InputList() { return *inputList_; }
  TfrmProg& Prog() { return *prog_; }

 private:
  DialogAnswer ShowMessage(const DialogRequest& r);
  DialogAnswer ShowInput(const DialogRequest& r);
  DialogAnswer ShowYesNo(const DialogRequest& r);
  DialogAnswer ShowList(const DialogRequest& r);
  DialogAnswer ShowButtons(const DialogRequest& r);
  DialogAnswer ShowMemo(const DialogRequest& r);
  DialogAnswer ShowKeyValueList(const DialogRequest& r);
  DialogAnswer ShowColor(const DialogRequest& r);
  DialogAnswer ShowFont(const DialogRequest& r);
  DialogAnswer ShowFile(const DialogRequest& r);
  DialogAnswer ShowFolder(const DialogRequest& r);
  DialogAnswer ShowPrintSetup(const DialogRequest& r);
  DialogAnswer ShowEditorProperties(const DialogRequest& r);
  int MainWidth() const;

  QPointer<QWidget> mainWindow_;
  std::unique_ptr<TfrmMsgBox> msgBox_;
  std::unique_ptr<TfrmInputBox> inputBox_;
  std::unique_ptr<TfrmSelectDialog> selectDialog_;
  std::unique_ptr<TfrmMemoDialog> memoDialog_;
  std::unique_ptr<TfrmSelectButton> selectButton_;
  std::unique_ptr<TfrmInputList> inputList_;
  std::unique_ptr<TfrmProg> prog_;
  std::unique_ptr<QColorDialog> colorDialog_;
  std::unique_ptr<QFontDialog> fontDialog_;
  bool printSetupOpen_ = false;
};

}  // namespace pino
