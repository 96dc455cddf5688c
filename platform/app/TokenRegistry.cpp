/*
 * Maps integer tokens to handlers and to looper ports under one mutex, so that a stale token finds
 * null instead of a dangling pointer. Handler tokens are drawn here, while a port brings its own.
 * A handler's entry also records its looper's token, which FindHandler compares.
 */
#include <TokenRegistry.h>

#include <MessagePort.h>

namespace BPrivate {

TokenRegistry& TokenRegistry::Get()
{
	// Never destroyed: handlers and messengers may be used while static objects go away.
	static TokenRegistry* registry = new TokenRegistry;
	return *registry;
}

int32 TokenRegistry::AddHandler(BHandler* handler)
{
	std::lock_guard<std::mutex> guard(fLock);
	// Tokens count up from 1 and RemoveHandler does not give them back, so a stale one does not
	// name a newer handler.
	int32 token = fNextToken++;
	fHandlers[token] = Entry{handler, kNoLooper};
	return token;
}

void TokenRegistry::RemoveHandler(int32 token)
{
	std::lock_guard<std::mutex> guard(fLock);
	fHandlers.erase(token);
}

void TokenRegistry::SetHandlerLooper(int32 handler, int32 looper)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fHandlers.find(handler);
	if (found != fHandlers.end())
		found->second.looper = looper;
}

BHandler* TokenRegistry::FindHandler(int32 token, int32 looper)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fHandlers.find(token);
	// A handler that has moved to another looper counts as missing here.
	if (found == fHandlers.end() || found->second.looper != looper)
		return nullptr;
	return found->second.handler;
}

BHandler* TokenRegistry::FindAnyHandler(int32 token)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fHandlers.find(token);
	return found != fHandlers.end() ? found->second.handler : nullptr;
}

bool TokenRegistry::HandlerIn(int32 handler, int32 looper)
{
	return FindHandler(handler, looper) != nullptr;
}

void TokenRegistry::AddPort(const std::shared_ptr<MessagePort>& port)
{
	std::lock_guard<std::mutex> guard(fLock);
	fPorts[port->Token()] = port;
}

void TokenRegistry::RemovePort(int32 token)
{
	// Destroying a port under the non-recursive fLock would deadlock if its destructor called the
	// registry.
	std::shared_ptr<MessagePort> port;
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto found = fPorts.find(token);
		if (found == fPorts.end())
			return;
		port = std::move(found->second);
		fPorts.erase(found);
	}
	// The last reference may go here, outside the registry's lock.
}

std::shared_ptr<MessagePort> TokenRegistry::FindPort(int32 token)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fPorts.find(token);
	return found != fPorts.end() ? found->second : nullptr;
}

} // namespace BPrivate
