#include "CanberraSound.h"

#include <canberra.h>

#include "AlsaOutput.h"
#include "CanberraDrivers.h"
#include "Troubles.h"

namespace DeskbarHost {

CanberraSound::CanberraSound() : CanberraSound(Options()) {}

CanberraSound::CanberraSound(Options options) : fOptions(std::move(options)) {}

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
	// Ends the sound that plays, if any, and waits for its player to let go of the context.
	Close();
}

void CanberraSound::PlayNow(const Request& request)
{
	int result = PlayOnce(request);
	std::string missing;
	if (result != CA_SUCCESS) {
		// libcanberra answers "not found" alike for a sound the theme lacks and for an output
		// that is not there; the output, looked at apart, tells which.
		missing = result == CA_ERROR_DISCONNECTED ? "no sound server" : MissingAlsaOutput();
		// An output that came between the play and the look plays it now; one that did not
		// leaves the fault with the sound.
		if (missing.empty() && result == CA_ERROR_NOTFOUND)
			result = PlayOnce(request);
	}
	if (result == CA_SUCCESS) {
		Played(request.soundId);
	} else if (!missing.empty()) {
		// The next sound opens libcanberra anew, which tries its drivers in their order again: a
		// sound server that has come since is found.
		Close();
		// Nothing of alsa-lib is open now, and what it loaded to find the output is not needed
		// until the next sound.
		ReleaseAlsa();
		Trouble("", "cannot play sounds: " + missing);
	} else {
		Trouble(request.soundId,
		        "cannot play the sound \"" + request.soundId + "\" for \"" + request.eventName + "\": " +
		                (result == CA_ERROR_NOTFOUND ? "it is not in the sound theme" : ca_strerror(result)));
	}
	if (fOptions.played)
		fOptions.played(request.soundId, result);
}

int CanberraSound::PlayOnce(const Request& request)
{
	int result = Open();
	if (result == CA_SUCCESS)
		result = ca_context_play(fContext, 0, CA_PROP_EVENT_ID, request.soundId.c_str(),
		                         CA_PROP_EVENT_DESCRIPTION, request.eventName.c_str(), nullptr);
	return result;
}

int CanberraSound::Open()
{
	if (fContext != nullptr)
		return CA_SUCCESS;
	// Before libcanberra's driver first reaches ALSA, which would write its steps otherwise.
	SilenceAlsa();
	int result = ca_context_create(&fContext);
	if (result == CA_SUCCESS)
		result = ca_context_change_props(fContext, CA_PROP_APPLICATION_NAME, "Deskbar", nullptr);
	if (result == CA_SUCCESS)
		result = ca_context_open(fContext);
	if (result == CA_SUCCESS)
		KeepCanberraDriversLoaded();
	else
		Close();
	return result;
}

void CanberraSound::Close()
{
	if (fContext != nullptr)
		ca_context_destroy(fContext);
	fContext = nullptr;
}

void CanberraSound::Trouble(const std::string& soundId, const std::string& line)
{
	if (line == fTrouble)
		return;
	fTrouble = line;
	fTroubleSound = soundId;
	Say(line);
}

void CanberraSound::Played(const std::string& soundId)
{
	if (fTrouble.empty() || (!fTroubleSound.empty() && fTroubleSound != soundId))
		return;
	fTrouble.clear();
	Say(fTroubleSound.empty() ? "sounds play again" : "the sound \"" + soundId + "\" plays again");
	fTroubleSound.clear();
}

void CanberraSound::Say(const std::string& line)
{
	if (fOptions.say)
		fOptions.say(line);
	else
		SayTrouble(line);
}

} // namespace DeskbarHost
