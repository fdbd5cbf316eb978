/*
 * Runs libcurl transfers. NewCurlEasy does the global set-up once and hands out handles with
 * shared options. PerformTransfer runs a prepared handle and attaches the OnProgress callback only
 * for that run; the callback feeds the progress form, handles pending events and aborts when the
 * stop flag is set. TempFileBeside takes downloaded bytes through CurlWrite into a temporary file
 * beside the target, and Commit renames that file onto the target. Without a commit, the temporary
 * file is removed when the object goes.
 */
#include "system/curl_transfer.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "core/dialog_host.h"
#include "core/event_loop.h"
#include "platform/text.h"

namespace pino {

namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr auto kEventInterval = std::chrono::milliseconds(50);

// Per-transfer state that OnProgress keeps between calls. lastMax starts at -1, so the first real
// total always sets the bar's maximum.
struct ProgressContext {
  const TransferWatch* watch;
  std::chrono::steady_clock::time_point lastEvents;
  curl_off_t lastMax = -1;
};

// The bar takes ints: a larger total is scaled down, position with it.
int Scaled(curl_off_t value, curl_off_t total) {
  if (total <= INT_MAX) return static_cast<int>(value);
  // Example: a total of 5,000,000,000 gives a divisor of 5,000,000,000 / 2,147,483,647 + 1 = 3, so
  // the maximum becomes 1,666,666,666 and positions shrink by the same factor.
  const curl_off_t divisor = total / INT_MAX + 1;
  return static_cast<int>(value / divisor);
}

int OnProgress(void* data, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto* context = static_cast<ProgressContext*>(data);
  const TransferWatch& watch = *context->watch;
  // Any upload figure marks an upload; otherwise the download figures drive the bar. When both are
  // zero (size not yet known), the bar is left untouched.
  const bool upload = ultotal > 0 || ulnow > 0;
  const curl_off_t total = upload ? ultotal : dltotal;
  const curl_off_t now = upload ? ulnow : dlnow;
  if (watch.form && (total > 0 || now > 0)) {
    if (total != context->lastMax) {
      context->lastMax = total;
      watch.form->SetMax(Scaled(total, total));
    }
    watch.form->SetPosition(Scaled(now, total));
  }
  if (watch.loop) {
    const auto time = std::chrono::steady_clock::now();
    // Events are handled at most every 50 ms however often libcurl calls back, so the stop button
    // still works without flooding the loop.
    if (time - context->lastEvents >= kEventInterval) {
      context->lastEvents = time;
      watch.loop->ProcessPendingEvents();
    }
  }
  // A nonzero return makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK.
  return watch.stop && watch.stop->requested ? 1 : 0;
}

}  // namespace

CurlEasy NewCurlEasy() {
  static std::once_flag once;
  // The global set-up runs once per process, and cleanup is left to process exit.
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::atexit(curl_global_cleanup);
  });
  // If curl_easy_init fails, the handle is empty and PerformTransfer reports that case.
  CurlEasy curl(curl_easy_init());
  if (curl) {
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  }
  return curl;
}

bool PerformTransfer(CURL* curl, const TransferWatch& watch, std::string& reason) {
  if (!curl) {
    reason = "libcurl could not be started";
    return false;
  }
  // Clears a stop press left over from an earlier transfer.
  if (watch.stop) watch.stop->requested = false;
  char errorText[CURL_ERROR_SIZE] = {0};
  ProgressContext context{&watch, std::chrono::steady_clock::now()};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
  const CURLcode code = curl_easy_perform(curl);
  // errorText and context are locals of this call. Unhooking them lets the handle be reused
  // without libcurl writing to dead stack.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback>(nullptr));
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  if (code == CURLE_OK) return true;
  // Uses curl's detailed text if it wrote one, else the generic text for the code.
  reason = PeerTextToCp932(errorText[0] ? std::string_view(errorText) : std::string_view(curl_easy_strerror(code)));
  return false;
}

// Example: "a b/c" gives "a%20b/c" with keepSlash and "a%20b%2Fc" without it.
std::string PercentEncode(std::string_view bytes, bool keepSlash) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved || (keepSlash && c == '/')) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string PeerTextToCp932(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return platform::IsValidUtf8(text) ? platform::Utf8ToCp932(text) : std::string(text);
}

// ---- TempFileBeside --------------------------------------------------------

TempFileBeside::TempFileBeside(std::string osTarget) : target_(std::move(osTarget)) {
  // Without a target no file is made: fd_ stays -1, so ok() is false and Commit fails.
  if (target_.empty()) return;
  std::string pattern = target_ + ".partXXXXXX";
  // mkostemp fills in the XXXXXX in pattern, which then names the file. O_CLOEXEC keeps the
  // descriptor out of child processes.
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ >= 0) {
    temp_ = pattern;
    // The mode a new file gets (mkstemp makes it private).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
}

TempFileBeside::~TempFileBeside() { Discard(); }

// Closes and unlinks only what is still held, then clears both, so a second call (as from the
// destructor) does nothing.
void TempFileBeside::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool TempFileBeside::Write(const char* data, size_t size) {
  if (!ok()) return false;
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    // Interrupted writes are retried, and short writes continue from where they stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A failure sticks: ok() stays false, so later Writes and Commit fail too.
      failed_ = true;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool TempFileBeside::Commit(bool replace) {
  if (!ok()) {
    Discard();
    return false;
  }
  const int fd = fd_;
  // fd_ is cleared before close so Discard cannot close it twice. A failing close counts as a
  // failed write.
  fd_ = -1;
  if (::close(fd) != 0) {
    Discard();
    return false;
  }
  bool moved;
  if (replace) {
    moved = ::rename(temp_.c_str(), target_.c_str()) == 0;
  } else {
    // RENAME_NOREPLACE fails with EEXIST when the target exists.
    moved = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0;
    // Where the file system cannot refuse in the rename, a hard link does
    // (it never replaces either).
    if (!moved && (errno == EINVAL || errno == ENOSYS) && ::link(temp_.c_str(), target_.c_str()) == 0) {
      ::unlink(temp_.c_str());
      moved = true;
    }
  }
  if (!moved) {
    Discard();
    return false;
  }
  // Cleared so that Discard leaves the moved file alone.
  temp_.clear();
  return true;
}

size_t TempFileBeside::CurlWrite(char* data, size_t size, size_t count, void* self) {
  const size_t bytes = size * count;
  // Returning 0 instead of the byte count makes libcurl stop the transfer with a write error.
  return static_cast<TempFileBeside*>(self)->Write(data, bytes) ? bytes : 0;
}

size_t CurlWriteToString(char* data, size_t size, size_t count, void* text) {
  static_cast<std::string*>(text)->append(data, size * count);
  return size * count;
}

}  // namespace pino
