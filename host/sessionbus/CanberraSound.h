// Plays sounds of the freedesktop sound theme ("message-new-instant") through libcanberra, on a
// thread of its own, so that a slow or absent sound server never holds the thread that played
// the event. The first failure is said once; later ones are silent.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

typedef struct ca_context ca_context;

namespace DeskbarHost {

class CanberraSound {
public:
	struct Options {
		// Says a failure (on standard error by default).
		std::function<void(const std::string&)> complain;
		// Told libcanberra's answer (0: it plays) to each play; on the sound's thread.
		std::function<void(const std::string& soundId, int result)> played;
	};

	CanberraSound();
	explicit CanberraSound(Options options);
	// Stops.
	~CanberraSound();
	CanberraSound(const CanberraSound&) = delete;
	CanberraSound& operator=(const CanberraSound&) = delete;

	// Queues the theme's sound `soundId` for the event `eventName` and returns at once. The
	// thread starts with the first play, and libcanberra is opened then.
	void Play(const std::string& soundId, const std::string& eventName);
	// Drops what is still queued and waits for the thread.
	void Stop();

private:
	struct Request {
		std::string soundId;
		std::string eventName;
	};
	void Run();
	void PlayNow(const Request& request);
	void Complain(const std::string& text);

	Options fOptions;
	std::mutex fLock;
	std::condition_variable fQueued;
	// Guarded by fLock.
	std::deque<Request> fRequests;
	bool fStopping = false;
	std::thread fThread;

	// The sound's thread only.
	ca_context* fContext = nullptr;
	bool fComplained = false;
};

} // namespace DeskbarHost
