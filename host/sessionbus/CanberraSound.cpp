#include "CanberraSound.h"

#include <canberra.h>

#include <cstdio>

#include "CanberraDrivers.h"

namespace DeskbarHost {

CanberraSound::CanberraSound() : CanberraSound(Options()) {}

CanberraSound::CanberraSound(Options options) : fOptions(std::move(options))
{
	if (!fOptions.complain) {
		fOptions.complain = [](const std::string& text) {
			std::fprintf(stderr, "deskbar: %s\n", text.c_str());
		};
	}
}

CanberraSound::~CanberraSound()
{
	Stop();
}

void CanberraSound::Play(const std::string& soundId, const std::string& eventName)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fStopping)
			return;
		fRequests.push_back(Request{soundId, eventName});
		if (!fThread.joinable())
			fThread = std::thread([this] { Run(); });
	}
	fQueued.notify_all();
}

void CanberraSound::Stop()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fStopping = true;
		fRequests.clear();
	}
	fQueued.notify_all();
	if (fThread.joinable())
		fThread.join();
}

void CanberraSound::Run()
{
	for (;;) {
		Request request;
		{
			std::unique_lock<std::mutex> guard(fLock);
			fQueued.wait(guard, [this] { return fStopping || !fRequests.empty(); });
			if (fStopping)
				break;
			request = std::move(fRequests.front());
			fRequests.pop_front();
		}
		PlayNow(request);
	}
	if (fContext != nullptr)
		ca_context_destroy(fContext);
	fContext = nullptr;
}

void CanberraSound::PlayNow(const Request& request)
{
	int result = CA_SUCCESS;
	if (fContext == nullptr) {
		result = ca_context_create(&fContext);
		if (result == CA_SUCCESS)
			result = ca_context_change_props(fContext, CA_PROP_APPLICATION_NAME, "Deskbar", nullptr);
		if (result == CA_SUCCESS)
			result = ca_context_open(fContext);
		if (result == CA_SUCCESS)
			KeepCanberraDriversLoaded();
		if (result != CA_SUCCESS && fContext != nullptr) {
			// Opened again with the next sound: a sound server may have come meanwhile.
			ca_context_destroy(fContext);
			fContext = nullptr;
		}
	}
	if (result == CA_SUCCESS)
		result = ca_context_play(fContext, 0, CA_PROP_EVENT_ID, request.soundId.c_str(),
		                         CA_PROP_EVENT_DESCRIPTION, request.eventName.c_str(), nullptr);
	if (result != CA_SUCCESS)
		Complain("cannot play the sound \"" + request.soundId + "\" for \"" + request.eventName +
		         "\": " + ca_strerror(result));
	if (fOptions.played)
		fOptions.played(request.soundId, result);
}

void CanberraSound::Complain(const std::string& text)
{
	if (fComplained)
		return;
	fComplained = true;
	fOptions.complain(text);
}

} // namespace DeskbarHost
