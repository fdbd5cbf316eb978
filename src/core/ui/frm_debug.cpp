/*
 * A debugging dialog that shows the current line of the running script's source, a grid of
 * variables and the run-control stack, and closes with the user's choice of how to go on. Prepare
 * binds the dialog to a TPinoBase and must come before each showing: it resets the choice and
 * fills the source pane, the grid and the run-control list. Variable data flows from the base
 * through DebugVariableRows into rows_; FillGrid copies rows_ into the table, and search, sorting
 * and the row memo all work on rows_. Every close goes through done, which clears the panes and
 * drops the base until the next Prepare.
 */
#include "core/ui/frm_debug.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/dialog_host.h"
#include "core/errors.h"
#include "core/pino_base.h"
#include "editor/widget/editor_widget.h"
#include "platform/qt/qt_font.h"
#include "platform/qt/qt_text.h"

namespace pino {

using platform::FromQString;
using platform::ToQString;
using platform::ToQStringLines;

TfrmDebug::TfrmDebug(IDialogHost* dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
  setObjectName("frmDebug");
  setWindowTitle(ToQString("デバッグダイアログ"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMaximizeButtonHint);
  setFont(platform::MakeQFontPx("ＭＳ Ｐゴシック", 12));
  resize(560, 520);

  // Upper panel: the line, the editor sync button and the source.
  auto* upper = new QWidget;
  upper->setObjectName("pnlTop");
  lblLineNo = new QLabel(upper);
  lblLineNo->setObjectName("lblLineNo");
  lblLineNo->setTextFormat(Qt::PlainText);
  btnEditorSync = new QPushButton(ToQString("エディタと同期(&E)"), upper);
  btnEditorSync->setObjectName("btnEditorSync");
  memLine = new TEditorWidget(upper);
  memLine->setObjectName("memLine");
  TEditor& source = memLine->Editor();
  source.SetReadOnly(true);
  source.SetWordWrap(false);
  source.SetScrollBars(ssBoth);
  source.Caret().SetTabSpaceCount(8);
  source.Font().SetName("ＭＳ ゴシック");
  source.Font().SetHeight(-12);
  auto* lineRow = new QHBoxLayout;
  lineRow->addWidget(lblLineNo, 1);
  lineRow->addWidget(btnEditorSync);
  auto* upperLayout = new QVBoxLayout(upper);
  upperLayout->setContentsMargins(0, 0, 0, 0);
  upperLayout->addLayout(lineRow);
  upperLayout->addWidget(memLine, 1);

  // Lower panel: search and filters, then the variable grid.
  auto* lower = new QWidget;
  lower->setObjectName("pnlVar");
  auto* findLabel = new QLabel(ToQString("検索"), lower);
  edtFind = new QLineEdit(lower);
  edtFind->setObjectName("edtFind");
  findLabel->setBuddy(edtFind);
  btnSerch = new QPushButton(ToQString("実行"), lower);
  btnSerch->setObjectName("btnSerch");
  chkViewIniVar = new QCheckBox(ToQString("システム変数"), lower);
  chkViewIniVar->setObjectName("chkViewIniVar");
  chkViewGuiObject = new QCheckBox(ToQString("GUI部品"), lower);
  chkViewGuiObject->setObjectName("chkViewGuiObject");
  auto* runLabel = new QLabel(ToQString("実行制御："), lower);
  cmbRunControl = new QComboBox(lower);
  cmbRunControl->setObjectName("cmbRunControl");
  cmbRunControl->setMinimumContentsLength(12);
  auto* levelLabel = new QLabel(ToQString("レベル"), lower);
  edtTagLevel = new QLineEdit(lower);
  edtTagLevel->setObjectName("edtTagLevel");
  edtTagLevel->setMaximumWidth(40);
  auto* levelTail = new QLabel(ToQString("以上を表示"), lower);
  chkLocal = new QCheckBox(ToQString("ローカル変数"), lower);
  chkLocal->setObjectName("chkLocal");
  chkLocal->setChecked(true);

  auto* findRow = new QHBoxLayout;
  findRow->addWidget(findLabel);
  findRow->addWidget(edtFind, 1);
  findRow->addWidget(btnSerch);
  findRow->addWidget(chkViewIniVar);
  findRow->addWidget(chkViewGuiObject);
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(runLabel);
  filterRow->addWidget(cmbRunControl, 1);
  filterRow->addWidget(levelLabel);
  filterRow->addWidget(edtTagLevel);
  filterRow->addWidget(levelTail);
  filterRow->addWidget(chkLocal);

  grdVar = new QTableWidget(0, 4, lower);
  grdVar->setObjectName("grdVar");
  grdVar->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdVar->setSelectionMode(QAbstractItemView::SingleSelection);
  grdVar->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdVar->verticalHeader()->setVisible(false);
  QStringList titles;
  for (const auto& t : DebugVariableTitles()) titles << ToQString(t);
  grdVar->setHorizontalHeaderLabels(titles);
  // Pixel widths in the same column order as the cells FillGrid writes: name, value, type, level.
  const int widths[] = {87, 201, 158, 64};
  for (int c = 0; c < 4; ++c) grdVar->setColumnWidth(c, widths[c]);
  // The filter lets eventFilter take Return and Enter pressed in the grid.
  grdVar->installEventFilter(this);

  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->addLayout(findRow);
  lowerLayout->addLayout(filterRow);
  lowerLayout->addWidget(grdVar, 1);

  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->addWidget(upper);
  Splitter1->addWidget(lower);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 1);

  // Bottom panel: the buttons that close the window, and help.
  btnOK = new QPushButton(ToQString("連続実行(&O)"), this);
  btnOK->setObjectName("btnOK");
  btnEveryLineStop = new QPushButton(ToQString("一行毎に実行(&L)"), this);
  btnEveryLineStop->setObjectName("btnEveryLineStop");
  btnClose = new QPushButton(ToQString("実行中断(&C)"), this);
  btnClose->setObjectName("btnClose");
  btnHelp = new QPushButton(ToQString("？"), this);
  btnHelp->setObjectName("btnHelp");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btnOK);
  bottom->addWidget(btnEveryLineStop);
  bottom->addWidget(btnClose);
  bottom->addStretch(1);
  bottom->addWidget(btnHelp);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Splitter1, 1);
  layout->addLayout(bottom);

  // Enter belongs to the search field and the grid; no button takes it.
  for (QPushButton* b : {btnEditorSync, btnSerch, btnOK, btnEveryLineStop, btnClose, btnHelp}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  // Each closing button stores its choice before accept(), so the caller can read what was picked
  // once the dialog has returned.
  connect(btnOK, &QPushButton::clicked, this, [this] { CloseWith(DebugWindowChoice::Continue); });
  connect(btnEveryLineStop, &QPushButton::clicked, this, [this] { CloseWith(DebugWindowChoice::LineStop); });
  connect(btnClose, &QPushButton::clicked, this, [this] { CloseWith(DebugWindowChoice::Abort); });
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    // With no dialog host, the help button does nothing.
    if (!dialogs_) return;
    DialogRequest request;
    request.kind = DialogKind::Message;
    request.message = DebugHelpText();
    dialogs_->Show(request);
  });
  connect(btnEditorSync, &QPushButton::clicked, this, [this] {
    // With no sync callback set the button does nothing; the macro is built from line_, which
    // Prepare sets.
    if (!editorSync_) return;
    try {
      editorSync_(DebugEditorSyncMacro(line_));
    } catch (...) {
      // The companion editor is outside the program; a failure to reach
      // it changes nothing here.
    }
  });
  // The search runs on every edit as well as on Return and the button.
  connect(edtFind, &QLineEdit::textEdited, this, [this] { Search(); });
  connect(edtFind, &QLineEdit::returnPressed, this, [this] { Search(); });
  connect(btnSerch, &QPushButton::clicked, this, [this] { Search(); });
  // The check box reaches the filter only through this level text, since RefreshVariables never
  // reads it: checking it empties the level, and unchecking puts back "0" when the field is empty,
  // the same default Prepare uses.
  connect(chkViewIniVar, &QCheckBox::clicked, this, [this](bool checked) {
    if (checked)
      edtTagLevel->clear();
    else if (edtTagLevel->text().isEmpty())
      edtTagLevel->setText(QStringLiteral("0"));
    RefreshVariables();
  });
  connect(chkViewGuiObject, &QCheckBox::clicked, this, [this] { RefreshVariables(); });
  connect(chkLocal, &QCheckBox::clicked, this, [this] { RefreshVariables(); });
  connect(edtTagLevel, &QLineEdit::textEdited, this, [this] { RefreshVariables(); });
  connect(grdVar, &QTableWidget::cellDoubleClicked, this, [this] { ShowSelectedRow(); });
  // Each header click flips the sort direction and sorts rows_ by that column.
  connect(grdVar->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });
}

// Centres on the owner's frame using this window's current size; a null owner leaves the position
// as it is.
void TfrmDebug::CentreOver(const QWidget* owner) {
  if (!owner) return;
  const QRect o = owner->frameGeometry();
  move(o.left() + (o.width() - width()) / 2, o.top() + (o.height() - height()) / 2);
}

// An empty findText keeps the previous search text. choice_ is reset here, so a close by the title
// bar or Escape reports Closed.
void TfrmDebug::Prepare(TPinoBase& base, const std::string& findText) {
  base_ = &base;
  choice_ = DebugWindowChoice::Closed;
  if (!findText.empty()) edtFind->setText(ToQString(findText));
  if (edtTagLevel->text().isEmpty()) edtTagLevel->setText(QStringLiteral("0"));
  RefreshVariables();

  cmbRunControl->clear();
  for (const auto& item : DebugRunControlItems(base.runControl)) cmbRunControl->addItem(ToQString(item));
  // The last entry of the run-control list is shown selected.
  cmbRunControl->setCurrentIndex(cmbRunControl->count() - 1);

  line_ = CurrentLineNumber(base);
  lblLineNo->setText(ToQString(DebugLineLabel(line_)));
  TEditor& source = memLine->Editor();
  source.SetLinesText(DebugSourceText(base.source ? std::string_view(*base.source) : ""));
  source.SetSelStart(0);
  memLine->setFocus();
  // The caret at the end of the current line's row.
  const int row = std::clamp(DebugSourceRow(line_), 0, std::max(0, source.RowCount() - 1));
  source.SetRowCol(row, source.RowWidth(row));
  // The pane has its size once the window is shown: the view then starts
  // at the top left unless the caret lies beyond it.
  QTimer::singleShot(0, memLine, [this] {
    TEditor& e = memLine->Editor();
    e.SetTopRow(0);
    e.SetTopCol(0);
    e.MakeCaretVisible();
  });

  // The search runs after RefreshVariables, so it looks through the freshly built rows.
  if (!edtFind->text().isEmpty()) Search();
}

void TfrmDebug::Clear() {
  rows_.clear();
  grdVar->setRowCount(0);
  memLine->Editor().Clear();
  cmbRunControl->clear();
  // With base_ null, RefreshVariables does nothing until the next Prepare.
  base_ = nullptr;
}

void TfrmDebug::RefreshVariables() {
  if (!base_) return;
  DebugVariableFilter filter;
  filter.levelText = FromQString(edtTagLevel->text());
  filter.showParts = chkViewGuiObject->isChecked();
  filter.showLocals = chkLocal->isChecked();
  rows_ = DebugVariableRows(*base_, filter);
  FillGrid();
}

void TfrmDebug::FillGrid() {
  // Setting the row count first and then a new item for each cell rebuilds the whole table from
  // rows_.
  grdVar->setRowCount(static_cast<int>(rows_.size()));
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    const DebugVariableRow& row = rows_[static_cast<size_t>(r)];
    const std::string* cells[] = {&row.name, &row.value, &row.type, &row.level};
    for (int c = 0; c < 4; ++c) grdVar->setItem(r, c, new QTableWidgetItem(ToQString(*cells[c])));
  }
  // The first row is selected whenever there is one, so Enter in the grid has a row to show.
  if (!rows_.empty()) grdVar->selectRow(0);
}

void TfrmDebug::Search() {
  // A negative result means no match, and the selection and focus stay where they were.
  const int row = DebugFindRow(rows_, FromQString(edtFind->text()));
  if (row < 0) return;
  grdVar->selectRow(row);
  grdVar->scrollToItem(grdVar->item(row, 0));
  edtFind->setFocus();
}

void TfrmDebug::SortByColumn(int column) {
  // Indexes outside the four columns are ignored. ascending_ is shared by all columns, so a click
  // on a different column continues the alternation rather than starting over.
  if (column < 0 || column > 3) return;
  ascending_ = !ascending_;
  DebugSortRows(rows_, column, ascending_);
  FillGrid();
}

void TfrmDebug::ShowSelectedRow() {
  const int row = grdVar->currentRow();
  // The grid's row order matches rows_ because FillGrid rewrites the table after every sort and
  // refresh.
  if (!dialogs_ || row < 0 || row >= static_cast<int>(rows_.size())) return;
  DialogRequest request;
  request.kind = DialogKind::Memo;
  request.caption = rows_[static_cast<size_t>(row)].name;
  request.initialText = rows_[static_cast<size_t>(row)].value;
  dialogs_->Show(request);
}

bool TfrmDebug::eventFilter(QObject* watched, QEvent* event) {
  // Only Return and Enter on the grid are consumed; every other key and event goes on to the
  // default handling.
  if (watched == grdVar && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ShowSelectedRow();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmDebug::CloseWith(DebugWindowChoice choice) {
  choice_ = choice;
  accept();
}

// Overriding done catches every way the dialog closes (the buttons, Escape, the title bar), so the
// panes are always cleared. choice_ is not touched by Clear, so it remains readable afterwards.
void TfrmDebug::done(int result) {
  Clear();
  QDialog::done(result);
}

}  // namespace pino
