// Desktop notifications of the tray's sounds, with the notifier on a private session bus of its
// own and a stand-in notification server: news not seen yet is one notification, replaced as it
// grows, until it is seen; what the server answers wrongly is said as it happened. Texts that
// reach a body are escaped for the markup that servers read there.
#include "Notifier.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "BusLoop.h"
#include "Eventually.h"
#include "FakeNotificationServer.h"
#include "PrivateBus.h"

namespace desktop_test {
namespace {

using DeskbarHost::EscapeBodyMarkup;
using DeskbarHost::Notifier;

TEST(NotifierTest, BodyTextIsEscapedForMarkup)
{
	struct Case {
		const char* text;
		const char* want;
	};
	const Case cases[] = {
	        {"3 new", "3 new"},
	        {"<b>Bold</b> & co", "&lt;b&gt;Bold&lt;/b&gt; &amp; co"},
	        {"&amp;", "&amp;amp;"},
	        {"", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(EscapeBodyMarkup(c.text), c.want);
	}
}

constexpr int32_t kItem = 1;

// The notifier on a connection and a thread of its own, as the desktop tray has it; what it
// acknowledges and says recorded.
class NotifierOnBus : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fBus.Address().empty()) << "no dbus-daemon";
		ASSERT_EQ(fLoop.Start(), B_OK);
	}

	void TearDown() override
	{
		fLoop.Stop([this] {
			fNotifier.reset();
			if (fConnection != nullptr)
				fLoop.Detach(fConnection.get());
			fConnection.reset();
		});
	}

	// Once the server is on the bus, so that the notifier finds it at its start.
	void StartNotifier()
	{
		std::promise<std::string> started;
		fLoop.Post([this, &started] {
			std::string error;
			fConnection = DeskbarHost::OpenSessionBus("notifier-under-test", &error);
			if (fConnection == nullptr)
				return started.set_value(error);
			fNotifier = std::make_unique<Notifier>(
			        fConnection.get(),
			        [this](const std::set<int32>& items) {
				        std::lock_guard<std::mutex> guard(fLock);
				        fAcknowledged.insert(fAcknowledged.end(), items.begin(), items.end());
			        },
			        [this](const std::string& text) {
				        std::lock_guard<std::mutex> guard(fLock);
				        fComplaints.push_back(text);
			        });
			fLoop.Attach(fConnection.get(), nullptr);
			started.set_value(fNotifier->Start(&error) ? "" : error);
		});
		ASSERT_EQ(started.get_future().get(), "");
	}

	void Sound(const std::string& newest)
	{
		Notifier::Sound sound;
		sound.event = "Newsperch";
		sound.item = kItem;
		sound.newest = newest;
		fLoop.Post([this, sound] { fNotifier->Sounded(sound); });
	}
	void Seen()
	{
		fLoop.Post([this] { fNotifier->Seen(kItem); });
	}

	// Once the notifier has heard all that the server sent before, signals included: they come
	// before the answer, and are handled before the next task.
	void RoundTrip()
	{
		std::promise<void> done;
		fLoop.Post([this, &done] {
			sd_bus_error error = SD_BUS_ERROR_NULL;
			EXPECT_GE(sd_bus_call_method(fConnection.get(), "org.freedesktop.Notifications",
			                             "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
			                             "GetServerInformation", &error, nullptr, ""),
			          0);
			sd_bus_error_free(&error);
			done.set_value();
		});
		done.get_future().wait();
	}

	std::vector<int32> Acknowledged()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fAcknowledged;
	}
	std::vector<std::string> Complaints()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fComplaints;
	}

	PrivateBus fBus;
	DeskbarHost::BusLoop fLoop;
	DeskbarHost::BusHandle fConnection;
	std::unique_ptr<Notifier> fNotifier;
	std::mutex fLock;
	std::vector<int32> fAcknowledged;
	std::vector<std::string> fComplaints;
};

bool LastBodyIs(FakeNotificationServer& server, const std::string& body)
{
	return server.WaitFor([&](const auto& sent) { return !sent.empty() && sent.back().body == body; });
}

TEST_F(NotifierOnBus, UnseenNewsIsOneNotificationUntilItIsSeen)
{
	FakeNotificationServer server({});
	ASSERT_TRUE(server.Serving());
	StartNotifier();

	Sound("Saltbox 2.1");
	ASSERT_TRUE(LastBodyIs(server, "1 new\nSaltbox 2.1"));
	uint32_t id = server.Received().back().id;
	// Longer than any burst of one check: the news is still the same news.
	std::this_thread::sleep_for(std::chrono::milliseconds(3500));
	Sound("Snow_drift 0.9");
	ASSERT_TRUE(LastBodyIs(server, "2 new\nSnow_drift 0.9"));
	Sound("Gullwing 1.4");
	ASSERT_TRUE(LastBodyIs(server, "3 new\nGullwing 1.4"));
	std::vector<Notification> sent = server.Received();
	EXPECT_EQ(sent.front().replaces, 0u);
	for (size_t i = 1; i < sent.size(); i++) {
		SCOPED_TRACE(sent[i].body);
		EXPECT_EQ(sent[i].replaces, id);
		EXPECT_EQ(sent[i].id, id);
	}

	// Seen: the next news is a notification of its own.
	Seen();
	Sound("Tidewater 3.0");
	ASSERT_TRUE(LastBodyIs(server, "1 new\nTidewater 3.0"));
	EXPECT_EQ(server.Received().back().replaces, 0u);
	EXPECT_NE(server.Received().back().id, id);
}

TEST_F(NotifierOnBus, TheServersWordEndsANotification)
{
	FakeNotificationServer server({});
	ASSERT_TRUE(server.Serving());
	StartNotifier();
	Sound("Saltbox 2.1");
	Sound("Snow_drift 0.9");
	ASSERT_TRUE(LastBodyIs(server, "2 new\nSnow_drift 0.9"));
	uint32_t first = server.Received().back().id;

	// Dismissed: the news is not seen, and what comes next opens a new notification telling all.
	server.Dismiss(first);
	RoundTrip();
	Sound("Gullwing 1.4");
	ASSERT_TRUE(LastBodyIs(server, "3 new\nGullwing 1.4"));
	EXPECT_EQ(server.Received().back().replaces, 0u);
	uint32_t second = server.Received().back().id;
	EXPECT_NE(second, first);
	EXPECT_TRUE(Acknowledged().empty());

	// The default action is the news seen, as a click on the icon; not any other action, and not
	// one of a notification that is not ours.
	server.Invoke(second, "Show");
	server.Invoke(second + 100, "default");
	server.Invoke(second, "default");
	ASSERT_TRUE(Eventually([&] { return !Acknowledged().empty(); }));
	EXPECT_EQ(Acknowledged(), std::vector<int32_t>{kItem});
	Sound("Tidewater 3.0");
	ASSERT_TRUE(LastBodyIs(server, "1 new\nTidewater 3.0"));
	EXPECT_EQ(server.Received().back().replaces, 0u);
	EXPECT_EQ(Acknowledged(), std::vector<int32_t>{kItem});
}

TEST_F(NotifierOnBus, AnAnswerThatIsNoIdIsSaidAsItIs)
{
	FakeNotificationServer::Behaviour wrong;
	wrong.wrongAnswer = "forty-two";
	FakeNotificationServer server(wrong);
	ASSERT_TRUE(server.Serving());
	StartNotifier();
	Sound("Saltbox 2.1");
	ASSERT_TRUE(Eventually([&] { return !Complaints().empty(); }));
	EXPECT_EQ(Complaints(), std::vector<std::string>{"no desktop notifications: the notification server "
	                                                 "answered a \"s\" instead of an id"});
}

} // namespace
} // namespace desktop_test
