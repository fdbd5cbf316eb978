#include "core/pino.h"

namespace pino {

// A warning under the "-debug" option shows the error window at once.
TfrmPino::TfrmPino() { base.showWarningWindow = [this] { ShowErrorWindow(); }; }
TfrmPino::~TfrmPino() = default;

}  // namespace pino
