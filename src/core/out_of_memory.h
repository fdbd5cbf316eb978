// Memory that cannot be had, told in the runtime's own words.
#pragma once

#include <exception>
#include <new>
#include <string>

namespace pino {

// Memory that cannot be had: a picture or buffer too large for the machine.
// A std::bad_alloc whose text is the runtime's own reason, so that every
// place that shows an exception's text shows that reason and not
// "std::bad_alloc".
class EOutOfMemory : public std::bad_alloc {
 public:
  const char* what() const noexcept override;
};
// The reason shown for memory that cannot be had.
extern const char* const kOutOfMemoryReason;
// The text of a failure: the out-of-memory reason for any std::bad_alloc,
// else its own text.
std::string ExceptionText(const std::exception& e);
// Makes a failed `new` raise EOutOfMemory (set once at start).
void InstallOutOfMemoryHandler();

}  // namespace pino
