// libffi, loaded the first time a script calls a library function it
// declared (platform/module_loader.h). Include this in place of <ffi.h>;
// calls and the type descriptors keep libffi's own names.
#pragma once

#include <ffi.h>

#include "platform/module_loader.h"

namespace pino {
platform::LazyLibrary& FfiLibrary();
}

#define ffi_prep_cif PINO_LAZY_FN(::pino::FfiLibrary(), ffi_prep_cif)
#define ffi_call PINO_LAZY_FN(::pino::FfiLibrary(), ffi_call)
#define ffi_type_void PINO_LAZY_DATA(::pino::FfiLibrary(), ffi_type_void)
#define ffi_type_pointer PINO_LAZY_DATA(::pino::FfiLibrary(), ffi_type_pointer)
#define ffi_type_uint16 PINO_LAZY_DATA(::pino::FfiLibrary(), ffi_type_uint16)
#define ffi_type_uint32 PINO_LAZY_DATA(::pino::FfiLibrary(), ffi_type_uint32)
#define ffi_type_sint32 PINO_LAZY_DATA(::pino::FfiLibrary(), ffi_type_sint32)
