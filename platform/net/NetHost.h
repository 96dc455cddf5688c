// The seam by which a test stands in for a server it cannot run (port 80, a name that needs
// DNS): connections that name a given host and port go to another address and port instead, as
// a hosts-file entry would send them. Nothing in the program itself uses it.
#pragma once

#include <HostHook.h>

#include <string>

namespace NetHost {

// Called by BNetEndpoint::Connect with the host and port it was asked for. A redirect that
// knows them sets *toAddress and *toPort; every redirect is asked, oldest first, so the one
// installed last of those that know a (host, port) wins.
typedef HostHook<void(const char* host, int port, std::string* toAddress, int* toPort)> RedirectHook;
RedirectHook& Redirects();

} // namespace NetHost

// Sends connections to (host, port) to (toAddress, toPort) for its lifetime. Host names compare
// exactly.
class NetRedirect {
public:
	NetRedirect(const char* host, int port, const char* toAddress, int toPort);
	NetRedirect(const NetRedirect&) = delete;
	NetRedirect& operator=(const NetRedirect&) = delete;

private:
	NetHost::RedirectHook::Scoped fRedirect;
};
