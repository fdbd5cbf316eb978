// unixODBC's driver manager, loaded the first time a DB command connects
// through ODBC (platform/module_loader.h). Include this in place of <sql.h>
// and <sqlext.h>; calls keep ODBC's own names.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "platform/module_loader.h"

namespace pino {
platform::LazyLibrary& OdbcLibrary();
}

#define SQLFreeHandle PINO_LAZY_FN(::pino::OdbcLibrary(), SQLFreeHandle)
#define SQLGetData PINO_LAZY_FN(::pino::OdbcLibrary(), SQLGetData)
#define SQLAllocHandle PINO_LAZY_FN(::pino::OdbcLibrary(), SQLAllocHandle)
#define SQLSetEnvAttr PINO_LAZY_FN(::pino::OdbcLibrary(), SQLSetEnvAttr)
#define SQLNumResultCols PINO_LAZY_FN(::pino::OdbcLibrary(), SQLNumResultCols)
#define SQLGetDiagRecW PINO_LAZY_FN(::pino::OdbcLibrary(), SQLGetDiagRecW)
#define SQLFetch PINO_LAZY_FN(::pino::OdbcLibrary(), SQLFetch)
#define SQLExecDirectW PINO_LAZY_FN(::pino::OdbcLibrary(), SQLExecDirectW)
#define SQLDriverConnectW PINO_LAZY_FN(::pino::OdbcLibrary(), SQLDriverConnectW)
#define SQLDisconnect PINO_LAZY_FN(::pino::OdbcLibrary(), SQLDisconnect)
#define SQLDescribeColW PINO_LAZY_FN(::pino::OdbcLibrary(), SQLDescribeColW)
