// A hook for tests only: connections that name a given host and port go to another address and
// port instead, as a hosts-file entry would send them, so that a test can stand in for a server
// it cannot run (port 80, a name that needs DNS). Nothing in the program itself uses it.
#pragma once

#include <SupportDefs.h>

#include <string>

// Adds or replaces the redirect of (host, port). Host names compare exactly.
void add_net_redirect(const char* host, int port, const char* toAddress, int toPort);
// Removes the redirect of (host, port), if there is one.
void remove_net_redirect(const char* host, int port);

// Used by BNetEndpoint::Connect: true and the replacement when (host, port) is redirected.
bool find_net_redirect(const char* host, int port, std::string* toAddress, int* toPort);

// Holds one redirect for its lifetime.
class NetRedirect {
public:
	NetRedirect(const char* host, int port, const char* toAddress, int toPort) : fHost(host), fPort(port)
	{
		add_net_redirect(host, port, toAddress, toPort);
	}
	~NetRedirect() { remove_net_redirect(fHost.c_str(), fPort); }
	NetRedirect(const NetRedirect&) = delete;
	NetRedirect& operator=(const NetRedirect&) = delete;

private:
	std::string fHost;
	int fPort;
};
