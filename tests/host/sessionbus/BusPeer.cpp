/*
 * Opens, serves and closes a test peer's bus connection on the loop's thread, so a failed start or
 * open leaves Connected() false.
 */
#include "BusPeer.h"

namespace desktop_test {

BusPeer::BusPeer()
{
	if (fLoop.Start() != B_OK)
		return;
	fConnected = Run<bool>([this] {
		std::string error;
		fBus = DeskbarHost::OpenSessionBus("test-peer", &error);
		if (fBus == nullptr)
			return false;
		fLoop.Attach(fBus.get(), nullptr);
		return true;
	});
}

BusPeer::~BusPeer()
{
	Close();
}

void BusPeer::Close(std::function<void()> release)
{
	fLoop.Stop([this, release = std::move(release)] {
		if (release)
			release();
		if (fBus != nullptr)
			fLoop.Detach(fBus.get());
		fBus.reset();
	});
}

bool BusPeer::OwnName(const char* name)
{
	return sd_bus_request_name(fBus.get(), name, 0) >= 0;
}

bool BusPeer::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
	// The predicate runs with fLock held, so it must not take Lock() itself.
	std::unique_lock<std::mutex> guard(fLock);
	return fChanged.wait_for(guard, timeout, done);
}

} // namespace desktop_test
