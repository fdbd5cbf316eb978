// Argument matching and the handler calling convention.
#include "core/errors.h"
#include "core/pino.h"

namespace pino {

namespace {
[[noreturn]] void NotBuilt(const char* what) { throw std::logic_error(what); }
}  // namespace

void TfrmPino::CallBuiltinCommand(const PHashNode&) { NotBuilt("CallBuiltinCommand"); }
bool TfrmPino::MatchArguments(const THashNode&) { NotBuilt("MatchArguments"); }
bool TfrmPino::ParticleMatches(std::string_view, std::string_view) { NotBuilt("ParticleMatches"); }
double TfrmPino::GetArgNum() { NotBuilt("GetArgNum"); }
PHashNode TfrmPino::GetArgVar(bool) { NotBuilt("GetArgVar"); }
void TfrmPino::SetResult(std::string, std::string_view) { NotBuilt("SetResult"); }
void TfrmPino::ValueTypeTag(std::string_view) { NotBuilt("ValueTypeTag"); }
TPinoPoint TfrmPino::ParsePoint(std::string_view) { NotBuilt("ParsePoint"); }
TPinoRect TfrmPino::ParseRect(std::string_view) { NotBuilt("ParseRect"); }
int TfrmPino::ParseCallArguments(std::string_view) { NotBuilt("ParseCallArguments"); }

}  // namespace pino
