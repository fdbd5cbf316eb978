// The debug window: the current line in the program, the run-control
// records and the variables of the running program. Its data comes from
// core/debug_model; the window only shows it and reports which button
// closed it.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "core/debug_model.h"
#include "core/debug_windows.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace pino {

class IDialogHost;
class TPinoBase;
class TEditorWidget;

class TfrmDebug : public QDialog {
  Q_OBJECT

 public:
  // The dialog host shows the memo of a variable and the help message; it
  // may be null (they are then not shown).
  explicit TfrmDebug(IDialogHost* dialogs, QWidget* parent = nullptr);

  // What showing the window does: the level field, the variable list, the
  // run-control records, the line, the source with the caret on the current
  // line, and the search for `findText` when it is not empty. The state
  // must outlive the window's showing.
  void Prepare(TPinoBase& base, const std::string& findText);
  // Empties the lists and the source pane (done when the window closes).
  void Clear();
  void CentreOver(const QWidget* owner);

  // Called with the macro ("row N") that asks the companion editor to show
  // the current line.
  void SetEditorSync(std::function<void(const std::string& macro)> sync) { editorSync_ = std::move(sync); }

  DebugWindowChoice Choice() const { return choice_; }
  bool AbortFlag() const { return choice_ == DebugWindowChoice::Abort; }
  // The rows of the variable grid as shown (after sorting).
  const std::vector<DebugVariableRow>& Rows() const { return rows_; }

  // Refills the variable grid from the state under the current filters.
  void RefreshVariables();
  // Selects the first row whose name begins with the search text.
  void Search();

  QLabel* lblLineNo;
  QPushButton* btnEditorSync;
  TEditorWidget* memLine;
  QSplitter* Splitter1;
  QLineEdit* edtFind;
  QPushButton* btnSerch;
  QCheckBox* chkViewIniVar;
  QCheckBox* chkViewGuiObject;
  QComboBox* cmbRunControl;
  QLineEdit* edtTagLevel;
  QCheckBox* chkLocal;
  QTableWidget* grdVar;
  QPushButton* btnOK;
  QPushButton* btnEveryLineStop;
  QPushButton* btnClose;
  QPushButton* btnHelp;

 public slots:
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillGrid();
  void ShowSelectedRow();
  void SortByColumn(int column);
  void CloseWith(DebugWindowChoice choice);

  IDialogHost* dialogs_;
  TPinoBase* base_ = nullptr;
  int line_ = 0;
  std::vector<DebugVariableRow> rows_;
  bool ascending_ = false;
  DebugWindowChoice choice_ = DebugWindowChoice::Closed;
  std::function<void(const std::string&)> editorSync_;
};

}  // namespace pino
