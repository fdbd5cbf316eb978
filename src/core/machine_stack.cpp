#include "core/machine_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace pino {

namespace {

// Room kept free below the deepest level: reporting the error (the error
// label, the error window with its own event loop) runs down there. The
// sanitizers make every frame several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kReserveBytes = size_t{8} << 20;
#else
constexpr size_t kReserveBytes = size_t{2} << 20;
#endif
// The stack the program's own threads get, whatever the main thread has.
constexpr size_t kThreadStackBytes = size_t{8} << 20;

// The highest address of the running thread's stack (0: unknown).
thread_local uintptr_t stackTop = 0;

uintptr_t FindStackLimit() {
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uintptr_t low = 0;
  size_t size = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) low = reinterpret_cast<uintptr_t>(addr);
    pthread_attr_destroy(&attr);
  }
  if (low == 0 || size == 0 || here <= low) {
    // Bounds unknown: assume the usual 8 MB below the first frame seen.
    size = size_t{8} << 20;
    low = here > size ? here - size : 0;
  } else {
    stackTop = low + size;
  }
  return low + std::min(kReserveBytes, size / 4);
}

}  // namespace

namespace machine_stack {
constinit thread_local uintptr_t stackLimit = 0;
uintptr_t FindLimit() {
  stackLimit = FindStackLimit();
  return stackLimit;
}
}  // namespace machine_stack

using machine_stack::stackLimit;

void EnsureLargeStack(char** argv) {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kWantedStackBytes) {
    // The large stack is the main thread's alone.
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) == 0) {
      pthread_attr_setstacksize(&attr, kThreadStackBytes);
      pthread_setattr_default_np(&attr);
      pthread_attr_destroy(&attr);
    }
    return;
  }
  rlim_t wanted = kWantedStackBytes;
  if (limit.rlim_max != RLIM_INFINITY) wanted = std::min<rlim_t>(wanted, limit.rlim_max);
  if (wanted <= limit.rlim_cur || !argv || !argv[0]) return;
  // Under valgrind a restart would leave the tool (it runs the program
  // itself, on a stack of its own).
  if (const char* preload = std::getenv("LD_PRELOAD"); preload && std::strstr(preload, "vgpreload")) return;
  const rlim_t previous = limit.rlim_cur;
  limit.rlim_cur = wanted;
  if (setrlimit(RLIMIT_STACK, &limit) != 0) return;
  execv("/proc/self/exe", argv);
  // No restart: go on with the stack there is.
  limit.rlim_cur = previous;
  setrlimit(RLIMIT_STACK, &limit);
}

namespace {

// The program body and its result while it runs on the large stack.
struct LargeStackRun {
  int (*body)(int, char**) = nullptr;
  int argc = 0;
  char** argv = nullptr;
  int result = 0;
  uintptr_t low = 0, high = 0;
  ucontext_t caller{}, large{};
};
LargeStackRun* largeRun = nullptr;

void RunBodyOnLargeStack() {
  LargeStackRun& run = *largeRun;
  stackTop = run.high;
  stackLimit = run.low + std::min(kReserveBytes, (run.high - run.low) / 4);
  run.result = run.body(run.argc, run.argv);
}

}  // namespace

int RunWithLargeStack(int argc, char** argv, int (*body)(int, char**)) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers follow the thread's own stack only: restart on a larger
  // one instead.
  EnsureLargeStack(argv);
  return body(argc, argv);
#else
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) == 0 &&
      (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kWantedStackBytes)) {
    EnsureLargeStack(argv);
    return body(argc, argv);
  }
  // A stack mapped for the program and switched to on this same thread:
  // far cheaper than starting the whole program again with a raised limit
  // (which loads every library twice). Pages are taken only as they are
  // used; the lowest page is kept unmapped as a guard.
  void* memory = mmap(nullptr, kWantedStackBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) {
    EnsureLargeStack(argv);
    return body(argc, argv);
  }
  const size_t guard = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  mprotect(memory, guard, PROT_NONE);
  static LargeStackRun run;
  run.body = body;
  run.argc = argc;
  run.argv = argv;
  run.low = reinterpret_cast<uintptr_t>(memory) + guard;
  run.high = reinterpret_cast<uintptr_t>(memory) + kWantedStackBytes;
  largeRun = &run;
  if (getcontext(&run.large) != 0) {
    munmap(memory, kWantedStackBytes);
    EnsureLargeStack(argv);
    return body(argc, argv);
  }
  run.large.uc_stack.ss_sp = reinterpret_cast<void*>(run.low);
  run.large.uc_stack.ss_size = run.high - run.low;
  run.large.uc_link = &run.caller;
  makecontext(&run.large, RunBodyOnLargeStack, 0);
  swapcontext(&run.caller, &run.large);
  // Back on the program's first stack; what was found about the large one
  // no longer holds.
  stackLimit = 0;
  stackTop = 0;
  return run.result;
#endif
}

}  // namespace pino

#if defined(__SANITIZE_ADDRESS__)
// Before every throw AddressSanitizer clears the poison of the frames the
// exception will skip, but only on stacks of up to 64 MB; on the large stack
// the skipped frames' poison stays behind and later frames at those
// addresses are reported falsely. This takes the sanitizer's place and
// clears the stack above the throw (and the dead part just below it)
// whatever its size.
extern "C" void __asan_handle_no_return() {
  using pino::stackTop;
  if (stackTop == 0) pino::FindStackLimit();
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (stackTop == 0 || here >= stackTop) return;
  const uintptr_t from = (here - std::min<uintptr_t>(here, uintptr_t{64} << 10)) & ~uintptr_t{4095};
  __asan_unpoison_memory_region(reinterpret_cast<void*>(from), stackTop - from);
}
#endif
