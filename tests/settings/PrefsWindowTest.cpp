// The preferences window as a person meets it: what it shows, what typing into it and its two
// buttons do, and what its close box does, with a recording stand-in for the replicant.
#include "MessageCodes.h"
#include "QRWWindow.h"

#include "Eventually.h"
#include "HookRecorder.h"
#include "InterfaceTestSupport.h"
#include "TestFolders.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <InterfaceHost.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <RosterHost.h>
#include <View.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using interface_test::ShownWindowsTitled;
using InterfaceHost::ViewInfo;
using InterfaceHost::window_id;
using InterfaceHost::WindowEvent;

constexpr char kTitle[] = "Newsperch Prefrences";
constexpr auto kDeadline = 10s;
constexpr bigtime_t kDeadlineMicros = 10000000;

// Stands in for the Sounds preferences: records, for each launch, whether it had a message.
struct SoundsPreferencesRecorder : HookRecorder<RosterHost::SoundsPreferencesHook, bool> {
	SoundsPreferencesRecorder()
	    : HookRecorder(
	              RosterHost::SoundsPreferences(), [](const BMessage* message) { return message != nullptr; },
	              status_t(B_OK))
	{
	}
};

// Stands in for the replicant: counts the reload requests it is sent.
class ReloadRecorder : public BLooper {
public:
	ReloadRecorder() : BLooper("reload recorder") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != RELOAD_POLL_INTERVAL)
			return;
		std::lock_guard<std::mutex> guard(fLock);
		fReloads++;
		fChanged.notify_all();
	}

	// Waits until at least `count` reloads came, and returns how many did.
	int WaitForReloads(int count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		fChanged.wait_for(guard, kDeadline, [&] { return fReloads >= count; });
		return fReloads;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	int fReloads = 0;
};

// The four text fields, in the window's order.
enum Field { kPollInterval, kProxyServer, kProxyAuth, kProxyPort };

class PrefsWindowTest : public testing::Test {
protected:
	PrefsWindowTest()
	{
		fRecorder = new ReloadRecorder();
		fRecorder->Run();
		fReplicant = BMessenger(nullptr, fRecorder);
	}

	~PrefsWindowTest() override
	{
		for (const InterfaceHost::WindowInfo& window : ShownWindowsTitled(kTitle))
			InterfaceHost::PostCloseRequest(window.id);
		EXPECT_TRUE(Eventually([] { return ShownWindowsTitled(kTitle).empty(); }));
		// Hidden is not gone: the window's own thread may still be destroying it.
		if (fId >= 0) {
			EXPECT_TRUE(events.WaitFor(fId, WindowEvent::Quit));
		}
		QuitReplicant();
	}

	// Opens a window as the replicant does, with a messenger to the recorder.
	void Open()
	{
		QRWWindow* window = new QRWWindow(new BMessenger(fReplicant));
		fId = InterfaceHost::IdOf(window);
		fWindow = BMessenger(nullptr, window);
		ASSERT_TRUE(events.WaitFor(fId, WindowEvent::Shown));
	}

	// The replicant goes away, as when the Deskbar has removed it.
	void QuitReplicant()
	{
		if (fReplicant.LockTarget()) {
			BLooper* looper = nullptr;
			fReplicant.Target(&looper);
			looper->Quit();
		}
	}

	// Only before QuitReplicant, which alone ends the recorder.
	int WaitForReloads(int count) { return fRecorder->WaitForReloads(count); }

	// Whatever the window was sent before has been handled and shows. Two round trips: a
	// message that changes a view queues its redraw behind the first.
	void Sync()
	{
		for (int trip = 0; trip < 2; trip++) {
			BMessage ping('sync');
			BMessage reply;
			ASSERT_EQ(fWindow.SendMessage(&ping, &reply, kDeadlineMicros, kDeadlineMicros), B_OK);
		}
	}

	std::vector<ViewInfo> Views()
	{
		std::vector<ViewInfo> views;
		EXPECT_EQ(InterfaceHost::GetViews(fId, &views), B_OK);
		return views;
	}

	// The main view's children, in order.
	std::vector<ViewInfo> Controls()
	{
		std::vector<ViewInfo> controls;
		for (const ViewInfo& view : Views()) {
			if (view.depth == 1)
				controls.push_back(view);
		}
		return controls;
	}

	// The four fields' texts as shown.
	std::vector<std::string> Shown()
	{
		std::vector<std::string> texts;
		std::vector<ViewInfo> controls = Controls();
		for (size_t i = 0; i < controls.size() && i < 4; i++)
			texts.push_back(controls[i].text);
		return texts;
	}

	// Clicks into the field, erases what it holds and types `text`, as a person would.
	void Type(Field field, const std::string& text)
	{
		std::vector<ViewInfo> views = Views();
		size_t control = 0;
		int seen = -1;
		for (size_t i = 0; i < views.size(); i++) {
			if (views[i].depth == 1 && ++seen == field) {
				control = i;
				break;
			}
		}
		ASSERT_EQ(seen, int(field));
		ASSERT_LT(control + 1, views.size());
		const ViewInfo& textView = views[control + 1];
		ASSERT_EQ(textView.className, "BTextView");
		BPoint inside((textView.frame.left + textView.frame.right) / 2, textView.frame.top + 3);
		ASSERT_EQ(InterfaceHost::PostMouseDown(fId, inside, B_PRIMARY_MOUSE_BUTTON), B_OK);
		ASSERT_EQ(InterfaceHost::PostMouseUp(fId, inside), B_OK);
		// The click leaves the caret where it lands; a person goes to the end to erase it all.
		ASSERT_EQ(InterfaceHost::PostKey(fId, B_END), B_OK);
		for (size_t i = 0; i < views[control].text.size(); i++)
			ASSERT_EQ(InterfaceHost::PostKey(fId, B_BACKSPACE), B_OK);
		ASSERT_EQ(InterfaceHost::PostText(fId, text.c_str()), B_OK);
		Sync();
		std::string shown = field == kProxyAuth ? std::string(text.size(), '*') : text;
		EXPECT_EQ(Controls()[field].text, shown) << "typed into the wrong field";
	}

	// Waits until the window has gone; its standard output until then.
	std::string WaitUntilGone()
	{
		bool gone = events.WaitFor(fId, WindowEvent::Quit);
		std::string printed = testing::internal::GetCapturedStdout();
		EXPECT_TRUE(gone) << "the window did not close";
		return printed;
	}

	PrivateSettingsFolder settings{"prefs-settings"};
	SoundsPreferencesRecorder sounds;
	interface_test::WindowEvents events{kDeadline};
	window_id fId = -1;

private:
	ReloadRecorder* fRecorder;
	BMessenger fReplicant;
	BMessenger fWindow;
};

const char kStored[] = "[Newsperch]\n"
                       "PollInterval=900\n"
                       "ProxyPort=3128\n"
                       "ProxyServer=old.example\n"
                       "ProxyAuth=old:secret\n";

TEST_F(PrefsWindowTest, LayoutOfTheWindowAndItsControls)
{
	Open();
	InterfaceHost::WindowInfo info;
	ASSERT_EQ(InterfaceHost::GetWindow(fId, &info), B_OK);
	EXPECT_EQ(info.frame, BRect(100, 100, 560, 200));
	EXPECT_EQ(info.title, kTitle);
	EXPECT_EQ(info.look, B_FLOATING_WINDOW_LOOK);
	EXPECT_EQ(info.feel, B_NORMAL_WINDOW_FEEL);
	EXPECT_EQ(info.flags, uint32(B_NOT_RESIZABLE | B_NOT_ZOOMABLE));

	std::vector<ViewInfo> views = Views();
	ASSERT_FALSE(views.empty());
	EXPECT_EQ(views[0].name, "Main View");
	EXPECT_EQ(views[0].depth, 0);
	EXPECT_EQ(views[0].frame, BRect(0, 0, 460, 100));

	struct Want {
		const char* className;
		const char* name;
		const char* label;
		float left, top, right;
		// Where the text starts, from the control's left edge; 0 for the buttons.
		float divider;
	};
	const Want wants[] = {
	        {"BTextControl", "Poll Rate", "Polling Interval (in seconds)", 10, 40, 180, 130},
	        {"BTextControl", "Proxy", "Proxy Server", 200, 10, 400, 65},
	        {"BTextControl", "Proxy", "Proxy Auth", 200, 40, 450, 65},
	        {"BTextControl", "Proxy", "Port", 405, 10, 450, 20},
	        {"BButton", "Button1", "Configure Sound", 10, 10, 180, 0},
	        {"BButton", "Button2", "Save Settings", 10, 70, 450, 0},
	};
	std::vector<ViewInfo> controls = Controls();
	ASSERT_EQ(controls.size(), std::size(wants));
	for (size_t i = 0; i < controls.size(); i++) {
		const ViewInfo& got = controls[i];
		const Want& want = wants[i];
		SCOPED_TRACE(want.label);
		EXPECT_EQ(got.className, want.className);
		EXPECT_EQ(got.name, want.name);
		EXPECT_EQ(got.label, want.label);
		EXPECT_EQ(got.frame.left, want.left);
		EXPECT_EQ(got.frame.top, want.top);
		EXPECT_EQ(got.frame.right, want.right);
		EXPECT_GT(got.frame.bottom, got.frame.top) << "a control has its natural height";
	}
	// Each text field's editable part starts at its divider.
	for (size_t i = 0; i + 1 < views.size(); i++) {
		if (views[i].className != "BTextControl")
			continue;
		SCOPED_TRACE(views[i].label);
		ASSERT_EQ(views[i + 1].className, "BTextView");
		float divider = 0;
		for (const Want& want : wants) {
			if (views[i].label == want.label)
				divider = want.divider;
		}
		// The editable part begins just past the divider's line.
		EXPECT_NEAR(views[i + 1].frame.left - views[i].frame.left, divider, 1);
	}

	InterfaceHost::Pixels pixels;
	ASSERT_EQ(InterfaceHost::GetPixels(fId, &pixels), B_OK);
	EXPECT_EQ(pixels.At(455, 5), (rgb_color{216, 216, 216, 255})) << "the main view's colour";
}

TEST_F(PrefsWindowTest, ShowsTheStoredSettingsWithTheCredentialsMasked)
{
	struct Case {
		const char* what;
		std::optional<std::string> stored; // nothing: no settings file
		std::vector<std::string> want;
	};
	const Case cases[] = {
	        {"no settings file", std::nullopt, {"600", "", "", "80"}},
	        {"stored values", std::string(kStored), {"900", "old.example", "**********", "3128"}},
	        {"the largest values in full",
	         std::string("[Newsperch]\nPollInterval=3600\nProxyPort=65535\n"),
	         {"3600", "", "", "65535"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::filesystem::remove(settings.SettingsFile());
		if (c.stored)
			settings.WriteSettings(*c.stored);
		Open();
		EXPECT_EQ(Shown(), c.want);
		testing::internal::CaptureStdout();
		ASSERT_EQ(InterfaceHost::PostCloseRequest(fId), B_OK);
		WaitUntilGone();
	}
}

TEST_F(PrefsWindowTest, SaveStoresTheFieldsAsParsedAndCloses)
{
	struct Case {
		const char* what;
		const char* pollInterval;
		const char* proxyPort;
		std::string want;
	};
	// The texts are stored whatever they hold; a number outside 1 to 65535 keeps the stored one.
	const Case cases[] = {
	        {"an empty interval and port 8080", "", "8080",
	         "[Newsperch]\nPollInterval=900\nProxyPort=8080\nProxyServer=proxy.example\nProxyAuth=ab:cd\n\n"},
	        {"port -5", "60", "-5",
	         "[Newsperch]\nPollInterval=60\nProxyPort=3128\nProxyServer=proxy.example\nProxyAuth=ab:cd\n\n"},
	        {"port 70000", "60", "70000",
	         "[Newsperch]\nPollInterval=60\nProxyPort=3128\nProxyServer=proxy.example\nProxyAuth=ab:cd\n\n"},
	        {"an interval of blanks, digits and letters", "  42abc", "3128",
	         "[Newsperch]\nPollInterval=42\nProxyPort=3128\nProxyServer=proxy.example\nProxyAuth=ab:cd\n\n"},
	        // Beyond the signed 32-bit range a number stops at the nearer end; cut to its low 32
	        // bits instead, these would read as 60 and 8080 and be stored.
	        {"numbers beyond the 32-bit range", "-4294967236", "4294975376",
	         "[Newsperch]\nPollInterval=900\nProxyPort=3128\nProxyServer=proxy.example\nProxyAuth=ab:cd\n\n"},
	};
	int reloads = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		settings.WriteSettings(kStored);
		Open();
		Type(kPollInterval, c.pollInterval);
		Type(kProxyServer, "proxy.example");
		Type(kProxyAuth, "ab:cd");
		Type(kProxyPort, c.proxyPort);
		// The credentials show as mask characters only.
		EXPECT_EQ(Shown(), (std::vector<std::string>{c.pollInterval, "proxy.example", "*****", c.proxyPort}));

		testing::internal::CaptureStdout();
		ASSERT_EQ(InterfaceHost::PostClick(fId, "Button2"), B_OK);
		EXPECT_EQ(WaitUntilGone(), "Quit Requested\n");
		EXPECT_EQ(settings.ReadSettings(), c.want);
		EXPECT_EQ(WaitForReloads(++reloads), reloads);
	}
}

TEST_F(PrefsWindowTest, TabWalksTheControlsInTheOrderTheyWereAdded)
{
	const std::vector<std::string> order = {"Polling Interval (in seconds)",
	                                        "Proxy Server",
	                                        "Proxy Auth",
	                                        "Port",
	                                        "Configure Sound",
	                                        "Save Settings"};
	Open();
	// A click into the poll interval field gives it the focus.
	Type(kPollInterval, "5");
	// Past the save button the focus comes round to the first field again.
	for (size_t step = 0; step <= order.size(); step++) {
		SCOPED_TRACE(step);
		std::vector<std::string> focused;
		for (const ViewInfo& control : Controls()) {
			if (control.focused)
				focused.push_back(control.label);
		}
		EXPECT_EQ(focused, std::vector<std::string>{order[step % order.size()]});
		ASSERT_EQ(InterfaceHost::PostKey(fId, B_TAB), B_OK);
		Sync();
	}
}

TEST_F(PrefsWindowTest, CloseBoxSavesNothingButStillAsksForAReload)
{
	settings.WriteSettings(kStored);
	Open();
	Type(kProxyPort, "1234");
	Type(kProxyServer, "changed.example");
	testing::internal::CaptureStdout();
	ASSERT_EQ(InterfaceHost::PostCloseRequest(fId), B_OK);
	EXPECT_EQ(WaitUntilGone(), "Quit Requested\n");
	EXPECT_EQ(settings.ReadSettings(), std::string(kStored));
	EXPECT_EQ(WaitForReloads(1), 1);
}

TEST_F(PrefsWindowTest, ClosingAfterTheReplicantHasGoneStillPrintsTheLine)
{
	Open();
	QuitReplicant();
	testing::internal::CaptureStdout();
	ASSERT_EQ(InterfaceHost::PostCloseRequest(fId), B_OK);
	EXPECT_EQ(WaitUntilGone(), "Quit Requested\n");
}

TEST_F(PrefsWindowTest, ConfigureSoundOpensTheSoundsPreferencesAndLeavesTheWindowOpen)
{
	settings.WriteSettings(kStored);
	Open();
	Type(kPollInterval, "77");
	ASSERT_EQ(InterfaceHost::PostClick(fId, "Button1"), B_OK);
	Sync();
	EXPECT_EQ(sounds.Records(), std::vector<bool>{false}) << "one launch, with no message";
	EXPECT_EQ(ShownWindowsTitled(kTitle).size(), 1u);
	EXPECT_EQ(Shown(), (std::vector<std::string>{"77", "old.example", "**********", "3128"}));
	EXPECT_EQ(settings.ReadSettings(), std::string(kStored));
}

} // namespace
