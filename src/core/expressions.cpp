// Argument texts, terms, literals and the calculator.
#include "core/errors.h"
#include "core/pino.h"

namespace pino {

namespace {
[[noreturn]] void NotBuilt(const char* what) { throw std::logic_error(what); }
}  // namespace

std::string TfrmPino::EvalArgText(std::string_view) { NotBuilt("EvalArgText"); }
std::string TfrmPino::EvalTerm(std::string_view, size_t&) { NotBuilt("EvalTerm"); }
std::string TfrmPino::Calculate(std::string_view, size_t&) { NotBuilt("Calculate"); }
std::string TfrmPino::ReadStringLiteral(std::string_view) { NotBuilt("ReadStringLiteral"); }
std::string TfrmPino::QuoteRawLiteral(std::string_view) { NotBuilt("QuoteRawLiteral"); }
bool TfrmPino::ResolvePossessive(std::string_view, std::string&) { NotBuilt("ResolvePossessive"); }
void TfrmPino::ReadArgumentText(TRunControl&, ProgPos&) { NotBuilt("ReadArgumentText"); }
void TfrmPino::ReadConcatArgument(std::string_view, size_t&, std::string&) { NotBuilt("ReadConcatArgument"); }
std::string TfrmPino::ReadStatementText(std::string_view, size_t&) { NotBuilt("ReadStatementText"); }
void TfrmPino::SetTypeTagFromValue(THashNode&) { NotBuilt("SetTypeTagFromValue"); }
std::string TfrmPino::HashAsText(const THashNode&) { NotBuilt("HashAsText"); }

}  // namespace pino
