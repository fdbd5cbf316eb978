// Option strings in the archivers' own notation ("-a1 -r2 -x1"), read into
// the archive component's switches, and the file move the self-extracting
// command ends with.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "archive/archiver_options.h"

namespace pino {

// Sets the number switches an option string names. Tokens are separated by
// blanks; each is trimmed of blanks and control characters, loses one
// leading "-", and must end in one decimal digit, its value; the rest must be
// a known switch name, letter case counting. Anything else is ignored, and
// switches not named keep their values.
void ParseArchiverOptions(TArchiverOptions& options, std::string_view text);

// Moves a file (OS paths): rename, or, when the two lie on different file
// systems, a copy keeping the permission bits followed by removing the
// source. The target is replaced. False on failure, with the target left as
// it was.
bool MoveFileReplacing(const std::string& from, const std::string& to);

// Puts a rename in place of rename(2) for the move's lifetime (tests inject
// EXDEV with it).
class ScopedRenameForMove {
 public:
  using Rename = std::function<int(const char* from, const char* to)>;
  explicit ScopedRenameForMove(Rename rename);
  ~ScopedRenameForMove();
  ScopedRenameForMove(const ScopedRenameForMove&) = delete;
  ScopedRenameForMove& operator=(const ScopedRenameForMove&) = delete;

 private:
  Rename previous_;
};

}  // namespace pino
