// The machine stack the interpreter runs on. Labels used as terms, user
// functions called with name(…) and nested brackets recurse in C++, so how
// deep a script may recurse is bounded by the room left on the stack, not
// by a fixed count: a recursion stops with the stack-full error while there
// is still room to report it, never with a crash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pino {

// The stack the runtime asks for at start-up: a user function may recurse
// tens of thousands of levels deep.
inline constexpr size_t kWantedStackBytes = size_t{1} << 30;

// Start-up, before anything else: when the stack's soft limit is below
// kWantedStackBytes and the hard limit allows more, raises it and runs the
// program again in place (the main thread's stack is laid out at program
// start, so only a fresh start gets the larger one). Threads the program
// starts keep the usual default stack. Returns when nothing needs doing or
// the restart is not possible.
void EnsureLargeStack(char** argv);
// Runs body(argc, argv) on a stack of kWantedStackBytes mapped for it, on
// the same thread (no restart), and returns its result; falls back to
// EnsureLargeStack where that cannot be done (and in sanitizer builds).
int RunWithLargeStack(int argc, char** argv, int (*body)(int, char**));

namespace machine_stack {
// The lowest address the running thread may use before the stack counts as
// full (0: not found yet), and how it is found the first time.
extern constinit thread_local uintptr_t stackLimit;
uintptr_t FindLimit();
}  // namespace machine_stack

// True when the stack is too nearly full to go one more level deeper: the
// interpreter then raises its stack-full error. Every call and nested run
// asks, so after the first time it is one compare.
inline bool StackNearlyFull() {
  uintptr_t limit = machine_stack::stackLimit;
  if (limit == 0) limit = machine_stack::FindLimit();
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) <= limit;
}

}  // namespace pino
