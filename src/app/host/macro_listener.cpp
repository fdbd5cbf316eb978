#include "app/host/macro_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/host/host_event_loop.h"
#include "platform/run_cleanup.h"
#include "platform/text.h"

namespace pino {

namespace {

// A macro line longer than this is no macro; the connection is dropped.
constexpr size_t kMaxMacroLine = 64 * 1024;

bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// Whether a non-blocking connect that failed with `error` comes through
// within the time.
bool ConnectionMade(int fd, int error, int milliseconds) {
  if (error != EINPROGRESS && error != EAGAIN) return false;
  pollfd p{fd, POLLOUT, 0};
  int result = 0;
  socklen_t length = sizeof result;
  return ::poll(&p, 1, milliseconds) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) == 0 &&
         result == 0;
}

// A stream socket connected to the path within the time, or -1.
int ConnectTo(const std::string& path, int milliseconds) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (ConnectionMade(fd, errno, milliseconds)) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

TMacroListener::TMacroListener(TfrmPino& frm, IFdWatcher& loop) : frm_(frm), loop_(loop) {
  hooks.sendMacro = [](std::string_view service, std::string_view macro) { return SendMacro(service, macro); };
}

TMacroListener::~TMacroListener() {
  for (auto& [fd, connection] : connections_) {
    loop_.Unwatch(connection.watch);
    ::close(fd);
  }
  if (listenFd_ >= 0) {
    loop_.Unwatch(listenWatch_);
    ::close(listenFd_);
    platform::ForgetRunPath(pathSlot_);
    ::unlink(path_.c_str());
  }
}

std::string TMacroListener::RuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (xdg && xdg[0] == '/' && stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) return xdg;
  const std::string own = "/tmp/pinotaru-" + std::to_string(static_cast<unsigned long long>(geteuid()));
  // Made by the first program of this user; every later start finds it.
  if (IsPrivateFolder(own)) return own;
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  return IsPrivateFolder(own) ? own : std::string();
}

std::string TMacroListener::SocketPath(std::string_view service, std::string_view topic) {
  if (service.empty() || topic.empty() || service.find('/') != std::string_view::npos ||
      topic.find('/') != std::string_view::npos)
    return std::string();
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return std::string();
  std::string name = std::string(service) + "." + std::string(topic);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folder + "/" + name;
}

bool TMacroListener::SendMacro(std::string_view service, std::string_view macro) {
  const std::string path = SocketPath(platform::Cp932ToUtf8(service));
  if (path.empty()) return false;
  const int fd = ConnectTo(path, 500);
  if (fd < 0) return false;
  const std::string data = platform::Cp932ToUtf8(macro) + "\n";
  size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::send(fd, data.data() + written, data.size() - written, MSG_NOSIGNAL);
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    pollfd p{fd, POLLOUT, 0};
    if (n < 0 && errno == EAGAIN && ::poll(&p, 1, 1000) == 1) continue;
    break;
  }
  ::close(fd);
  return written == data.size();
}

bool TMacroListener::Listen(std::string_view service) {
  const std::string path = SocketPath(service);
  sockaddr_un address;
  if (path.empty() || listenFd_ >= 0 || !MakeAddress(path, address)) return false;
  // A program that still runs keeps its name; a socket file left behind by
  // one that ended is replaced. The socket that asks is the one that
  // listens when nobody answers at once (a connection refused or a missing
  // file leaves it as it was made); one that may still be connecting is
  // waited for as long as ConnectTo would.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    ::close(fd);
    return false;
  }
  if (errno != ENOENT) {
    if (errno != ECONNREFUSED) {
      if (ConnectionMade(fd, errno, 200)) {
        ::close(fd);
        return false;
      }
      ::close(fd);
      fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (fd < 0) return false;
    }
    ::unlink(path.c_str());
  }
  // Only this user may connect: the socket file is made without rights for
  // the others.
  const mode_t old = ::umask(0077);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(old);
  if (!bound || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  listenFd_ = fd;
  path_ = path;
  // A run stopped by Ctrl-C or a kill removes the socket file too.
  pathSlot_ = platform::KeepRunPath(path_, false);
  listenWatch_ = loop_.WatchReadable(fd, [this] { Accept(); });
  return true;
}

void TMacroListener::Accept() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    connections_[fd].watch = loop_.WatchReadable(fd, [this, fd] { Read(fd); });
  }
}

void TMacroListener::Drop(int fd) {
  auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  loop_.Unwatch(it->second.watch);
  connections_.erase(it);
  ::close(fd);
}

void TMacroListener::Read(int fd) {
  char buffer[8192];
  bool atEnd = false;
  for (;;) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      it->second.pending.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    atEnd = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  // A macro may run the program (which turns the loop): the connection is
  // looked up afresh after each one.
  for (;;) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    std::string& pending = it->second.pending;
    const size_t end = pending.find('\n');
    if (end == std::string::npos) break;
    const std::string line = pending.substr(0, end + 1);
    pending.erase(0, end + 1);
    if (line.size() <= kMaxMacroLine + 1) Execute(line);
  }
  auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  if (atEnd) {
    const std::string rest = std::move(it->second.pending);
    Drop(fd);
    if (!rest.empty() && rest.size() <= kMaxMacroLine) Execute(rest);
  } else if (it->second.pending.size() > kMaxMacroLine) {
    Drop(fd);
  }
}

void TMacroListener::Execute(std::string_view line) {
  // A macro comes in through the event loop: nothing may escape into it.
  try {
    ExecuteCommandMacro(frm_, platform::Utf8ToCp932(line), hooks);
  } catch (...) {
  }
}

}  // namespace pino
