// Plays sounds of the freedesktop sound theme ("message-new-instant") through libcanberra, on a
// thread of its own, so that a slow or absent sound server never holds the thread that played
// the event.
//
// Its troubles are said when they start and once when they end, not at every sound: without a
// sound device (or server) one line says which is missing, the libraries' own messages are kept
// off standard error, and "sounds play again" follows the first sound that plays after. A sound
// that is not in the theme is said once until another trouble is said or that sound plays.
// While the output is missing, each sound asked tries it again from the start (libcanberra
// opened anew, a sound server first): nothing else looks for a device or a server, neither the
// disk nor the bus, so a device or server that appears plays the next sound.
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
		// Says one line of a trouble (SayTrouble by default); on the sound's thread.
		std::function<void(const std::string&)> say;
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
	// Drops what is still queued, ends a sound that plays and waits for the thread.
	void Stop();

private:
	struct Request {
		std::string soundId;
		std::string eventName;
	};
	void Run();
	void PlayNow(const Request& request);
	int PlayOnce(const Request& request);
	int Open();
	void Close();
	// A trouble of the sound `soundId`, or of every sound when that is empty.
	void Trouble(const std::string& soundId, const std::string& line);
	void Played(const std::string& soundId);
	// Every line said goes through here.
	void Say(const std::string& line);

	Options fOptions;
	std::mutex fLock;
	std::condition_variable fQueued;
	// Guarded by fLock.
	std::deque<Request> fRequests;
	bool fStopping = false;
	std::thread fThread;

	// The sound's thread only: the context while it works, and the trouble said last (empty when
	// none) with the sound it is about.
	ca_context* fContext = nullptr;
	std::string fTrouble;
	std::string fTroubleSound;
};

} // namespace DeskbarHost
