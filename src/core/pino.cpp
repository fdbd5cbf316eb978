#include "core/pino.h"

namespace pino {

TfrmPino::TfrmPino() = default;
TfrmPino::~TfrmPino() = default;

}  // namespace pino
