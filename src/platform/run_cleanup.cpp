#include "platform/run_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace pino::platform {

namespace {

struct RunPath {
  // Written by the owner while the slot is free, then published; the
  // handler reads only published slots.
  std::atomic<bool> published{false};
  bool folder = false;
  char path[PATH_MAX] = {};
};

constexpr int kSlots = 16;
RunPath g_paths[kSlots];
std::atomic<bool> g_taken[kSlots];

// One entry of getdents64.
struct DirEntry64 {
  std::uint64_t ino;
  std::int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

bool IsDotName(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// Removes NAME under the folder PARENT: a file (or socket, or link) at once;
// a folder with everything in it. Nesting is bounded, and so is the stack a
// signal handler may take.
void RemoveAt(int parent, const char* name, int depth) {
  if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return;
  if (depth > 12) return;
  const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  alignas(8) char buffer[1024];
  // Removing entries while the folder is read may hide some from this
  // pass; the folder is read again from its start until a pass removes
  // nothing.
  for (int pass = 0; pass < 64; ++pass) {
    bool removed = false;
    if (::lseek(dir, 0, SEEK_SET) != 0) break;
    for (;;) {
      const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const DirEntry64* entry = reinterpret_cast<const DirEntry64*>(buffer + at);
        at += entry->reclen;
        if (IsDotName(entry->name)) continue;
        RemoveAt(dir, entry->name, depth + 1);
        removed = true;
      }
    }
    if (!removed) break;
  }
  ::close(dir);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

extern "C" void OnStopSignal(int signal) {
  for (RunPath& entry : g_paths) {
    if (!entry.published.load(std::memory_order_acquire)) continue;
    if (entry.folder) RemoveAt(AT_FDCWD, entry.path, 0);
    else ::unlink(entry.path);
  }
  ::_exit(128 + signal);
}

}  // namespace

int KeepRunPath(std::string_view osPath, bool folder) {
  if (osPath.empty() || osPath.size() >= PATH_MAX || osPath.find('\0') != std::string_view::npos) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!g_taken[i].compare_exchange_strong(expected, true)) continue;
    RunPath& entry = g_paths[i];
    std::memcpy(entry.path, osPath.data(), osPath.size());
    entry.path[osPath.size()] = 0;
    // A folder path given with its closing "/" names the same folder.
    for (size_t end = osPath.size(); end > 1 && entry.path[end - 1] == '/'; --end) entry.path[end - 1] = 0;
    entry.folder = folder;
    entry.published.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void ForgetRunPath(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  g_paths[slot].published.store(false, std::memory_order_release);
  g_taken[slot].store(false, std::memory_order_release);
}

void RemoveRunPathsOnStop() {
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Both signals are held while one is handled, so the removal runs once.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace pino::platform
