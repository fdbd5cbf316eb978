// What the local network says about this machine: the user and computer
// names and the IPv4 address of a host. Texts are CP932.
#pragma once

#include <string>
#include <string_view>

namespace pino {

// The name of the user the program runs as ("" when unknown).
std::string GetLoginUserName();
// The machine's host name ("" when unknown).
std::string GetLocalComputerName();
// The first IPv4 address of the host in dotted decimal. For "" or the
// machine's own name: the first IPv4 address of an interface that is up
// and not the loopback (the loopback one when there is no other). "(N/A)"
// when the name is not known.
std::string GetLocalIPAddresses(std::string_view host);

}  // namespace pino
