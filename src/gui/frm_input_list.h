// The key/value dialog of 項目記入: one row per "key=value" line; a value
// may offer a pick list.
#pragma once

#include <QDialog>
#include <string>

#include "core/dialog_host.h"

class QPushButton;
class QTableWidget;
class QWidget;

namespace pino {

class TfrmInputList : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInputList(QWidget* parent = nullptr);

  // Fills the editor from "key=value" lines (see ParseInputListItems).
  void SetItems(const std::string& text);
  // The editor's rows as "key=value" lines separated by CR LF.
  std::string GetItems() const;
  void ApplyFont(const DialogFont& font);

  bool Ok() const { return ok_; }

  QWidget* panelBase;
  QWidget* panelButton;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QWidget* Panel2;
  // Column 0 the key (read-only), column 1 the value; a row with a pick list
  // has an editable combo box as its value cell.
  QTableWidget* veList;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool ok_ = false;
};

}  // namespace pino
