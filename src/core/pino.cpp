#include "core/pino.h"

#include <cstdlib>

namespace pino {

void InstallCsvWordTables();  // word_table_csv.cpp

TfrmPino::TfrmPino() {
  InstallCsvWordTables();
  // A warning under the "-debug" option shows the error window at once.
  base.showWarningWindow = [this] { ShowErrorWindow(); };
  // PINOTARU_NO_PLANS=1 reads every statement and argument text afresh, so
  // that tests can compare a script's transcript both ways.
  if (const char* off = std::getenv("PINOTARU_NO_PLANS"); off && off[0] == '1') runCache.enabled = false;
}
TfrmPino::~TfrmPino() = default;

}  // namespace pino
