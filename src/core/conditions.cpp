// The conditions of もし and the branch parser.
#include "core/errors.h"
#include "core/pino.h"

namespace pino {

void TfrmPino::ParseIfBranches(ProgPos&, bool) {
  throw EPino(FormatErrorMsg(base, "\"%s\"命令は、まだ使えません。", "もし"));
}

}  // namespace pino
