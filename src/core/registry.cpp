// Registration of the built-in words and the handler table.
#include "core/errors.h"
#include "core/pino.h"

namespace pino {

void TfrmPino::RegisterBuiltinWords() { throw std::logic_error("RegisterBuiltinWords"); }

}  // namespace pino
