/*
 * Builds a dialog with a message, a list and an answer field. Prepare fills the list with items
 * that keep their given bytes, sets the message, the initial answer and whether the answer may be
 * typed. The answer field follows the selection. Result gives back the selected item's own bytes
 * while the field still shows that item's text, and otherwise the field's text converted back. OK,
 * Enter in the field or list, or a double click accepts; Cancel, Escape or closing rejects and
 * empties the field. showEvent stacks the parts under the message and widens the form to fit the
 * label.
 */
#include "gui/frm_select_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "gui/dialog_form_util.h"
#include "platform/qt/qt_font.h"
#include "platform/qt/qt_text.h"

namespace pino {

using platform::FromQString;
using platform::ToQString;
using platform::ToQStringLines;

namespace {

QFont ListFont() { return platform::MakeQFontPx("ＭＳ ゴシック", 12); }

// Each item keeps its CP932 text, so what it gives back is byte for byte
// what it was given.
constexpr int kSjisRole = Qt::UserRole;

std::string ItemText(const QListWidgetItem* item) {
  // An item without this data gives an empty string.
  QByteArray b = item->data(kSjisRole).toByteArray();
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace

TfrmSelectDialog::TfrmSelectDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSelectDialog");
  setWindowTitle(ToQString("選択"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(DialogFormFont());
  setFixedSize(279, 256);

  Label1 = new QLabel(ToQString("選択ダイアログ"), this);
  Label1->setObjectName("Label1");
  Label1->setTextFormat(Qt::PlainText);
  Label1->move(8, 8);
  Label1->adjustSize();

  ListBox = new QListWidget(this);
  ListBox->setObjectName("ListBox");
  ListBox->setGeometry(8, 24, 265, 169);
  ListBox->setFont(ListFont());
  ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox->installEventFilter(this);

  EditResult = new QLineEdit(this);
  EditResult->setObjectName("EditResult");
  EditResult->setGeometry(8, 200, 265, 20);
  EditResult->setFont(ListFont());

  panel = new QWidget(this);
  panel->setObjectName("panel");
  panel->setGeometry(48, 224, 177, 25);
  btnOk = new QPushButton("&OK", panel);
  btnOk->setObjectName("btnOk");
  btnOk->setGeometry(0, 0, 81, 25);
  btnCancel = new QPushButton(ToQString("キャンセル(&C)"), panel);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(96, 0, 81, 25);

  connect(btnOk, &QPushButton::clicked, this, &TfrmSelectDialog::Ok);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmSelectDialog::reject);
  connect(EditResult, &QLineEdit::returnPressed, this, &TfrmSelectDialog::Ok);
  connect(ListBox, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { EditResult->setText(item->text()); });
  connect(ListBox, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    EditResult->setText(item->text());
    Ok();
  });
  connect(ListBox, &QListWidget::itemSelectionChanged, this, &TfrmSelectDialog::SelectionChanged);
}

void TfrmSelectDialog::Prepare(const std::string& message, const std::vector<std::string>& items,
                               const std::string& initialText, bool editable,
                               const DialogFont& font, ImeMode ime) {
  ApplyImeMode(EditResult, ime);
  ApplyDialogFont(Label1, font, DialogFormFont());
  Label1->setText(ToQStringLines(message));
  Label1->adjustSize();
  EditResult->setReadOnly(!editable);
  ApplyDialogFont(EditResult, font, ListFont());
  ApplyDialogFont(ListBox, font, ListFont());

  // Signals are blocked while the list is refilled, so SelectionChanged cannot clear or overwrite
  // the answer before initialText is set.
  ListBox->blockSignals(true);
  ListBox->clear();
  for (const std::string& s : items) {
    auto* item = new QListWidgetItem(ToQString(s), ListBox);
    item->setData(kSjisRole, QByteArray(s.data(), static_cast<qsizetype>(s.size())));
  }
  // The list starts with no current row.
  ListBox->setCurrentRow(-1);
  ListBox->blockSignals(false);
  EditResult->setText(ToQString(initialText));
}

std::string TfrmSelectDialog::Result() const {
  // The answer field shows an item's text; when it still shows it, the item's
  // own bytes are the answer.
  int row = ResultIndex();
  // With an item shown as "abc" selected and the field still "abc", the item's bytes are returned.
  // If the user edits the field to "abd", the field's text is converted instead.
  if (row >= 0) return ItemText(ListBox->item(row));
  return FromQString(EditResult->text());
}

int TfrmSelectDialog::ResultIndex() const {
  const QList<QListWidgetItem*> sel = ListBox->selectedItems();
  // Only the first selected item counts; single selection allows at most one.
  if (sel.isEmpty() || sel.front()->text() != EditResult->text()) return -1;
  return ListBox->row(sel.front());
}

void TfrmSelectDialog::Ok() {
  // A returnPressed or double click that arrives while the dialog is hidden neither accepts nor
  // changes cancelled_.
  if (!isVisible()) return;
  cancelled_ = false;
  accept();
}

void TfrmSelectDialog::reject() {
  cancelled_ = true;
  // The field is cleared, so after a cancel Result no longer gives the previous answer.
  EditResult->clear();
  QDialog::reject();
}

void TfrmSelectDialog::SelectionChanged() {
  // The answer follows the chosen item however it was chosen (mouse or
  // keyboard). With no item chosen a read-only answer is empty; a typed
  // answer stays.
  const QList<QListWidgetItem*> sel = ListBox->selectedItems();
  if (!sel.isEmpty())
    EditResult->setText(sel.front()->text());
  else if (EditResult->isReadOnly())
    EditResult->clear();
}

void TfrmSelectDialog::SelectByChar(const std::string& ch) {
  for (int i = 0; i < ListBox->count(); ++i) {
    // The typed character is converted with FromQString and matched as a byte prefix of each
    // item's stored bytes. A two-byte character therefore matches only items whose first two bytes
    // are the same.
    if (ItemText(ListBox->item(i)).compare(0, ch.size(), ch) == 0) {
      ListBox->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
      return;
    }
  }
  // With no match nothing stays selected; SelectionChanged then empties a read-only answer and
  // keeps a typed one.
  ListBox->clearSelection();
  ListBox->setCurrentRow(-1, QItemSelectionModel::Clear);
}

bool TfrmSelectDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBox && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter in the list accepts even with no item selected; the answer is whatever the field
    // holds.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      Ok();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
    const QString text = key->text();
    // Only a printable first character typed without Ctrl, Alt or Meta starts a search. Arrows,
    // Tab and shortcuts go on to the list's own handling.
    if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      // One character: the first of the typed text.
      qsizetype n = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
      // A surrogate pair counts as one character, so a character outside the basic plane is passed
      // whole.
      SelectByChar(FromQString(text.left(n)));
      // Consuming the key stops the list's own keyboard search from moving the selection as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmSelectDialog::showEvent(QShowEvent* event) {
  // Each show starts as cancelled, and only Ok clears it.
  cancelled_ = true;
  Label1->adjustSize();
  const int left = Label1->x();
  const int top = Label1->y();
  // The parts are stacked with the label's top margin between them: a label at y 8 that is 16 high
  // puts the list at 32.
  ListBox->move(ListBox->x(), 2 * top + Label1->height());
  EditResult->move(EditResult->x(), ListBox->y() + ListBox->height() + top);
  panel->move(panel->x(), EditResult->y() + EditResult->height() + top);
  const int clientH = panel->y() + panel->height() + top;
  // The form is at least 280 wide. A label 300 wide at x 8 gives 316, and the list and field
  // become 300 wide.
  const int w = std::max(Label1->width() + 2 * left, 280);
  ListBox->resize(w - 2 * left, ListBox->height());
  EditResult->resize(w - 2 * left, EditResult->height());
  // The button panel is centred in the final width.
  panel->move((w - panel->width()) / 2, panel->y());
  setFixedSize(w, clientH);
  CentreOnScreen(this);
  QDialog::showEvent(event);
}

}  // namespace pino
