/*
 * Reads numeric switches from an option text into a TArchiverOptions, and moves files, copying
 * when a rename crosses file systems. ParseArchiverOptions splits the text at spaces and looks
 * each "name digit" token up in a table of field pointers. MoveFileReplacing renames through a
 * process-wide hook, which ScopedRenameForMove installs for its lifetime and then restores. When
 * the rename fails with EXDEV, it copies the file beside the target and removes the source.
 */
#include "archive/option_string.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>

#include "textdata/sjis_string.h"

namespace pino {
namespace {

struct NumberSwitch {
  const char* name;
  // A pointer to member, so one loop can set any of the listed fields.
  int8_t TArchiverOptions::*field;
};

// In the order the names are compared.
constexpr NumberSwitch kSwitches[] = {
    {"a", &TArchiverOptions::a},       {"c", &TArchiverOptions::c},       {"e", &TArchiverOptions::e},
    {"f", &TArchiverOptions::f},       {"h", &TArchiverOptions::h},       {"i", &TArchiverOptions::i},
    {"l", &TArchiverOptions::l},       {"m", &TArchiverOptions::m},       {"n", &TArchiverOptions::n},
    {"o", &TArchiverOptions::o},       {"p", &TArchiverOptions::p},       {"r", &TArchiverOptions::r},
    {"s", &TArchiverOptions::s},       {"t", &TArchiverOptions::t},       {"u", &TArchiverOptions::u},
    {"x", &TArchiverOptions::x},       {"y", &TArchiverOptions::y},       {"z", &TArchiverOptions::z},
    {"jc", &TArchiverOptions::jc},     {"jd", &TArchiverOptions::jd},     {"je", &TArchiverOptions::je},
    {"jf", &TArchiverOptions::jf},     {"jh", &TArchiverOptions::jh},     {"ji", &TArchiverOptions::ji},
    {"jm", &TArchiverOptions::jm},     {"jn", &TArchiverOptions::jn},     {"jp", &TArchiverOptions::jp},
    {"jr", &TArchiverOptions::jr},     {"jsb", &TArchiverOptions::jsb},   {"jsc", &TArchiverOptions::jsc},
    {"jsd", &TArchiverOptions::jsd},   {"jse", &TArchiverOptions::jse},   {"jsf", &TArchiverOptions::jsf},
    {"jsl", &TArchiverOptions::jsl},   {"jso", &TArchiverOptions::jso},   {"jss", &TArchiverOptions::jss},
    {"jst", &TArchiverOptions::jst},   {"jsv", &TArchiverOptions::jsv},   {"jsz", &TArchiverOptions::jsz},
    {"jw", &TArchiverOptions::jw},     {"jyc", &TArchiverOptions::jyc},   {"jyd", &TArchiverOptions::jyd},
    {"jyk", &TArchiverOptions::jyk},   {"jyn", &TArchiverOptions::jyn},   {"jyo", &TArchiverOptions::jyo},
    {"ga", &TArchiverOptions::ga},     {"gd", &TArchiverOptions::gd},     {"ge", &TArchiverOptions::ge},
    {"gf", &TArchiverOptions::gf},     {"gj", &TArchiverOptions::gj},     {"gm", &TArchiverOptions::gm},
    {"gn", &TArchiverOptions::gn},     {"go", &TArchiverOptions::go},     {"gp", &TArchiverOptions::gp},
    {"gs", &TArchiverOptions::gs},     {"gu", &TArchiverOptions::gu},     {"gw", &TArchiverOptions::gw},
};
// Keeps the table's size fixed at 57 entries.
static_assert(std::size(kSwitches) == 57);

// The unsigned cast keeps bytes of 0x80 and above, so only spaces and control bytes are trimmed.
std::string_view TrimBlanksAndControls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

ScopedRenameForMove::Rename& RenameHook() {
  static ScopedRenameForMove::Rename hook;
  return hook;
}

// An empty hook means the system rename.
int DoRename(const char* from, const char* to) {
  if (const auto& hook = RenameHook()) return hook(from, to);
  return ::rename(from, to);
}

// The data goes into a temporary file beside the target, with the permission, setuid, setgid and
// sticky bits kept, and is then renamed over the target. On any failure the temporary file is
// unlinked and the target is left as it was.
bool CopyFileKeepingMode(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  bool ok = ::fstat(in, &st) == 0;
  std::string temp = to + ".XXXXXX";
  const int out = ok ? ::mkstemp(temp.data()) : -1;
  if (out < 0) {
    ::close(in);
    return false;
  }
  ok = ::fchmod(out, st.st_mode & 07777) == 0;
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      // An interrupted write is retried, and a short write continues from where it stopped.
      if (w < 0 && errno != EINTR) ok = false;
      if (w > 0) done += w;
    }
  }
  ::close(in);
  // A failing close also counts as a failed copy.
  ok = ::close(out) == 0 && ok;
  // The temporary copy sits beside the target, so this rename stays on one
  // file system.
  ok = ok && ::rename(temp.c_str(), to.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

// Only a single trailing digit is read. For example, "-r2 jso1 x" sets r to 2 and jso to 1, and
// "x" is skipped. "a12" looks up "a1", which is not in the table, so it is ignored. Unknown names
// change nothing.
void ParseArchiverOptions(TArchiverOptions& options, std::string_view text) {
  std::string rest(text);
  while (!rest.empty()) {
    const std::string whole = GetToken(" ", rest);
    std::string_view token = TrimBlanksAndControls(whole);
    if (token.empty()) continue;
    if (token.front() == '-') token.remove_prefix(1);
    if (token.empty()) continue;
    const char last = token.back();
    if (last < '0' || last > '9') continue;
    const std::string_view name = token.substr(0, token.size() - 1);
    for (const NumberSwitch& sw : kSwitches) {
      if (name == sw.name) {
        options.*sw.field = static_cast<int8_t>(last - '0');
        break;
      }
    }
  }
}

bool MoveFileReplacing(const std::string& from, const std::string& to) {
  if (DoRename(from.c_str(), to.c_str()) == 0) return true;
  // Only a cross-file-system error leads to a copy; any other rename error fails at once.
  if (errno != EXDEV) return false;
  if (!CopyFileKeepingMode(from, to)) return false;
  ::unlink(from.c_str());
  return true;
}

// The previous hook is saved, so nested scopes restore in reverse order.
ScopedRenameForMove::ScopedRenameForMove(Rename rename) : previous_(RenameHook()) { RenameHook() = std::move(rename); }

ScopedRenameForMove::~ScopedRenameForMove() { RenameHook() = previous_; }

}  // namespace pino
