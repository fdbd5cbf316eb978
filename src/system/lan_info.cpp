/*
 * Answers user, host name and IPv4 address questions from the password database, gethostname,
 * getifaddrs and getaddrinfo. Names are converted between the script's CP932 and the system's
 * UTF-8 at the edges. Failures give "" for the names and "(N/A)" for an address lookup.
 */
#include "system/lan_info.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <limits.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/text.h"

namespace pino {

namespace {

constexpr const char* kNotAvailable = "(N/A)";

std::string Dotted(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  // A failed conversion gives "", which callers treat as no address.
  if (!inet_ntop(AF_INET, &address, text, sizeof text)) return std::string();
  return text;
}

// The first IPv4 address of an interface that is up, other than the
// loopback when there is another.
std::string OwnAddress() {
  ifaddrs* list = nullptr;
  // Without an interface list there is no own address, and the caller then falls back to a name
  // lookup.
  if (getifaddrs(&list) != 0) return std::string();
  std::string loopback;
  std::string found;
  for (ifaddrs* item = list; item; item = item->ifa_next) {
    if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET || !(item->ifa_flags & IFF_UP)) continue;
    const std::string text = Dotted(reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr);
    if (item->ifa_flags & IFF_LOOPBACK) {
      if (loopback.empty()) loopback = text;
      continue;
    }
    // The first non-loopback IPv4 address of an interface that is up wins and ends the scan; the
    // loopback one is only remembered as the fallback.
    found = text;
    break;
  }
  freeifaddrs(list);
  return found.empty() ? loopback : found;
}

}  // namespace

std::string GetLoginUserName() {
  // A fixed buffer for the strings getpwuid_r fills; an entry that does not fit makes the call
  // fail, which gives "".
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* result = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_name)
    return std::string();
  return platform::Utf8ToCp932(result->pw_name);
}

std::string GetLocalComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte is held back so the name stays zero-terminated even if gethostname fills the rest.
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return platform::Utf8ToCp932(name);
}

std::string GetLocalIPAddresses(std::string_view host) {
  const std::string name = platform::Cp932ToUtf8(host);
  // The own name goes through CP932 and back, so it compares equal to a host given in CP932. If
  // this machine has no usable interface address, a named host still goes on to the DNS lookup
  // below.
  if (name.empty() || name == platform::Cp932ToUtf8(GetLocalComputerName())) {
    const std::string own = OwnAddress();
    if (!own.empty()) return own;
    if (name.empty()) return kNotAvailable;
  }
  addrinfo hints {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || !result) return kNotAvailable;
  std::string text;
  // The loop stops at the first IPv4 result that converts.
  for (addrinfo* item = result; item && text.empty(); item = item->ai_next) {
    if (item->ai_family == AF_INET) text = Dotted(reinterpret_cast<const sockaddr_in*>(item->ai_addr)->sin_addr);
  }
  freeaddrinfo(result);
  return text.empty() ? kNotAvailable : text;
}

}  // namespace pino
