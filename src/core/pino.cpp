#include "core/pino.h"

namespace pino {

void InstallCsvWordTables();  // word_table_csv.cpp

TfrmPino::TfrmPino() { InstallCsvWordTables(); }
TfrmPino::~TfrmPino() = default;

}  // namespace pino
