/*
 * The 項目記入 dialog. SetItems parses key=value text into a two-column table, storing each key's own
 * bytes under kSjisRole. A value cell holds either a plain item or, for a row with a pick list, an
 * editable combo box. GetItems rebuilds the text row by row from these. Ok() reads true only after
 * the OK button, because showEvent resets it.
 */
#include "gui/frm_input_list.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/dialog_form_util.h"
#include "platform/qt/qt_text.h"

namespace pino {

using platform::FromQString;
using platform::ToQString;

namespace {
// The item role that holds a key's original bytes.
constexpr int kSjisRole = Qt::UserRole;
}  // namespace

TfrmInputList::TfrmInputList(QWidget* parent) : QDialog(parent) {
  setObjectName("frmInputList");
  setWindowTitle(ToQString("項目記入"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
  setFont(DialogFormFont());
  resize(346, 328);

  Panel2 = new QWidget(this);
  Panel2->setObjectName("Panel2");
  veList = new QTableWidget(0, 2, Panel2);
  veList->setObjectName("veList");
  veList->setHorizontalHeaderLabels({ToQString("項目"), ToQString("値")});
  veList->verticalHeader()->hide();
  veList->setColumnWidth(0, 118);
  veList->setColumnWidth(1, 212);
  veList->horizontalHeader()->setStretchLastSection(true);
  veList->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* inner = new QVBoxLayout(Panel2);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->addWidget(veList);

  panelBase = new QWidget(this);
  panelBase->setObjectName("panelBase");
  panelBase->setFixedHeight(34);
  panelButton = new QWidget(panelBase);
  panelButton->setObjectName("panelButton");
  panelButton->setFixedSize(184, 30);
  btnOK = new QPushButton(ToQString("OK(&O)"), panelButton);
  btnOK->setObjectName("btnOK");
  btnOK->setGeometry(8, 2, 81, 25);
  btnCancel = new QPushButton(ToQString("キャンセル(&C)"), panelButton);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(96, 2, 83, 25);
  // Stretch on both sides keeps the buttons centred however the form is sized.
  auto* row = new QHBoxLayout(panelBase);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  row->addWidget(panelButton);
  row->addStretch(1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(Panel2, 1);
  column->addWidget(panelBase);

  connect(btnOK, &QPushButton::clicked, this, [this] {
    ok_ = true;
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmInputList::ApplyFont(const DialogFont& font) { ApplyDialogFont(veList, font, DialogFormFont()); }

void TfrmInputList::SetItems(const std::string& text) {
  // Rows from any earlier SetItems are removed before the new ones are added.
  veList->clearContents();
  veList->setRowCount(0);
  const QFontMetrics fm(veList->font());
  int keyWidth = 0;
  for (const InputListRow& r : ParseInputListItems(text)) {
    const int row = veList->rowCount();
    veList->insertRow(row);
    auto* key = new QTableWidgetItem(ToQString(r.key));
    // GetItems writes back these stored bytes, not a conversion of the text on screen.
    key->setData(kSjisRole, QByteArray(r.key.data(), static_cast<qsizetype>(r.key.size())));
    key->setFlags(key->flags() & ~Qt::ItemIsEditable);
    veList->setItem(row, 0, key);
    if (r.pickList.empty()) {
      veList->setItem(row, 1, new QTableWidgetItem(ToQString(r.value)));
    } else {
      auto* combo = new QComboBox;
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      for (const std::string& p : r.pickList) combo->addItem(ToQString(p));
      // With no list entry selected, setEditText shows the value even when it is not in the pick
      // list.
      combo->setCurrentIndex(-1);
      combo->setEditText(ToQString(r.value));
      veList->setCellWidget(row, 1, combo);
    }
    keyWidth = std::max(keyWidth, fm.horizontalAdvance(ToQString(r.key)));
  }
  // The key column is sized to the widest key plus 8 pixels, replacing the constructor's 118.
  veList->setColumnWidth(0, keyWidth + 8);
}

std::string TfrmInputList::GetItems() const {
  std::string out;
  for (int row = 0; row < veList->rowCount(); ++row) {
    // Line breaks go only between rows: rows a=1 and b=2 give "a=1\r\nb=2", and no rows give an
    // empty string.
    if (row > 0) out += "\r\n";
    const QTableWidgetItem* key = veList->item(row, 0);
    if (key) {
      QByteArray b = key->data(kSjisRole).toByteArray();
      out.append(b.constData(), static_cast<size_t>(b.size()));
    }
    out += "=";
    // A row without a key item still writes "=" followed by its value.
    if (auto* combo = qobject_cast<QComboBox*>(veList->cellWidget(row, 1)))
      out += FromQString(combo->currentText());
    else if (const QTableWidgetItem* value = veList->item(row, 1))
      out += FromQString(value->text());
  }
  return out;
}

void TfrmInputList::showEvent(QShowEvent* event) {
  ok_ = false;
  CentreOnScreen(this);
  veList->setFocus();
  // Focus starts on the first row's value cell.
  if (veList->rowCount() > 0) veList->setCurrentCell(0, 1);
  QDialog::showEvent(event);
}

}  // namespace pino
