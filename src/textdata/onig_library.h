// Oniguruma, loaded the first time a regular expression is compiled
// (platform/module_loader.h). Include this in place of <oniguruma.h>; calls
// and the encoding and syntax constants keep Oniguruma's own names.
#pragma once

#include <oniguruma.h>

#include "platform/module_loader.h"

namespace pino {
platform::LazyLibrary& OnigLibrary();
}

#define onig_initialize PINO_LAZY_FN(::pino::OnigLibrary(), onig_initialize)
#define onig_new PINO_LAZY_FN(::pino::OnigLibrary(), onig_new)
#define onig_free PINO_LAZY_FN(::pino::OnigLibrary(), onig_free)
#define onig_error_code_to_str PINO_LAZY_FN(::pino::OnigLibrary(), onig_error_code_to_str)
#define onig_number_of_captures PINO_LAZY_FN(::pino::OnigLibrary(), onig_number_of_captures)
#define onig_region_new PINO_LAZY_FN(::pino::OnigLibrary(), onig_region_new)
#define onig_region_free PINO_LAZY_FN(::pino::OnigLibrary(), onig_region_free)
#define onig_search PINO_LAZY_FN(::pino::OnigLibrary(), onig_search)
#define OnigEncodingSJIS PINO_LAZY_DATA(::pino::OnigLibrary(), OnigEncodingSJIS)
#define OnigSyntaxPerl PINO_LAZY_DATA(::pino::OnigLibrary(), OnigSyntaxPerl)
