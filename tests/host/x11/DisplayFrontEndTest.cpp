// The X display front end in this process, on an Xvfb of the test's own: the preferences window
// as a real window (its frame, title, hints and the pixels of its frame buffer), typing and
// clicks through XTest, the close box, real pop-up menus, and the display going away.
#include "MessageCodes.h"
#include "QRWWindow.h"

#include <AppDefs.h>
#include <InterfaceHost.h>
#include <Looper.h>
#include <MenuItem.h>
#include <MenuPainter.h>
#include <PopUpMenu.h>
#include <TextFace.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "EventLoop.h"
#include "Eventually.h"
#include "HostEvents.h"
#include "InterfaceTestSupport.h"
#include "MenuBroker.h"
#include "TestFolders.h"
#include "Tray.h"
#include "ViewWatcher.h"
#include "WindowWatcher.h"
#include "x11/DisplayFrontEnd.h"

// Xlib's macros after every header of ours.
#include "RequestRecorder.h"
#include "XClient.h"
#include "XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

using namespace DeskbarHost;
using namespace x11_test;
using interface_test::Mailbox;
using InterfaceHost::MenuChoice;
using InterfaceHost::MenuDescription;

constexpr char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
constexpr char kPrefsTitle[] = "Newsperch Prefrences";

// Stands in for the replicant: counts the reload requests the preferences window sends.
class ReloadCounter : public BLooper {
public:
	ReloadCounter() : BLooper("reload counter") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == RELOAD_POLL_INTERVAL)
			fReloads.Put(1);
	}
	Mailbox<int> fReloads;
};

class DisplayFrontEndTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The pixels compared below are drawn in this font.
		ASSERT_TRUE(BPrivate::UseFontFile(kFont));
		fServer = std::make_unique<XvfbServer>();
		ASSERT_FALSE(fServer->Name().empty()) << "Xvfb did not start";
		fClient = std::make_unique<XClient>(fServer->Name());
		ASSERT_TRUE(fClient->Ok());
		fTray = std::make_unique<Tray>(fEvents);
		ASSERT_EQ(fTray->Start(), B_OK);
		fViews = std::make_unique<ViewWatcher>(*fTray, fEvents, fTimers);
		fMenus = std::make_unique<MenuBroker>(*fViews);
		fWatcher = std::make_unique<WindowWatcher>(fEvents, fTray->WindowId());
		fServices = std::make_unique<HostServices>(
		        HostServices{fEvents, *fTray, *fViews, *fMenus, *fWatcher, fPresence, [] {}, false});
		fFrontEnd = std::make_unique<DisplayFrontEnd>(*fServices, fServer->Name().c_str());
		ASSERT_EQ(fFrontEnd->Start(), B_OK);
		fTracker.emplace(InterfaceHost::MenuTrackers(), [this](const MenuDescription& menu) {
			return menu.origin == kDisplayOrigin ? fFrontEnd->AnswerMenu(menu) : MenuChoice();
		});
		fReloads = new ReloadCounter;
		fReloads->Run();
	}

	void TearDown() override
	{
		if (fFrontEnd != nullptr)
			fFrontEnd->Stop();
		fTracker.reset();
		std::vector<InterfaceHost::window_id> closing;
		for (const InterfaceHost::WindowInfo& window : InterfaceHost::ShownWindows()) {
			if (fTray != nullptr && window.id != fTray->WindowId() &&
			    InterfaceHost::PostCloseRequest(window.id) == B_OK)
				closing.push_back(window.id);
		}
		if (fWatcher != nullptr) {
			EXPECT_TRUE(fWatcher->WaitUntilClosed(closing, 5000000));
		}
		fFrontEnd.reset();
		fWatcher.reset();
		fViews.reset();
		if (fTray != nullptr)
			fTray->Stop(2000000);
		if (fReloads != nullptr && fReloads->Lock())
			fReloads->Quit();
	}

	// Opens the preferences window and waits for its X window.
	Window OpenPreferences()
	{
		new QRWWindow(new BMessenger(fReloads));
		std::optional<Window> window = fClient->AwaitWindow(kPrefsTitle);
		EXPECT_TRUE(window) << "no X window for the preferences";
		return window.value_or(0);
	}

	InterfaceHost::window_id KitWindow(const char* title)
	{
		std::vector<InterfaceHost::WindowInfo> shown = interface_test::ShownWindowsTitled(title);
		return shown.empty() ? -1 : shown.front().id;
	}

	std::string SettingsText() { return fSettings.ReadSettings().value_or(""); }

	PrivateSettingsFolder fSettings{"x11-settings"};
	HostEvents fEvents;
	EventLoop fTimers;
	TrayPresence fPresence;
	std::unique_ptr<XvfbServer> fServer;
	std::unique_ptr<XClient> fClient;
	std::unique_ptr<Tray> fTray;
	std::unique_ptr<ViewWatcher> fViews;
	std::unique_ptr<MenuBroker> fMenus;
	std::unique_ptr<WindowWatcher> fWatcher;
	std::unique_ptr<HostServices> fServices;
	std::unique_ptr<DisplayFrontEnd> fFrontEnd;
	std::optional<InterfaceHost::MenuTrackerHook::Scoped> fTracker;
	ReloadCounter* fReloads = nullptr;
};

bool SamePixels(const Image& shown, const InterfaceHost::Pixels& drawn)
{
	if (shown.width != drawn.width || shown.height != drawn.height)
		return false;
	for (int y = 0; y < shown.height; y++) {
		for (int x = 0; x < shown.width; x++) {
			rgb_color c = drawn.At(x, y);
			if (shown.At(x, y) != (uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue))
				return false;
		}
	}
	return true;
}

TEST_F(DisplayFrontEndTest, ThePreferencesWindowIsARealWindowShowingItsFrameBuffer)
{
	Window window = OpenPreferences();
	ASSERT_NE(window, 0u);
	InterfaceHost::window_id id = KitWindow(kPrefsTitle);
	InterfaceHost::WindowInfo info;
	ASSERT_EQ(InterfaceHost::GetWindow(id, &info), B_OK);
	InterfaceHost::Pixels drawn;
	ASSERT_EQ(InterfaceHost::GetPixels(id, &drawn), B_OK);

	Geometry geometry = fClient->GeometryOf(window);
	EXPECT_EQ(geometry.x, int(info.frame.left));
	EXPECT_EQ(geometry.y, int(info.frame.top));
	EXPECT_EQ(geometry.width, drawn.width);
	EXPECT_EQ(geometry.height, drawn.height);
	EXPECT_EQ(fClient->AtomNames(window, "_NET_WM_WINDOW_TYPE"),
	          std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"});
	std::vector<std::string> protocols = fClient->AtomNames(window, "WM_PROTOCOLS");
	EXPECT_NE(std::find(protocols.begin(), protocols.end(), "WM_DELETE_WINDOW"), protocols.end());
	// Not resizable and not zoomable: the Motif hints take both actions away, and the size
	// hints pin the size.
	std::vector<long> motif = fClient->Cardinals(window, "_MOTIF_WM_HINTS");
	ASSERT_EQ(motif.size(), 5u);
	const long kAll = 1, kResize = 2, kMaximize = 16, kClose = 32;
	EXPECT_EQ(motif[1] & (kAll | kResize | kMaximize | kClose), kAll | kResize | kMaximize);
	XSizeHints hints;
	long supplied = 0;
	ASSERT_TRUE(XGetWMNormalHints(fClient->display(), window, &hints, &supplied));
	EXPECT_EQ(hints.min_width, drawn.width);
	EXPECT_EQ(hints.max_width, drawn.width);
	EXPECT_EQ(hints.max_height, drawn.height);

	EXPECT_TRUE(fClient->AwaitImage(window, [&](const Image& shown) { return SamePixels(shown, drawn); }));
	// A change is put too: the focus frame and caret that a click into the field draws.
	fClient->Click(int(info.frame.left) + 10 + 140, int(info.frame.top) + 40 + 9);
	ASSERT_TRUE(Eventually([&] {
		InterfaceHost::Pixels now;
		return InterfaceHost::GetPixels(id, &now) == B_OK && now.bits != drawn.bits;
	}));
	EXPECT_TRUE(fClient->AwaitImage(window, [&](const Image& shown) {
		InterfaceHost::Pixels now;
		return InterfaceHost::GetPixels(id, &now) == B_OK && SamePixels(shown, now);
	}));
}

TEST_F(DisplayFrontEndTest, TypingAndClicksReachTheControlsAndSaveStoresTheFile)
{
	fClient->AddKey("eacute");
	Window window = OpenPreferences();
	ASSERT_NE(window, 0u);
	Geometry at = fClient->GeometryOf(window);
	InterfaceHost::window_id id = KitWindow(kPrefsTitle);
	// Into the poll interval field (its text starts at the divider, 130), over the "600" shown.
	fClient->Click(at.x + 10 + 150, at.y + 40 + 9);
	for (int i = 0; i < 3; i++)
		fClient->Key("BackSpace");
	fClient->Type("42");
	// Tab walks to the proxy server field, and on to the credentials, where a character of two
	// bytes in UTF-8 shows as one mask character.
	fClient->Key("Tab");
	fClient->Type("proxy.example");
	fClient->Key("Tab");
	fClient->Type("us");
	fClient->Key("eacute");
	fClient->Type("r:pw");
	auto texts = [&] {
		std::vector<std::string> shown;
		std::vector<InterfaceHost::ViewInfo> views;
		if (InterfaceHost::GetViews(id, &views) == B_OK) {
			for (const InterfaceHost::ViewInfo& view : views) {
				if (view.className == "BTextControl")
					shown.push_back(view.text);
			}
		}
		return shown;
	};
	std::vector<std::string> want = {"42", "proxy.example", "*******", "80"};
	EXPECT_TRUE(Eventually([&] { return texts() == want; }))
	        << "the fields show " << testing::PrintToString(texts());

	// "Save Settings" spans the third row.
	fClient->Click(at.x + 230, at.y + 70 + 12);
	EXPECT_TRUE(fReloads->fReloads.Take());
	EXPECT_TRUE(fClient->AwaitNoWindow(kPrefsTitle));
	std::string stored = SettingsText();
	EXPECT_NE(stored.find("PollInterval=42"), std::string::npos) << stored;
	EXPECT_NE(stored.find("ProxyServer=proxy.example"), std::string::npos) << stored;
	EXPECT_NE(stored.find("ProxyAuth=us\xc3\xa9r:pw"), std::string::npos) << stored;
}

TEST_F(DisplayFrontEndTest, TheCloseBoxClosesTheWindowAsItsOwnDoes)
{
	Window window = OpenPreferences();
	ASSERT_NE(window, 0u);
	fClient->Delete(window);
	EXPECT_TRUE(fReloads->fReloads.Take());
	EXPECT_TRUE(fClient->AwaitNoWindow(kPrefsTitle));
	// The close box saves nothing.
	EXPECT_EQ(SettingsText(), "");
}

TEST_F(DisplayFrontEndTest, AWindowThatAnotherClientDestroysIsClosedAsByItsCloseBox)
{
	Window window = OpenPreferences();
	ASSERT_NE(window, 0u);
	InterfaceHost::window_id id = KitWindow(kPrefsTitle);
	Display* display = fClient->display();
	// A destruction that a client only claims changes nothing. The front end takes the
	// server's events in order: once it shows what a later click changed, it has been through
	// the claim.
	XEvent claim = {};
	claim.xdestroywindow.type = DestroyNotify;
	claim.xdestroywindow.event = claim.xdestroywindow.window = window;
	XSendEvent(display, window, False, StructureNotifyMask, &claim);
	InterfaceHost::Pixels before;
	ASSERT_EQ(InterfaceHost::GetPixels(id, &before), B_OK);
	Geometry at = fClient->GeometryOf(window);
	fClient->Click(at.x + 150, at.y + 40 + 9);
	EXPECT_TRUE(fClient->AwaitImage(window, [&](const Image& shown) {
		InterfaceHost::Pixels now;
		return InterfaceHost::GetPixels(id, &now) == B_OK && now.bits != before.bits &&
		       SamePixels(shown, now);
	}));
	EXPECT_EQ(KitWindow(kPrefsTitle), id);

	// Destroyed for real, it has gone from the screen: the window is asked to close, and
	// closes as by its close box, saving nothing.
	XDestroyWindow(display, window);
	fClient->Sync();
	EXPECT_TRUE(fReloads->fReloads.Take());
	EXPECT_TRUE(fWatcher->WaitUntilClosed({id}, 5000000));
	EXPECT_EQ(SettingsText(), "");

	// The host's own Deskbar window comes back: the tray must show somewhere.
	std::optional<Window> deskbar = fClient->AwaitWindow("Deskbar");
	ASSERT_TRUE(deskbar);
	XDestroyWindow(display, *deskbar);
	fClient->Sync();
	EXPECT_TRUE(fClient->AwaitWindow(
	        [&](Window found) { return found != *deskbar && fClient->TitleOf(found) == "Deskbar"; }));
}

TEST_F(DisplayFrontEndTest, TheHostsDeskbarWindowStandsInOnlyWhileNoPanelShowsTheItems)
{
	// No tray manager runs here.
	EXPECT_TRUE(fClient->AwaitWindow("Deskbar"));
	fPresence.Set(true);
	EXPECT_TRUE(fClient->AwaitNoWindow("Deskbar"));
	fPresence.Set(false);
	EXPECT_TRUE(fClient->AwaitWindow("Deskbar"));
}

// A view that opens a small menu on every mouse-down and reports the buttons it was opened
// with and what Go returned. The menu keeps clear of the view unless told otherwise.
class MenuView : public BView {
public:
	MenuView(Mailbox<std::string>* chosen, Mailbox<uint32>* pressed, bool keepClear = true)
	    : BView(BRect(0, 0, 99, 49), "menu view", B_FOLLOW_ALL, B_WILL_DRAW), fChosen(chosen),
	      fPressed(pressed), fKeepClear(keepClear)
	{
	}

	static std::vector<InterfaceHost::MenuEntry> Entries()
	{
		BPopUpMenu* menu = Build();
		std::vector<InterfaceHost::MenuEntry> entries;
		for (int32 i = 0; i < menu->CountItems(); i++) {
			InterfaceHost::MenuEntry entry;
			BMenuItem* item = menu->ItemAt(i);
			entry.label = item->Label();
			entry.separator = dynamic_cast<BSeparatorItem*>(item) != nullptr;
			entry.enabled = item->IsEnabled();
			entry.marked = item->IsMarked();
			entry.hasSubmenu = item->Submenu() != nullptr;
			entries.push_back(entry);
		}
		delete menu;
		return entries;
	}

	void MouseDown(BPoint where) override
	{
		BPoint location;
		uint32 buttons = 0;
		GetMouse(&location, &buttons, false);
		fPressed->Put(buttons);
		BPopUpMenu* menu = Build();
		BMenuItem* item = fKeepClear
		                          ? menu->Go(ConvertToScreen(where), false, true, ConvertToScreen(Bounds()))
		                          : menu->Go(ConvertToScreen(where), false, true);
		fChosen->Put(item != nullptr ? item->Label() : "none");
		delete menu;
	}

private:
	static BPopUpMenu* Build()
	{
		BPopUpMenu* menu = new BPopUpMenu("Menu", false, false);
		menu->SetFontSize(10);
		BMenu* options = new BMenu("Options");
		options->AddItem(new BMenuItem("Configure", new BMessage(OPEN_PREFERENCES)));
		options->AddItem(new BMenuItem("Check Now", new BMessage(CHECK_NOW)));
		menu->AddItem(options);
		menu->AddSeparatorItem();
		menu->AddItem(new BMenuItem("Saltbox 2.1", new BMessage(OPEN_URL)));
		BMenuItem* marked = new BMenuItem("Fernsong 0.9", new BMessage(OPEN_URL));
		marked->SetMarked(true);
		menu->AddItem(marked);
		BMenuItem* disabled = new BMenuItem("Gullwing 1.4", new BMessage(OPEN_URL));
		disabled->SetEnabled(false);
		menu->AddItem(disabled);
		return menu;
	}

	Mailbox<std::string>* fChosen;
	Mailbox<uint32>* fPressed;
	const bool fKeepClear;
};

class DisplayMenuTest : public DisplayFrontEndTest {
protected:
	void SetUp() override
	{
		DisplayFrontEndTest::SetUp();
		BWindow* window = new BWindow(BRect(50, 50, 149, 99), "menus", B_TITLED_WINDOW_LOOK,
		                              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE);
		window->AddChild(new MenuView(&fChosen, &fPressed));
		window->Show();
		ASSERT_TRUE(fClient->AwaitWindow("menus"));
		fLayout = BPrivate::LayOutMenu(MenuView::Entries(), 10);
	}

	// Clicks the view (with the right button unless told another) and waits for the menu; its
	// window.
	Window Open(unsigned button = 3)
	{
		fClient->Click(80, 70, button);
		std::vector<Window> popUps = fClient->AwaitPopUps(1);
		EXPECT_EQ(popUps.size(), 1u) << "no menu opened";
		return popUps.empty() ? 0 : popUps[0];
	}

	// The middle of an entry of a menu window, in root coordinates.
	std::pair<int, int> EntryCenter(Window menu, const BPrivate::MenuLayout& layout, int32 entry)
	{
		Geometry at = fClient->GeometryOf(menu);
		BRect rect = layout.entries[size_t(entry)];
		return {at.x + int(rect.left + rect.right) / 2, at.y + int(rect.top + rect.bottom) / 2};
	}

	Mailbox<std::string> fChosen;
	Mailbox<uint32> fPressed;
	BPrivate::MenuLayout fLayout;
};

TEST_F(DisplayMenuTest, TheMenuIsDrawnByTheKitAtTheClickClearOfTheView)
{
	Window menu = Open();
	ASSERT_NE(menu, 0u);
	// Below the view (50, 50 to 149, 99 on the screen) that was clicked at 80, 70.
	Geometry at = fClient->GeometryOf(menu);
	EXPECT_EQ(at.x, 80);
	EXPECT_EQ(at.y, 100);
	InterfaceHost::Pixels drawn = BPrivate::PaintMenu(MenuView::Entries(), fLayout, -1);
	EXPECT_TRUE(fClient->AwaitImage(menu, [&](const Image& shown) { return SamePixels(shown, drawn); }));
	fClient->Key("Escape");
	EXPECT_EQ(fChosen.Take().value_or("(no answer)"), "none");
}

TEST_F(DisplayMenuTest, PointerAndKeysChooseOrCloseWithNoChoice)
{
	struct Case {
		const char* what;
		std::function<void(Window menu)> act;
		std::string want;
	} cases[] = {
	        {"a click on an entry chooses it",
	         [&](Window menu) {
		         auto [x, y] = EntryCenter(menu, fLayout, 2);
		         fClient->Click(x, y);
	         },
	         "Saltbox 2.1"},
	        {"a submenu opens to the side and its entry is chosen",
	         [&](Window menu) {
		         auto [x, y] = EntryCenter(menu, fLayout, 0);
		         fClient->MoveTo(x, y);
		         std::vector<Window> levels = fClient->AwaitPopUps(2);
		         ASSERT_EQ(levels.size(), 2u);
		         Window submenu = levels[0] == menu ? levels[1] : levels[0];
		         EXPECT_GT(fClient->GeometryOf(submenu).x, fClient->GeometryOf(menu).x);
		         std::vector<InterfaceHost::MenuEntry> options(2);
		         options[0].label = "Configure";
		         options[1].label = "Check Now";
		         BPrivate::MenuLayout inner = BPrivate::LayOutMenu(options, 10);
		         auto [sx, sy] = EntryCenter(submenu, inner, 1);
		         fClient->MoveTo(sx, sy);
		         fClient->Click(sx, sy);
	         },
	         "Check Now"},
	        {"Down, Right and Return walk into the submenu",
	         [&](Window) {
		         fClient->Key("Down");
		         fClient->Key("Right");
		         fClient->Key("Return");
	         },
	         "Configure"},
	        {"Left closes the submenu and the keys move in the menu again",
	         [&](Window) {
		         for (const char* key : {"Down", "Right", "Left", "Down", "Return"})
			         fClient->Key(key);
	         },
	         "Saltbox 2.1"},
	        {"Down skips the separator and the disabled entry",
	         [&](Window) {
		         // Options, Saltbox, Fernsong, round past the disabled Gullwing to Options, back up.
		         for (const char* key : {"Down", "Down", "Down", "Down", "Up"})
			         fClient->Key(key);
		         fClient->Key("Return");
	         },
	         "Fernsong 0.9"},
	        {"a disabled entry is not chosen",
	         [&](Window menu) {
		         auto [x, y] = EntryCenter(menu, fLayout, 4);
		         fClient->Click(x, y);
		         fClient->Key("Escape");
	         },
	         "none"},
	        {"Escape chooses nothing", [&](Window) { fClient->Key("Escape"); }, "none"},
	        {"a click outside chooses nothing", [&](Window) { fClient->Click(400, 400); }, "none"},
	        {"the way into a submenu crosses the menu's frame, and the submenu stays open",
	         [&](Window menu) {
		         auto [x, y] = EntryCenter(menu, fLayout, 0);
		         fClient->MoveTo(x, y);
		         std::vector<Window> levels = fClient->AwaitPopUps(2);
		         ASSERT_EQ(levels.size(), 2u);
		         Window submenu = levels[0] == menu ? levels[1] : levels[0];
		         // One pixel at a time, as a slow hand moves, onto the submenu's first entry.
		         int inside = fClient->GeometryOf(submenu).x + 10;
		         for (int at = x + 1; at <= inside; at++)
			         fClient->MoveTo(at, y);
		         fClient->Click(inside, y);
	         },
	         "Configure"},
	        {"pressing, dragging and releasing on an entry chooses it",
	         [&](Window menu) {
		         auto [from, fromY] = EntryCenter(menu, fLayout, 2);
		         fClient->MoveTo(from, fromY);
		         fClient->Press(1);
		         auto [x, y] = EntryCenter(menu, fLayout, 3);
		         fClient->MoveTo(x, y);
		         fClient->Release(1);
	         },
	         "Fernsong 0.9"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Window menu = Open();
		ASSERT_NE(menu, 0u);
		c.act(menu);
		EXPECT_EQ(fChosen.Take().value_or("(no answer)"), c.want);
		EXPECT_TRUE(fClient->AwaitPopUps(0).empty());
	}
}

TEST_F(DisplayMenuTest, AHighlightMovePutsOnlyTheEntriesItLeavesAndReaches)
{
	Window menu = Open();
	ASSERT_NE(menu, 0u);
	std::vector<InterfaceHost::MenuEntry> entries = MenuView::Entries();
	ASSERT_TRUE(fClient->AwaitImage(menu, [&](const Image& shown) {
		return SamePixels(shown, BPrivate::PaintMenu(entries, fLayout, -1));
	}));
	RequestRecorder recorder(fServer->Name(), menu);
	ASSERT_TRUE(recorder.Ok()) << "the server records no requests";
	struct Case {
		const char* what;
		int32 onto;
		int32 highlighted;
		std::vector<int32> changed;
	} cases[] = {
	        {"onto an entry", 2, 2, {2}},
	        {"on to the next, which is marked", 3, 3, {2, 3}},
	        {"onto a disabled entry, which takes no highlight", 4, -1, {3}},
	        {"onto the separator with nothing highlighted", 1, -1, {}},
	        {"back up onto an entry", 2, 2, {2}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		auto [x, y] = EntryCenter(menu, fLayout, c.onto);
		fClient->MoveTo(x, y);
		InterfaceHost::Pixels drawn = BPrivate::PaintMenu(entries, fLayout, c.highlighted);
		ASSERT_TRUE(fClient->AwaitImage(menu, [&](const Image& shown) { return SamePixels(shown, drawn); }));
		std::optional<std::vector<RecordedRequest>> requests = recorder.Take();
		ASSERT_TRUE(requests);
		size_t bytes = 0;
		int area = 0;
		for (const RecordedRequest& request : *requests) {
			bytes += request.bytes;
			if (!request.put)
				continue;
			area += request.put->width * request.put->height;
			bool inAChangedEntry = false;
			for (int32 changed : c.changed) {
				BRect rect = fLayout.entries[size_t(changed)];
				inAChangedEntry = inAChangedEntry ||
				                  (request.put->x >= int(rect.left) && request.put->y >= int(rect.top) &&
				                   request.put->x + request.put->width <= int(rect.right) + 1 &&
				                   request.put->y + request.put->height <= int(rect.bottom) + 1);
			}
			EXPECT_TRUE(inAChangedEntry)
			        << "a picture put at " << request.put->width << "x" << request.put->height << "+"
			        << request.put->x << "+" << request.put->y;
		}
		int wanted = 0;
		for (int32 changed : c.changed)
			wanted += fLayout.entries[size_t(changed)].IntegerWidth() *
			          fLayout.entries[size_t(changed)].IntegerHeight();
		EXPECT_EQ(area, wanted);
		EXPECT_LT(bytes, 10u * 1024u);
	}
	fClient->Key("Escape");
	EXPECT_EQ(fChosen.Take().value_or("(no answer)"), "none");
}

TEST_F(DisplayMenuTest, ButtonsTheMenuTookAreNotHeldForTheNextClick)
{
	// The right button goes down on the view, opens the menu, and is let go of on an entry.
	fClient->MoveTo(80, 70);
	fClient->Press(3);
	std::vector<Window> popUps = fClient->AwaitPopUps(1);
	ASSERT_EQ(popUps.size(), 1u);
	auto [x, y] = EntryCenter(popUps[0], fLayout, 2);
	fClient->MoveTo(x, y);
	fClient->Release(3);
	EXPECT_EQ(fChosen.Take().value_or("(no answer)"), "Saltbox 2.1");
	EXPECT_EQ(fPressed.Take().value_or(0), B_SECONDARY_MOUSE_BUTTON);
	ASSERT_TRUE(fClient->AwaitPopUps(0).empty());

	// The next click is of the left button alone.
	ASSERT_NE(Open(1), 0u);
	EXPECT_EQ(fPressed.Take().value_or(0), B_PRIMARY_MOUSE_BUTTON);
	fClient->Key("Escape");
	EXPECT_EQ(fChosen.Take().value_or("(no answer)"), "none");
}

TEST_F(DisplayMenuTest, AMenuOpenedUnderTheHeldButtonIsNotChosenByItsRelease)
{
	// A work area hardly larger than the menu, around a view whose menu need not keep clear
	// of it: the menu has room on no side of the point, is slid over it, and comes to lie
	// under the pointer.
	int width = fLayout.width + 4, height = fLayout.height + 4;
	long area[4] = {300, 200, width, height};
	XChangeProperty(fClient->display(), fClient->Root(),
	                XInternAtom(fClient->display(), "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
	                reinterpret_cast<unsigned char*>(area), 4);
	int x = 300 + width / 2, y = 200 + height / 2;
	BWindow* window = new BWindow(BRect(x - 10, y - 10, x + 89, y + 39), "under", B_NO_BORDER_WINDOW_LOOK,
	                              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE);
	window->AddChild(new MenuView(&fChosen, &fPressed, false));
	window->Show();
	ASSERT_TRUE(fClient->AwaitWindow("under"));

	fClient->MoveTo(x, y);
	fClient->Press(3);
	std::vector<Window> popUps = fClient->AwaitPopUps(1);
	ASSERT_EQ(popUps.size(), 1u);
	Geometry at = fClient->GeometryOf(popUps[0]);
	int32 under = BPrivate::MenuEntryAt(fLayout, BPoint(float(x - at.x), float(y - at.y)));
	ASSERT_GE(under, 0) << "the menu at " << at.x << "," << at.y << " lies under the pointer on no entry";
	ASSERT_TRUE(BPrivate::IsMenuEntryChoosable(MenuView::Entries()[size_t(under)]));
	// Letting go where it opened leaves it open; Escape then closes it.
	fClient->Release(3);
	fClient->Key("Escape");
	EXPECT_EQ(fChosen.Take().value_or("(no answer)"), "none");
}

TEST_F(DisplayMenuTest, LosingTheDisplayClosesTheMenuAndEndsOnlyThisFrontEnd)
{
	testing::internal::CaptureStderr();
	ASSERT_NE(Open(), 0u);
	fClient.reset();
	fServer->Kill();
	EXPECT_EQ(fChosen.Take().value_or("(no answer)"), "none");
	EXPECT_TRUE(Eventually([&] { return !fFrontEnd->IsRunning(); }));
	// The kit's windows go on, and a menu now closes at once.
	InterfaceHost::window_id id = KitWindow("menus");
	ASSERT_GE(id, 0);
	InterfaceHost::PostMouseDown(id, BPoint(10, 10), B_SECONDARY_MOUSE_BUTTON, false, kDisplayOrigin);
	EXPECT_EQ(fChosen.Take().value_or("(no answer)"), "none");
	std::string said = testing::internal::GetCapturedStderr();
	EXPECT_NE(said.find("lost the X display"), std::string::npos) << said;
}

} // namespace
