// The sound sink reaching libcanberra: a theme sound plays (into ALSA's null device, which
// stands in for a sound card); a sound the theme lacks, or no card or server at all, is said in
// one line however often it happens, and the libraries say nothing; a card that comes plays the
// next sound. And the real host: quit at any moment of a sound that a card takes as slowly as a
// real one, and without a card.
#include "CanberraSound.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>

#include "HttpPeer.h"
#include "NullSoundCard.h"
#include "PrivateBus.h"
#include "TestFolders.h"
#include "TrayFixture.h"

using namespace DeskbarHost;
using namespace std::chrono_literals;

namespace {

// ALSA configurations of outputs that are missing: a card that is not there, and a sound server
// (ALSA's own) whose socket refuses the connection.
constexpr char kNoSoundCard[] = "pcm.!default { type hw card \"NoSuchCard\" }\n";
std::string RefusingSoundServer(const std::string& socketPath)
{
	return "pcm.!default { type shm server gone pcm default }\nserver.gone { socket \"" + socketPath +
	       "\" host localhost }\n";
}

// A socket file that nothing listens on, as a server leaves it when it has gone.
bool LeaveDeadSocket(const std::string& path)
{
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	if (path.size() >= sizeof(address.sun_path))
		return false;
	path.copy(address.sun_path, path.size());
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
	if (fd >= 0)
		close(fd);
	return bound;
}

// What the process writes on standard error while this lives goes into a file instead.
class CaughtStandardError {
public:
	explicit CaughtStandardError(std::string path) : fPath(std::move(path))
	{
		std::fflush(stderr);
		int file = open(fPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		if (file < 0)
			return;
		fSaved = dup(STDERR_FILENO);
		dup2(file, STDERR_FILENO);
		close(file);
	}
	~CaughtStandardError() { Release(); }
	CaughtStandardError(const CaughtStandardError&) = delete;
	CaughtStandardError& operator=(const CaughtStandardError&) = delete;

	// Puts standard error back; what was written meanwhile.
	std::string Release()
	{
		if (fSaved >= 0) {
			std::fflush(stderr);
			dup2(fSaved, STDERR_FILENO);
			close(fSaved);
			fSaved = -1;
		}
		return ReadFile(fPath);
	}

private:
	std::string fPath;
	int fSaved = -1;
};

class CanberraSoundTest : public testing::Test {
protected:
	CanberraSound::Options Recording()
	{
		CanberraSound::Options options;
		options.say = [this](const std::string& line) {
			std::lock_guard<std::mutex> guard(fLock);
			fSaid.push_back(line);
		};
		options.played = [this](const std::string&, int result) {
			std::lock_guard<std::mutex> guard(fLock);
			fPlayed.push_back(result == 0);
			fChanged.notify_all();
		};
		return options;
	}

	// Plays each sound (an id and its event) in turn; true once libcanberra has answered them.
	bool PlayAll(CanberraSound& sound, const std::vector<std::pair<std::string, std::string>>& sounds)
	{
		std::unique_lock<std::mutex> guard(fLock);
		size_t count = fPlayed.size() + sounds.size();
		guard.unlock();
		for (const auto& [soundId, event] : sounds)
			sound.Play(soundId, event);
		guard.lock();
		return fChanged.wait_for(guard, 10s, [&] { return fPlayed.size() >= count; });
	}
	void UseSoundCard(const std::string& alsaConfig) { fFolder.Write("asound.conf", alsaConfig); }

	TemporaryFolder fFolder{"canberra"};
	EnvironmentValue fAlsa{"ALSA_CONFIG_PATH", fFolder.Write("asound.conf", desktop_test::kNullSoundCard)};
	std::mutex fLock;
	std::condition_variable fChanged;
	// Guarded by fLock: what was said, and whether each sound played.
	std::vector<std::string> fSaid;
	std::vector<bool> fPlayed;
};

TEST_F(CanberraSoundTest, ThemeSoundsPlayAndAFailureIsSaidOnce)
{
	std::string socketPath = fFolder.File("server.socket");
	ASSERT_TRUE(LeaveDeadSocket(socketPath));
	const std::vector<std::pair<std::string, std::string>> kSounds = {
	        {"message-new-instant", "Newsperch"},
	        {"no-such-sound-in-any-theme", "Newsperch"},
	        {"no-such-sound-in-any-theme", "Newsperch"},
	        {"also-not-a-sound", "Other"},
	        {"message-new-instant", "Newsperch"}};
	struct Case {
		const char* card;
		std::string alsaConfig;
		std::vector<bool> played;
		std::vector<std::string> said;
	};
	const Case kCases[] = {
	        {"a card",
	         desktop_test::kNullSoundCard,
	         {true, false, false, false, true},
	         {"cannot play the sound \"no-such-sound-in-any-theme\" for \"Newsperch\": it is not in the "
	          "sound theme",
	          "cannot play the sound \"also-not-a-sound\" for \"Other\": it is not in the sound theme"}},
	        {"no card",
	         kNoSoundCard,
	         {false, false, false, false, false},
	         {"cannot play sounds: no sound device"}},
	        {"a server that has gone",
	         RefusingSoundServer(socketPath),
	         {false, false, false, false, false},
	         {"cannot play sounds: no sound server"}},
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.card);
		UseSoundCard(c.alsaConfig);
		fSaid.clear();
		fPlayed.clear();
		CaughtStandardError caught(fFolder.File("stderr"));
		{
			CanberraSound sound(Recording());
			ASSERT_TRUE(PlayAll(sound, kSounds));
		}
		// Neither libcanberra nor alsa-lib says a word of its own.
		EXPECT_EQ(caught.Release(), "");
		std::lock_guard<std::mutex> guard(fLock);
		EXPECT_EQ(fPlayed, c.played);
		EXPECT_EQ(fSaid, c.said);
	}
}

TEST_F(CanberraSoundTest, ACardThatComesPlaysTheNextSound)
{
	UseSoundCard(kNoSoundCard);
	CanberraSound sound(Recording());
	ASSERT_TRUE(PlayAll(sound, {{"message-new-instant", "Newsperch"}, {"bell", "Other"}}));
	UseSoundCard(desktop_test::kNullSoundCard);
	ASSERT_TRUE(PlayAll(sound, {{"message-new-instant", "Newsperch"}, {"bell", "Other"}}));
	sound.Stop();

	std::lock_guard<std::mutex> guard(fLock);
	EXPECT_EQ(fPlayed, (std::vector<bool>{false, false, true, true}));
	EXPECT_EQ(fSaid, (std::vector<std::string>{"cannot play sounds: no sound device", "sounds play again"}));
}

// A sound card that takes what is played at about the pace of a real one: ALSA writes the samples
// into a FIFO, which this drains at `bytesPerSecond`, so that a sound lasts until it has been
// drained (the null device takes a whole sound at once). The FIFO stays open for reading and
// writing until this goes, so that a player never meets a pipe without a reader.
class PacedSoundCard {
public:
	PacedSoundCard(const TemporaryFolder& folder, size_t bytesPerSecond) : fBytesPerTick(bytesPerSecond / 100)
	{
		std::string fifo = folder.File("card.fifo");
		if (mkfifo(fifo.c_str(), 0600) == 0)
			fFifo = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
		fConfig = folder.Write("paced.conf", "pcm.!default { type file slave.pcm \"nowhere\" file \"" + fifo +
		                                             "\" format \"raw\" }\npcm.nowhere { type null }\n");
		if (fFifo >= 0)
			fDrain = std::thread([this] { Drain(); });
	}
	~PacedSoundCard()
	{
		fStopping = true;
		if (fDrain.joinable())
			fDrain.join();
		if (fFifo >= 0)
			close(fFifo);
	}
	PacedSoundCard(const PacedSoundCard&) = delete;
	PacedSoundCard& operator=(const PacedSoundCard&) = delete;

	// For ALSA_CONFIG_PATH; empty when the FIFO could not be made.
	std::string Config() const { return fFifo >= 0 ? fConfig : ""; }

	// Waits until more than `bytes` have been played in all.
	bool WaitForPlayed(size_t bytes, std::chrono::milliseconds timeout)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(guard, timeout, [&] { return fPlayed > bytes; });
	}
	size_t Played()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fPlayed;
	}

private:
	void Drain()
	{
		std::vector<char> buffer(fBytesPerTick);
		while (!fStopping) {
			pollfd entry = {fFifo, POLLIN, 0};
			if (poll(&entry, 1, 10) <= 0)
				continue;
			ssize_t got = read(fFifo, buffer.data(), buffer.size());
			if (got > 0) {
				std::lock_guard<std::mutex> guard(fLock);
				fPlayed += size_t(got);
				fChanged.notify_all();
			}
			// The card's pace: one tick's bytes per hundredth of a second.
			std::this_thread::sleep_for(10ms);
		}
	}

	const size_t fBytesPerTick;
	int fFifo = -1;
	std::string fConfig;
	std::atomic<bool> fStopping{false};
	std::thread fDrain;
	std::mutex fLock;
	std::condition_variable fChanged;
	// Guarded by fLock.
	size_t fPlayed = 0;
};

// The site's feed with `count` items, the newest first: each one more is news to the replicant.
std::string Feed(int count)
{
	std::string body = "%%\n";
	for (int i = count; i >= 1; i--)
		body += "Saltbox 2." + std::to_string(i) + "\nKeeps your recipes\nhttp://www.wendra.example/app/" +
		        std::to_string(i) + "\n%%\n";
	return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
	       "\r\n\r\n" + body;
}

// The whole host on a private session bus, its replicant reading a feed on loopback whose items
// are news at every start, each playing the sound "message-new-instant".
class CanberraSoundHostTest : public system_test::TrayFixture {
protected:
	// What one step of the host may take on a machine under load and under ThreadSanitizer: a
	// deadline for a hang, not a timing.
	static constexpr auto kStep = 30s;

	void SetUp() override
	{
		TrayFixture::SetUp();
		ASSERT_FALSE(fBus.Address().empty()) << "no dbus-daemon";
		WriteProxySettings(fPeer.Port(), 3600);
	}

	// Starts the host playing into the sound card that `alsaConfig` describes.
	void StartPlayingInto(const std::string& alsaConfig)
	{
		StartHost("both", {{"ALSA_CONFIG_PATH", alsaConfig}, {"DISPLAY", ""}});
	}
	// Stops the host as the end of a session does: it says "stopped" and ends with 0.
	void Quit()
	{
		fHost->Signal(SIGTERM);
		EXPECT_FALSE(Await({"stopped"}, kStep).empty());
		std::optional<int> status = fHost->Wait(kStep);
		ASSERT_TRUE(status) << "the host did not stop";
		ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
		        << (WIFSIGNALED(*status) ? "killed by signal " + std::to_string(WTERMSIG(*status))
		                                 : "exit " + std::to_string(WEXITSTATUS(*status)))
		        << "\n"
		        << fHost->ErrorText();
	}

	desktop_test::PrivateBus fBus;
	loopback::HttpPeer fPeer{Feed(1)};
};

TEST_F(CanberraSoundHostTest, AQuitAtAnyMomentOfASoundStopsTheHost)
{
	// Some six times as fast as a real card: "message-new-instant" lasts about 200 ms on it.
	PacedSoundCard card(fTemporary, 1000000);
	ASSERT_FALSE(card.Config().empty());
	// After the card has taken the sound's first bytes: at once, and on through the sound to
	// after its end; no round starts after kTimeForRounds, so that a slow machine still ends in time.
	const std::chrono::milliseconds kQuitAfter[] = {0ms,  1ms,  2ms,   5ms,   10ms,
	                                                20ms, 50ms, 100ms, 200ms, 400ms};
	constexpr auto kTimeForRounds = 45s;
	const auto started = std::chrono::steady_clock::now();
	bool programRan = false;
	for (std::chrono::milliseconds after : kQuitAfter) {
		if (std::chrono::steady_clock::now() - started > kTimeForRounds)
			break;
		SCOPED_TRACE("quit " + std::to_string(after.count()) + " ms into the sound");
		StartPlayingInto(card.Config());
		// The host adds the remembered replicant again at its next start.
		if (!programRan)
			RunProgram();
		programRan = true;
		size_t before = card.Played();
		ASSERT_FALSE(Await({"added", "1"}, kStep).empty());
		Command("click 1 secondary \"Check Now\"");
		ASSERT_FALSE(Await({"sound", "Newsperch"}, kStep).empty());
		ASSERT_TRUE(card.WaitForPlayed(before, kStep)) << "the sound did not begin";
		// Not a wait for anything: the moment of the quit.
		std::this_thread::sleep_for(after);
		Quit();
		fHost.reset();
	}
}

TEST_F(CanberraSoundHostTest, WithoutASoundDeviceOneLineSaysSoAndACardThatComesPlays)
{
	std::string card = fTemporary.Write("asound.conf", kNoSoundCard);
	fPeer.SetReply(Feed(3));
	StartPlayingInto(card);
	RunProgram();
	for (int i = 0; i < 3; i++)
		ASSERT_FALSE(Await({"sound", "Newsperch"}, kStep).empty());
	EXPECT_TRUE(fHost->WaitForError("deskbar: cannot play sounds: no sound device", kStep))
	        << fHost->ErrorText();

	fTemporary.Write("asound.conf", desktop_test::kNullSoundCard);
	fPeer.SetReply(Feed(4));
	Command("click 1 secondary \"Check Now\"");
	ASSERT_FALSE(Await({"sound", "Newsperch"}, kStep).empty());
	EXPECT_TRUE(fHost->WaitForError("deskbar: sounds play again", kStep)) << fHost->ErrorText();
	Quit();

	// One line for every sound that found no card, and none of alsa-lib's.
	std::string errors = fHost->ErrorText();
	std::istringstream lines(errors);
	size_t said = 0;
	for (std::string line; std::getline(lines, line);)
		said += line == "deskbar: cannot play sounds: no sound device" ? 1 : 0;
	EXPECT_EQ(said, 1u) << errors;
	EXPECT_EQ(errors.find("ALSA"), std::string::npos) << errors;
}

} // namespace
