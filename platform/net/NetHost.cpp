#include <NetHost.h>

namespace NetHost {

RedirectHook& Redirects()
{
	// Never destroyed: a detached check may still connect after main has returned.
	static RedirectHook* redirects = new RedirectHook;
	return *redirects;
}

} // namespace NetHost

namespace {

// A redirect with a null name knows no host.
NetHost::RedirectHook::Function RedirectOf(const char* host, int port, const char* toAddress, int toPort)
{
	if (host == nullptr || toAddress == nullptr)
		return [](const char*, int, std::string*, int*) {};
	return [from = std::string(host), port, to = std::string(toAddress),
	        toPort](const char* askedHost, int askedPort, std::string* address, int* answerPort) {
		if (askedHost != nullptr && from == askedHost && port == askedPort) {
			*address = to;
			*answerPort = toPort;
		}
	};
}

} // namespace

NetRedirect::NetRedirect(const char* host, int port, const char* toAddress, int toPort)
    : fRedirect(NetHost::Redirects(), RedirectOf(host, port, toAddress, toPort))
{
}
