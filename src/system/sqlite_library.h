// SQLite, loaded the first time the registry or a SQLite database is opened
// (platform/module_loader.h). Include this in place of <sqlite3.h>; calls
// keep SQLite's own names.
#pragma once

#include <sqlite3.h>

#include "platform/module_loader.h"

namespace pino {
// The same object on every call: a function-local static, so it is made the first time it is asked
// for, whatever the order of static initialisation.
platform::LazyLibrary& SqliteLibrary();
}

// Each macro replaces the SQLite name with PINO_LAZY_FN on SqliteLibrary() and that same name, so
// code that includes this header writes ordinary sqlite3 calls that all go through the one library
// object; a SQLite function not listed here keeps its plain name.
#define sqlite3_errmsg PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_errmsg)
#define sqlite3_step PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_step)
#define sqlite3_exec PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_exec)
#define sqlite3_column_bytes PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_column_bytes)
#define sqlite3_prepare_v2 PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_prepare_v2)
#define sqlite3_open_v2 PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_open_v2)
#define sqlite3_finalize PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_finalize)
#define sqlite3_column_int64 PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_column_int64)
#define sqlite3_column_count PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_column_count)
#define sqlite3_column_blob PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_column_blob)
#define sqlite3_close_v2 PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_close_v2)
#define sqlite3_busy_timeout PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_busy_timeout)
#define sqlite3_column_type PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_column_type)
#define sqlite3_column_text PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_column_text)
#define sqlite3_column_double PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_column_double)
#define sqlite3_changes PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_changes)
// Binding text and reading columns use the same library object as the prepare and step calls on
// the same statement.
#define sqlite3_bind_text PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_bind_text)
#define sqlite3_bind_int64 PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_bind_int64)
#define sqlite3_bind_blob PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_bind_blob)
// Memory SQLite hands out, such as the error message sqlite3_exec can return, is freed through the
// same library that made it.
#define sqlite3_free PINO_LAZY_FN(::pino::SqliteLibrary(), sqlite3_free)
