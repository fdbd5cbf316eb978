// Libraries loaded on first use. A script that never touches the network, a
// database, an archive or a regular expression should not pay for mapping
// and relocating those libraries when it starts, so the executable does not
// list them as needed: each is opened with dlopen the first time one of its
// functions is called.
//
// Two kinds:
//  - a system library (libcurl, SQLite, ...), opened by its soname, whose
//    functions are resolved one by one through PINO_LAZY_FN below;
//  - one of our own shared modules, looked for in the executable's folder
//    (where the build puts it beside pinotaru) and then in the build folder
//    recorded at compile time, which is where unit tests and the sanitizer
//    build find it.
//
// A library or function that is missing raises LibraryLoadError, whose text
// is the message for the script's user (CP932) with the loader's own reason.
#pragma once

#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace pino::platform {

class LibraryLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LazyLibrary {
 public:
  // `sonames`: the names to try in order; the first is the one shown in
  // errors.
  LazyLibrary(std::initializer_list<const char*> sonames);
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // The dlopen handle, loading the library on the first call.
  void* Handle();
  // The address of a function or variable of the library.
  void* Symbol(const char* name);
  // True once loaded (nothing is loaded by asking).
  bool Loaded();

 private:
  std::vector<std::string> sonames_;
  std::mutex mutex_;
  void* handle_ = nullptr;
};

// The folder of the running executable ("" when it cannot be read).
std::string ExecutableFolder();

// The dlopen handle of one of our modules (file name such as
// "libpino_mail.so"): from the executable's folder, else from
// `fallbackFolder` (the build folder, for programs that do not sit beside
// the modules). Raises LibraryLoadError when neither has it.
void* OpenModule(const std::string& file, const std::string& fallbackFolder = "");

// A function of a module opened by OpenModule (or any handle).
void* ModuleSymbol(void* handle, const char* name, const std::string& file);

}  // namespace pino::platform

// `fn` of the lazily loaded library `lib` (a LazyLibrary&), typed as the
// library's header declares it. A header that wraps a library defines each
// function it uses as itself through this macro, so that the call sites stay
// as the library's documentation writes them:
//   #define curl_easy_init PINO_LAZY_FN(CurlLibrary(), curl_easy_init)
// (a macro is not expanded again inside its own expansion, so `fn` below
// names the real declaration). The address is resolved once per call site.
#define PINO_LAZY_FN(lib, fn)                                                                   \
  ([]() -> decltype(&::fn) {                                                                     \
    static const auto resolved = reinterpret_cast<decltype(&::fn)>((lib).Symbol(#fn));          \
    return resolved;                                                                             \
  }())

// A variable of the library (libffi's type descriptors), as an lvalue.
#define PINO_LAZY_DATA(lib, name) (*static_cast<decltype(&::name)>((lib).Symbol(#name)))
