// The memo dialog of メモ記入 (also used by the debug and log windows): a
// multi-line text with a pop-up menu, load and save buttons, OK and Cancel.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

#include "core/dialog_host.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace pino {

class TfrmMemoDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmMemoDialog(QWidget* parent = nullptr);

  void Prepare(const std::string& text, const DialogFont& font, ImeMode ime);

  bool Cancelled() const { return cancelled_; }
  // The memo's text, lines separated by CR LF.
  std::string Text() const;

  // The load and save buttons' work once a file is chosen: the file holds
  // CP932 lines, each ending with CR LF when saved. False when the file
  // cannot be read or written (the memo is left as it was).
  bool LoadFromFile(const QString& path);
  bool SaveToFile(const QString& path) const;

  QPlainTextEdit* Memo;
  QMenu* PopupMenu1;
  QAction* mnuUndo;
  QAction* mnuCopy;
  QAction* mnuCut;
  QAction* mnuPaste;
  QAction* mnuSelectAll;
  QWidget* Panel2;
  QToolButton* btnLoad;
  QToolButton* btnSave;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Load();
  void Save();
  bool cancelled_ = false;
};

}  // namespace pino
