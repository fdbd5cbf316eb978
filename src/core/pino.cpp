#include "core/pino.h"

namespace pino {

void InstallCsvWordTables();  // word_table_csv.cpp

TfrmPino::TfrmPino() {
  InstallCsvWordTables();
  // A warning under the "-debug" option shows the error window at once.
  base.showWarningWindow = [this] { ShowErrorWindow(); };
}
TfrmPino::~TfrmPino() = default;

}  // namespace pino
