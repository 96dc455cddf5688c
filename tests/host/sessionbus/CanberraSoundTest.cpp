// The sound sink reaching libcanberra: a theme sound plays (into ALSA's null device, which
// stands in for a sound card), and a failure is said once however often it happens; and the real
// host, playing into a card that takes a sound as slowly as a real one, quit at any moment of it.
#include "CanberraSound.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "HttpPeer.h"
#include "NullSoundCard.h"
#include "PrivateBus.h"
#include "TestFolders.h"
#include "TrayFixture.h"

using namespace DeskbarHost;
using namespace std::chrono_literals;

namespace {

class CanberraSoundTest : public testing::Test {
protected:
	CanberraSound::Options Recording()
	{
		CanberraSound::Options options;
		options.complain = [this](const std::string& text) {
			std::lock_guard<std::mutex> guard(fLock);
			fComplaints.push_back(text);
		};
		options.played = [this](const std::string& soundId, int result) {
			std::lock_guard<std::mutex> guard(fLock);
			fResults.emplace_back(soundId, result);
			fChanged.notify_all();
		};
		return options;
	}

	bool WaitForResults(size_t count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(guard, 10s, [&] { return fResults.size() >= count; });
	}

	TemporaryFolder fFolder{"canberra"};
	EnvironmentValue fAlsa{"ALSA_CONFIG_PATH", fFolder.Write("asound.conf", desktop_test::kNullSoundCard)};
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<std::string> fComplaints;
	std::vector<std::pair<std::string, int>> fResults;
};

TEST_F(CanberraSoundTest, ThemeSoundsPlayAndAFailureIsSaidOnce)
{
	CanberraSound sound(Recording());
	sound.Play("message-new-instant", "Newsperch");
	sound.Play("no-such-sound-in-any-theme", "Newsperch");
	sound.Play("also-not-a-sound", "Other");
	ASSERT_TRUE(WaitForResults(3));
	sound.Stop();

	std::lock_guard<std::mutex> guard(fLock);
	EXPECT_EQ(fResults[0], std::make_pair(std::string("message-new-instant"), 0));
	EXPECT_NE(fResults[1].second, 0);
	EXPECT_NE(fResults[2].second, 0);
	ASSERT_EQ(fComplaints.size(), 1u);
	EXPECT_NE(fComplaints[0].find("no-such-sound-in-any-theme"), std::string::npos) << fComplaints[0];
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

std::string OneItemFeed()
{
	std::string body = "%%\nSaltbox 2.1\nKeeps your recipes\nhttp://www.wendra.example/app/30\n%%\n";
	return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
	       "\r\n\r\n" + body;
}

// The whole host on a private session bus, its replicant reading a feed on loopback whose one
// item is news at every start, so that each start plays the sound "message-new-instant".
class CanberraSoundHostTest : public system_test::TrayFixture {
protected:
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

	desktop_test::PrivateBus fBus;
	loopback::HttpPeer fPeer{OneItemFeed()};
};

TEST_F(CanberraSoundHostTest, AQuitAtAnyMomentOfASoundStopsTheHost)
{
	// About a sixth of real time: "message-new-instant" lasts some 200 ms on this card.
	PacedSoundCard card(fTemporary, 1000000);
	ASSERT_FALSE(card.Config().empty());
	// After the card has taken the sound's first bytes: at once, and on through the sound to
	// after its end.
	const std::chrono::milliseconds kQuitAfter[] = {0ms,  1ms,  2ms,   5ms,   10ms,
	                                                20ms, 50ms, 100ms, 200ms, 400ms};
	bool programRan = false;
	for (std::chrono::milliseconds after : kQuitAfter) {
		SCOPED_TRACE("quit " + std::to_string(after.count()) + " ms into the sound");
		StartPlayingInto(card.Config());
		// The host adds the remembered replicant again at its next start.
		if (!programRan)
			RunProgram();
		programRan = true;
		size_t before = card.Played();
		ASSERT_FALSE(Await({"added", "1"}).empty());
		Command("click 1 secondary \"Check Now\"");
		ASSERT_FALSE(Await({"sound", "Newsperch"}).empty());
		ASSERT_TRUE(card.WaitForPlayed(before, 10s)) << "the sound did not begin";
		// Not a wait for anything: the moment of the quit.
		std::this_thread::sleep_for(after);
		fHost->Signal(SIGTERM);
		EXPECT_FALSE(Await({"stopped"}).empty());
		std::optional<int> status = fHost->Wait(10s);
		ASSERT_TRUE(status) << "the host did not stop";
		ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
		        << (WIFSIGNALED(*status) ? "killed by signal " + std::to_string(WTERMSIG(*status))
		                                 : "exit " + std::to_string(WEXITSTATUS(*status)))
		        << "\n"
		        << fHost->ErrorText();
		fHost.reset();
	}
}

} // namespace
