// Stands in for the Deskbar host, for tests that link the host's library: a runtime folder of
// the test's own, which NEWSPERCH_RUNTIME_DIR names while the stand-in lives, and once Listen
// was called the host's socket server in it, recording every request. Without Listen the folder
// holds no host at all, so no request from this process (or a child given its environment)
// reaches a real one. The destructor stops the server before the folder and the variable go.
#pragma once

#include "TestFolders.h"

#include <DeskbarProtocol.h>
#include <DeskbarServer.h>
#include <DeskbarSocket.h>
#include <Message.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class DeskbarStandIn {
public:
	// Fills the reply (a kDeskbarReply message) to one request, on the server's thread.
	using Answer = DeskbarHost::DeskbarServer::RequestHandler;

	DeskbarStandIn() = default;
	~DeskbarStandIn() { fServer.Stop(); }
	DeskbarStandIn(const DeskbarStandIn&) = delete;
	DeskbarStandIn& operator=(const DeskbarStandIn&) = delete;

	// Serves every request with `answer`; the server's errors (B_NAME_IN_USE: a host listens).
	status_t Listen(Answer answer)
	{
		return fServer.Start(BPrivate::deskbar_runtime_folder(), BPrivate::deskbar_socket_path(),
		                     [this, answer = std::move(answer)](const BMessage& request, BMessage* reply) {
			                     {
				                     std::lock_guard<std::mutex> guard(fLock);
				                     fRequests.push_back(request);
			                     }
			                     fChanged.notify_all();
			                     answer(request, reply);
		                     });
	}

	// Answers every request with `status` alone.
	status_t Listen(status_t status)
	{
		return Listen([status](const BMessage&, BMessage* reply) {
			reply->AddInt32(BPrivate::kDeskbarStatusField, status);
		});
	}

	// The requests so far, in the order they came.
	std::vector<BMessage> Requests()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fRequests;
	}

	// True once `count` requests have come, within `timeout`.
	bool WaitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(guard, timeout, [&] { return fRequests.size() >= count; });
	}

private:
	TemporaryFolder fFolder{"deskbar-stand-in"};
	// The host makes its folder private on Listen; one inside the test's keeps that off the test's.
	EnvironmentValue fRuntime{"NEWSPERCH_RUNTIME_DIR", fFolder.File("runtime")};
	DeskbarHost::DeskbarServer fServer;

	std::mutex fLock;
	std::condition_variable fChanged;
	// Guarded by fLock.
	std::vector<BMessage> fRequests;
};
