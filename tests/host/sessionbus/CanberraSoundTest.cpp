// The sound sink reaching libcanberra: a theme sound plays (into ALSA's null device, which
// stands in for a sound card), and a failure is said once however often it happens.
#include "CanberraSound.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "NullSoundCard.h"
#include "TestFolders.h"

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

} // namespace
