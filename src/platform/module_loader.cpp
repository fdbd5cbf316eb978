#include "platform/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace pino::platform {

namespace {

std::string LastDlError() {
  const char* reason = dlerror();
  return reason ? reason : "";
}

[[noreturn]] void ThrowMissingLibrary(const std::string& name, const std::string& reason) {
  std::string message = "ライブラリ\"" + name + "\"が見つかりません。";
  if (!reason.empty()) message += "(" + reason + ")";
  throw LibraryLoadError(message);
}

[[noreturn]] void ThrowMissingFunction(const std::string& library, const char* function) {
  throw LibraryLoadError("ライブラリ\"" + library + "\"の関数\"" + function + "\"が見つかりません。");
}

}  // namespace

LazyLibrary::LazyLibrary(std::initializer_list<const char*> sonames) {
  for (const char* name : sonames)
    if (name && *name) sonames_.emplace_back(name);
}

void* LazyLibrary::Handle() {
  std::lock_guard lock(mutex_);
  if (handle_) return handle_;
  std::string reason;
  for (const std::string& name : sonames_) {
    // RTLD_LOCAL: the library's symbols stay out of the global scope, so a
    // library loaded later cannot bind to them by accident.
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) return handle_;
    if (reason.empty()) reason = LastDlError();
  }
  ThrowMissingLibrary(sonames_.empty() ? std::string() : sonames_.front(), reason);
}

void* LazyLibrary::Symbol(const char* name) {
  void* handle = Handle();
  dlerror();
  void* address = dlsym(handle, name);
  if (!address) ThrowMissingFunction(sonames_.front(), name);
  return address;
}

bool LazyLibrary::Loaded() {
  std::lock_guard lock(mutex_);
  return handle_ != nullptr;
}

std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string exe(path, static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

void* OpenModule(const std::string& file, const std::string& fallbackFolder) {
  for (const std::string& folder : {ExecutableFolder(), fallbackFolder}) {
    if (folder.empty()) continue;
    const std::string path = folder + "/" + file;
    // A module that is not there is looked for in the next folder; one that
    // is there but fails to load (a missing dependency) is reported as it is.
    if (access(path.c_str(), F_OK) != 0) continue;
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    ThrowMissingLibrary(file, LastDlError());
  }
  ThrowMissingLibrary(file, "");
}

void* ModuleSymbol(void* handle, const char* name, const std::string& file) {
  dlerror();
  void* address = dlsym(handle, name);
  if (!address) ThrowMissingFunction(file, name);
  return address;
}

}  // namespace pino::platform
