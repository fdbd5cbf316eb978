// libcurl, loaded the first time a network command runs
// (platform/module_loader.h). Include this in place of <curl/curl.h>; calls
// keep curl's own names.
#pragma once

// curl's GCC type checks wrap curl_easy_setopt and curl_easy_getinfo in
// macros of their own; the lazy names below take their place.
#ifndef CURL_DISABLE_TYPECHECK
#define CURL_DISABLE_TYPECHECK
#endif
#include <curl/curl.h>

#include "platform/module_loader.h"

namespace pino {
platform::LazyLibrary& CurlLibrary();
}

#undef curl_easy_setopt
#undef curl_easy_getinfo
#undef curl_share_setopt
#define curl_global_init PINO_LAZY_FN(::pino::CurlLibrary(), curl_global_init)
#define curl_global_cleanup PINO_LAZY_FN(::pino::CurlLibrary(), curl_global_cleanup)
#define curl_easy_init PINO_LAZY_FN(::pino::CurlLibrary(), curl_easy_init)
#define curl_easy_cleanup PINO_LAZY_FN(::pino::CurlLibrary(), curl_easy_cleanup)
#define curl_easy_setopt PINO_LAZY_FN(::pino::CurlLibrary(), curl_easy_setopt)
#define curl_easy_getinfo PINO_LAZY_FN(::pino::CurlLibrary(), curl_easy_getinfo)
#define curl_easy_perform PINO_LAZY_FN(::pino::CurlLibrary(), curl_easy_perform)
#define curl_easy_strerror PINO_LAZY_FN(::pino::CurlLibrary(), curl_easy_strerror)
#define curl_slist_append PINO_LAZY_FN(::pino::CurlLibrary(), curl_slist_append)
#define curl_slist_free_all PINO_LAZY_FN(::pino::CurlLibrary(), curl_slist_free_all)
#define curl_share_init PINO_LAZY_FN(::pino::CurlLibrary(), curl_share_init)
#define curl_share_setopt PINO_LAZY_FN(::pino::CurlLibrary(), curl_share_setopt)
#define curl_share_cleanup PINO_LAZY_FN(::pino::CurlLibrary(), curl_share_cleanup)
