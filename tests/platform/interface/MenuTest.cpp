/*
 * Tests menus at three levels: the item tree by itself, a pop-up opened by a click, and a view's
 * menu as the host reads it from outside. The tree tests build one fixed menu whose items note
 * their destruction, which shows who owns what. In the pop-up tests a registered tracker stands in
 * for the user: it gets a description of the menu and answers with a path of indexes, and the view
 * logs what Go returned and what message came later. The last test changes a menu through messages
 * to its view and waits until the host's reading agrees.
 */
#include "InterfaceTestSupport.h"

#include <Menu.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace interface_test;
using InterfaceHost::MenuChoice;
using InterfaceHost::MenuDescription;

// An item that notes its destruction in a set the test owns.
class NotedItem : public BMenuItem {
public:
	// The item writes to the set when it is destroyed, so the set must outlive it.
	NotedItem(const char* label, std::set<std::string>* gone)
	    : BMenuItem(label, new BMessage('item')), fGone(gone)
	{
	}
	// Label() still works here, because the BMenuItem part is destroyed only after this body has
	// run.
	~NotedItem() override { fGone->insert(Label()); }

private:
	std::set<std::string>* fGone;
};

// "Options" > {"Configure", "More" > {"Deep", "Twice"}, separator, "Quit"}, separator, "Twice", "News".
BPopUpMenu* BuildMenu(std::set<std::string>* gone)
{
	auto* menu = new BPopUpMenu("Menu", false, false);
	auto* options = new BMenu("Options");
	auto* more = new BMenu("More");
	more->AddItem(new NotedItem("Deep", gone));
	more->AddItem(new NotedItem("Twice", gone));
	options->AddItem(new NotedItem("Configure", gone));
	options->AddItem(more);
	options->AddSeparatorItem();
	options->AddItem(new NotedItem("Quit", gone));
	menu->AddItem(options);
	menu->AddSeparatorItem();
	menu->AddItem(new NotedItem("Twice", gone));
	// Index 2 puts News ahead of the top menu's Twice: Options is 0, the separator 1, News 2 and
	// Twice 3.
	menu->AddItem(new NotedItem("News", gone), 2);
	return menu;
}

TEST(MenuTest, FindItemSearchesSubmenusDepthFirst)
{
	// Declared before the menu and so destroyed after it, since the items still insert their
	// labels while the menu is being freed.
	std::set<std::string> gone;
	std::unique_ptr<BPopUpMenu> menu(BuildMenu(&gone));
	ASSERT_EQ(menu->CountItems(), 4);
	EXPECT_STREQ(menu->ItemAt(2)->Label(), "News") << "inserted at its index";

	// The menu and the index together tell apart items with the same label, which a check of the
	// label alone could not do for the two called Twice.
	struct Case {
		const char* label;
		const BMenu* in; // null: not found
		int32 index;
	};
	BMenu* options = menu->ItemAt(0)->Submenu();
	ASSERT_NE(options, nullptr);
	BMenu* more = options->ItemAt(1)->Submenu();
	ASSERT_NE(more, nullptr);
	const Case cases[] = {
	        {"Options", menu.get(), 0},
	        {"News", menu.get(), 2},
	        {"Configure", options, 0},
	        {"Quit", options, 3},
	        {"Deep", more, 0},
	        // Depth-first: the submenu's "Twice" comes before the top menu's.
	        {"Twice", more, 1},
	        {"Missing", nullptr, -1},
	        // Separators have no label.
	        {"", nullptr, -1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		BMenuItem* found = menu->FindItem(c.label);
		if (c.in == nullptr) {
			EXPECT_EQ(found, nullptr);
			continue;
		}
		ASSERT_NE(found, nullptr);
		EXPECT_EQ(found->Menu(), c.in);
		EXPECT_EQ(c.in->IndexOf(found), c.index);
	}
	EXPECT_EQ(more->Supermenu(), options);
	EXPECT_EQ(options->Superitem(), menu->ItemAt(0));
}

TEST(MenuTest, RemoveItemHandsTheItemOverAndTheMenuFreesTheRest)
{
	std::set<std::string> gone;
	BPopUpMenu* menu = BuildMenu(&gone);
	// A removed item belongs to the caller: it has no menu any more, and deleting the menu leaves
	// it alone. An index out of range, such as 7 with three items left, gives null and changes
	// nothing.
	BMenuItem* news = menu->RemoveItem(2);
	ASSERT_NE(news, nullptr);
	EXPECT_STREQ(news->Label(), "News");
	EXPECT_EQ(news->Menu(), nullptr);
	EXPECT_EQ(menu->CountItems(), 3);
	EXPECT_EQ(menu->RemoveItem(7), nullptr);
	BMenuItem* deep = menu->FindItem("Deep");
	// Removal goes through the item's own menu, which is the nested More and not the top one.
	ASSERT_TRUE(deep->Menu()->RemoveItem(deep));

	delete menu;
	// Both items called Twice were freed, but a set keeps one entry for them. News and Deep are
	// missing because they were taken out before, and are deleted by hand below.
	EXPECT_EQ(gone, (std::set<std::string>{"Configure", "Quit", "Twice"}));
	delete news;
	delete deep;
	EXPECT_EQ(gone.count("News"), 1u);
}

// A view that opens a pop-up menu on a mouse-down, as a replicant does, and notes what it gets.
class MenuView : public BView {
public:
	MenuView(Mailbox<std::string>* log)
	    : BView(BRect(0, 0, 15, 15), "menu view", B_FOLLOW_NONE, B_WILL_DRAW), fLog(log)
	{
	}
	void AttachedToWindow() override
	{
		// The menu lives only as long as the view is attached; detaching frees it together with
		// its submenu and items.
		fMenu.reset(new BPopUpMenu("Menu", false, false));
		auto* options = new BMenu("Options");
		auto* check = new BMenuItem("Check Now", new BMessage('mCKN'));
		check->SetTarget(this);
		options->AddItem(check);
		fMenu->AddItem(options);
		fMenu->AddSeparatorItem();
		auto* news = new BMenuItem("News", new BMessage('mURL'));
		news->SetTarget(this);
		fMenu->AddItem(news);
	}
	void DetachedFromWindow() override { fMenu.reset(); }
	void MouseDown(BPoint where) override
	{
		// The position and the rectangle are turned into screen coordinates, which is what the
		// tracker is later checked against. The final false makes the call wait for the choice, so
		// the chosen item can be logged on return.
		BMenuItem* chosen = fMenu->Go(ConvertToScreen(where), true, true, ConvertToScreen(Bounds()), false);
		// Delivery is queued: the chosen item's message cannot have arrived yet.
		fLog->Put(std::string("returned ") + (chosen != nullptr ? chosen->Label() : "nothing") +
		          (fArrived ? " after delivery" : ""));
	}
	void MessageReceived(BMessage* message) override
	{
		fArrived = true;
		int32 index = -1;
		void* source = nullptr;
		// The index is the item's place in its own menu, not in the whole tree: Check Now reports
		// 0 although it is reached by the path 0, 0.
		bool complete = message->HasInt64("when") && message->FindPointer("source", &source) == B_OK &&
		                source != nullptr && message->FindInt32("index", &index) == B_OK;
		fLog->Put("received " + std::string(message->what == 'mURL' ? "mURL" : "mCKN") + " at " +
		          std::to_string(index) + (complete ? "" : " without its fields"));
		fArrived = false;
	}

private:
	Mailbox<std::string>* fLog;
	std::unique_ptr<BPopUpMenu> fMenu;
	bool fArrived = false;
};

TEST(PopUpMenuTest, GoAsksTheTrackerAndDeliversAfterReturning)
{
	Mailbox<std::string> log;
	Mailbox<MenuDescription> shown;
	MenuChoice answer;
	// The tracker's answer is read while the window's thread handles the click and is set by the
	// test's thread, hence the lock.
	std::mutex answerLock;
	// Declared after everything its function captures by reference, so it goes first when the test
	// ends.
	InterfaceHost::MenuTrackerHook::Scoped tracker(InterfaceHost::MenuTrackers(),
	                                               [&](const MenuDescription& menu) {
		                                               shown.Put(menu);
		                                               std::lock_guard<std::mutex> guard(answerLock);
		                                               return answer;
	                                               });
	BWindow* window =
	        new BWindow(BRect(300, 400, 315, 415), "tray", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
	window->AddChild(new MenuView(&log));
	window->Show();
	InterfaceHost::window_id id = InterfaceHost::IdOf(window);

	// A choice is a path of indexes from the top menu down: {0, 0} is Options and then Check Now,
	// and an empty path is no choice. The wanted lines are in order, so a message delivered before
	// Go returned would fail the case. A path that leads to no item, or to a separator, gives null
	// and sends nothing.
	struct Case {
		const char* what;
		MenuChoice choice;
		std::vector<std::string> want;
	} cases[] = {
	        {"an item", {2}, {"returned News", "received mURL at 2"}},
	        {"a submenu's item", {0, 0}, {"returned Check Now", "received mCKN at 0"}},
	        {"the submenu itself, which has no message", {0}, {"returned Options"}},
	        {"nothing", {}, {"returned nothing"}},
	        {"a separator", {1}, {"returned nothing"}},
	        {"an index beyond the menu", {9}, {"returned nothing"}},
	        {"a path beyond an item without submenu", {2, 0}, {"returned nothing"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		{
			// The answer must be in place before the click is posted, since the tracker may ask
			// for it at once.
			std::lock_guard<std::mutex> guard(answerLock);
			answer = c.choice;
		}
		ASSERT_EQ(InterfaceHost::PostMouseDown(id, BPoint(3, 4), B_SECONDARY_MOUSE_BUTTON), B_OK);
		// Taking one description per click also keeps the mailbox empty for the next case.
		std::optional<MenuDescription> menu = shown.Take();
		ASSERT_TRUE(menu.has_value());
		EXPECT_EQ(menu->origin, 0);
		Sync(window);
		for (const std::string& want : c.want) {
			std::optional<std::string> got = log.Take();
			ASSERT_TRUE(got.has_value());
			EXPECT_EQ(*got, want);
		}
		// Catches an extra delivery, such as a message sent for the submenu item or for a refused
		// path.
		EXPECT_EQ(log.Size(), 0u);
	}

	// What the tracker was shown: the whole tree, where the menu opened and over what, and who
	// sent the click that opened it (the cases above sent no tag).
	ASSERT_EQ(InterfaceHost::PostMouseDown(id, BPoint(3, 4), B_SECONDARY_MOUSE_BUTTON, false, 7), B_OK);
	std::optional<MenuDescription> menu = shown.Take();
	ASSERT_TRUE(menu.has_value());
	Sync(window);
	EXPECT_EQ(menu->title, "Menu");
	ASSERT_EQ(menu->items.size(), 3u);
	EXPECT_EQ(menu->items[0].label, "Options");
	ASSERT_TRUE(menu->items[0].hasSubmenu);
	ASSERT_EQ(menu->items[0].submenu.size(), 1u);
	EXPECT_EQ(menu->items[0].submenu[0].label, "Check Now");
	EXPECT_TRUE(menu->items[1].separator);
	EXPECT_EQ(menu->items[2].label, "News");
	// The click at (3, 4) in a view at the window's corner, with the window at (300, 400), gives
	// (303, 404). The view's bounds of 0 to 15 become 300 to 315 and 400 to 415 in the same way.
	EXPECT_EQ(menu->where, BPoint(303, 404));
	EXPECT_TRUE(menu->hasClickToOpen);
	EXPECT_EQ(menu->clickToOpen, BRect(300, 400, 315, 415));
	EXPECT_EQ(menu->origin, 7);
	Close(window);
}

// No tracker is registered here, so nobody could ever answer; Go has to return null instead of
// waiting. Both the full and the short form of the call are tried.
TEST(PopUpMenuTest, GoWithoutATrackerReturnsNothingAtOnce)
{
	std::set<std::string> gone;
	std::unique_ptr<BPopUpMenu> menu(BuildMenu(&gone));
	EXPECT_EQ(menu->Go(BPoint(0, 0), true, true, BRect(0, 0, 15, 15)), nullptr);
	EXPECT_EQ(menu->Go(BPoint(0, 0)), nullptr);
}

// A view that keeps a pop-up menu of its own, as a tray item does, and changes it on messages.
class MenuOwner : public BView {
public:
	// The frame is off the window's corner so that the test can tell the view's place in the
	// window from its bounds, which would begin at 0, 0.
	MenuOwner() : BView(BRect(4, 3, 19, 18), "Owner", B_FOLLOW_NONE, 0) {}
	// After 'gone' the pointer is null and the delete does nothing.
	~MenuOwner() override { delete fMenu; }

	void AttachedToWindow() override
	{
		fMenu = new BPopUpMenu("Menu", false, false);
		auto* item = new BMenuItem("First", new BMessage('frst'));
		item->SetTarget(this);
		auto* options = new BMenu("Options");
		options->AddItem(item);
		fMenu->AddItem(options);
		fMenu->AddSeparatorItem();
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
		case 'news':
			// Options is 0 and the separator 1, so index 2 appends. This message and 'dim' use the
			// menu unchecked and must therefore come before 'gone'.
			fMenu->AddItem(new BMenuItem("News", new BMessage('news')), 2);
			break;
		case 'dim':
			// Disables First, the one item inside Options, so the change lies a level below what
			// Labels compares.
			fMenu->ItemAt(0)->Submenu()->ItemAt(0)->SetEnabled(false);
			break;
		case 'gone':
			delete fMenu;
			// Without this the destructor would delete the menu a second time.
			fMenu = nullptr;
			break;
		default:
			BView::MessageReceived(message);
		}
	}

private:
	BPopUpMenu* fMenu = nullptr;
};

// Lists one level only, with "-" for a separator; submenus have to be checked apart.
std::vector<std::string> Labels(const std::vector<InterfaceHost::MenuEntry>& entries)
{
	std::vector<std::string> labels;
	for (const InterfaceHost::MenuEntry& entry : entries)
		labels.push_back(entry.separator ? "-" : entry.label);
	return labels;
}

TEST(ViewMenuTest, TheHostReadsAViewsMenuAsItChangesWithoutOpeningIt)
{
	WindowEvents events;
	auto* window = new BWindow(BRect(0, 0, 99, 29), "Menus", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
	auto* owner = new MenuOwner();
	window->AddChild(owner);
	// A menu whose items target no view of the window is nobody's.
	BPopUpMenu stray("Stray");
	stray.AddItem(new BMenuItem("Loose", new BMessage('lose')));
	window->Show();
	InterfaceHost::window_id id = InterfaceHost::IdOf(window);
	// Aims at the view itself, so the messages reach MenuOwner's handler and run on the window's
	// thread, where the menu may be changed.
	BMessenger view(owner, window);

	auto menus = [id] {
		std::vector<InterfaceHost::ViewMenu> found;
		EXPECT_EQ(InterfaceHost::GetViewMenus(id, &found), B_OK);
		return found;
	};
	// Exactly one menu is wanted: the owner's has to appear, and the stray one must not be counted
	// with it.
	ASSERT_TRUE(events.WaitUntil([&] { return menus().size() == 1; }));
	InterfaceHost::ViewMenu first = menus()[0];
	EXPECT_EQ(first.viewName, "Owner");
	EXPECT_EQ(first.frame, BRect(4, 3, 19, 18));
	EXPECT_EQ(first.menu.title, "Menu");
	EXPECT_EQ(Labels(first.menu.items), (std::vector<std::string>{"Options", "-"}));
	ASSERT_EQ(first.menu.items[0].submenu.size(), 1u);

	struct Case {
		uint32 what;
		std::vector<std::string> labels;
		bool firstEnabled;
	};
	// The cases build on each other, so their order matters: News is still there when First is
	// dimmed, and the last case removes the whole menu. With no labels wanted, the enabled flag is
	// not looked at.
	const Case cases[] = {
	        {'news', {"Options", "-", "News"}, true},
	        {'dim', {"Options", "-", "News"}, false},
	        {'gone', {}, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_EQ(view.SendMessage(c.what), B_OK);
		// SendMessage only queues the change, so the host may still read the old menu at first;
		// the condition is tried again until it holds or the wait gives up.
		ASSERT_TRUE(events.WaitUntil([&] {
			std::vector<InterfaceHost::ViewMenu> now = menus();
			if (c.labels.empty())
				return now.empty();
			// The size and the labels are compared first, so the entry and its submenu are indexed
			// only once Options is known to be there.
			return now.size() == 1 && Labels(now[0].menu.items) == c.labels &&
			       now[0].menu.items[0].submenu[0].enabled == c.firstEnabled;
		}));
	}
	Close(window);
}

} // namespace
