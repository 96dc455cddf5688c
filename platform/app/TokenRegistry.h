// Inside the application kit: the process-wide table of handler tokens and looper ports, through
// which messengers and queues find their targets without keeping pointers.
#pragma once

#include <SupportDefs.h>

#include <memory>
#include <mutex>
#include <unordered_map>

class BHandler;

namespace BPrivate {

class MessagePort;

constexpr int32 kNoLooper = -1;

class TokenRegistry {
public:
	static TokenRegistry& Get();

	// A new token for `handler`, which belongs to no looper yet.
	int32 AddHandler(BHandler* handler);
	void RemoveHandler(int32 token);
	void SetHandlerLooper(int32 handler, int32 looper);
	// The handler, when the token is registered and the handler belongs to `looper`; null
	// otherwise. The pointer is safe to use only under that looper's lock.
	BHandler* FindHandler(int32 token, int32 looper);
	// The handler of any looper, or of none.
	BHandler* FindAnyHandler(int32 token);
	bool HandlerIn(int32 handler, int32 looper);

	void AddPort(const std::shared_ptr<MessagePort>& port);
	void RemovePort(int32 token);
	// Null once the looper has gone.
	std::shared_ptr<MessagePort> FindPort(int32 token);

private:
	struct Entry {
		BHandler* handler;
		int32 looper;
	};

	std::mutex fLock;
	// Guarded by fLock.
	int32 fNextToken = 1;
	std::unordered_map<int32, Entry> fHandlers;
	std::unordered_map<int32, std::shared_ptr<MessagePort>> fPorts;
};

} // namespace BPrivate
