/*
 * Runs a tray view that turns feed checks into a menu of news items. Pulse counts towards the poll
 * interval and starts the checks. FEED_ITEM_NOTIFICATION messages come in through MessageReceived;
 * a name not seen before enters the menu, beeps and sets hasNews, which makes Pulse blink the icon
 * until a click clears it. A chosen menu item sends its message back to the same MessageReceived.
 * The menu is made by the archive constructor, filled on attachment and deleted on detachment.
 */
#include "DeskbarView.h"

#include <AppDefs.h>
#include <Beep.h>
#include <Bitmap.h>
#include <Deskbar.h>
#include <Entry.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <Node.h>
#include <NodeInfo.h>
#include <PopUpMenu.h>
#include <Roster.h>
#include <String.h>

#include "FeedCheck.h"
#include "MessageCodes.h"
#include "QRWWindow.h"
#include "Settings.h"
#include "SiteConstants.h"

const char* GLOBAL_APP_SIG = "application/x-vnd.Tarnwick.Newsperch";
const char* VIEW_NAME = "Newsperch View";
const char* SOUND_EVENT_NAME = "Newsperch";

namespace {

const char* kWebBrowserSignature = "application/x-vnd.Be-NPOS";

// Two fixed items ("Options" and a separator) and the 20 most recent news items.
constexpr int32 kMaxMenuItems = 22;
// New items go in at this index, just below the fixed two, so the news runs from newest to oldest
// and the last item is the one to drop.
constexpr int32 kFirstNewsIndex = 2;
constexpr float kMenuFontSize = 10;
// More names than one 4096-byte reply can hold records, so a whole feed is always remembered.
constexpr size_t kDroppedNamesKept = 512;

const BRect kViewFrame(0, 0, 15, 15);

} // namespace

DeskbarView::DeskbarView()
    : BView(kViewFrame, VIEW_NAME, B_FOLLOW_ALL, B_WILL_DRAW | B_PULSE_NEEDED), icon(nullptr), menu(nullptr),
      pulseCount(0), pollInterval(600), hasNews(false)
{
}

DeskbarView::DeskbarView(BMessage* archive)
    : BView(archive), icon(nullptr), menu(new BPopUpMenu("Menu", false, false, B_ITEMS_IN_COLUMN)),
      pulseCount(0), pollInterval(600), hasNews(false)
{
}

// Detaching releases both; a view rebuilt but never attached (the host refuses a second item of
// the same name) still holds its menu.
DeskbarView::~DeskbarView()
{
	delete icon;
	delete menu;
}

BArchivable* DeskbarView::Instantiate(BMessage* archive)
{
	return new DeskbarView(archive);
}

status_t DeskbarView::Archive(BMessage* data, bool deep) const
{
	BView::Archive(data, deep);
	// The signature tells the process that rebuilds the view which program to load its code from.
	data->AddString("add_on", GLOBAL_APP_SIG);
	data->AddString("class", VIEW_NAME);
	return B_OK;
}

// The menu is filled here and not in the constructor because its items target this view, and a
// handler can be targeted only once it belongs to a window's looper.
void DeskbarView::AttachedToWindow()
{
	ReloadPollInterval();
	if (Parent() != nullptr)
		SetViewColor(Parent()->ViewColor());
	SetDrawingMode(B_OP_ALPHA);
	icon = get_resource_bitmap();
	BuildMenu();
}

// The pointers are cleared so that the destructor does not delete the same objects again.
void DeskbarView::DetachedFromWindow()
{
	delete icon;
	icon = nullptr;
	delete menu;
	menu = nullptr;
}

void DeskbarView::Draw(BRect)
{
	// Pulse leaves the view in B_OP_INVERT, so the mode has to be set again before the icon is
	// drawn.
	SetDrawingMode(B_OP_ALPHA);
	if (icon != nullptr)
		DrawBitmap(icon);
}

void DeskbarView::Pulse()
{
	// Inverting the icon over itself on every pulse makes it blink; Draw restores it.
	if (hasNews && icon != nullptr) {
		SetDrawingMode(B_OP_INVERT);
		DrawBitmap(icon);
	}
	// The remainder is taken before the count goes up, so the very first pulse checks at once.
	// With an interval of 600, the next checks come when the count stands at 600 and 1200.
	uint32 remainder = pulseCount % pollInterval;
	pulseCount++;
	if (remainder == 0)
		CheckForUpdates();
}

void DeskbarView::MouseDown(BPoint where)
{
	BPoint location;
	uint32 buttons = 0;
	GetMouse(&location, &buttons, true);

	// The comparison is with the whole button mask, so a second button held down at the same time
	// opens no menu.
	if (buttons == B_SECONDARY_MOUSE_BUTTON && menu != nullptr) {
		BPoint screenPoint = ConvertToScreen(where);
		BRect clickToOpen = ConvertToScreen(Bounds());
		// The last argument makes the call synchronous: it returns once the menu has closed, and
		// the news flag is cleared after that. The first true has the chosen item's message
		// delivered to its target.
		menu->Go(screenPoint, true, true, clickToOpen, false);
	}
	if (buttons == B_TERTIARY_MOUSE_BUTTON)
		CheckForUpdates();

	// A click with any button acknowledges the news. The redraw is needed because the last pulse
	// may have left the icon inverted.
	if (hasNews) {
		hasNews = false;
		Invalidate();
	}
}

void DeskbarView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	// Quit takes the replicant out of the tray; the process it runs in belongs to the Deskbar and
	// must go on.
	case B_QUIT_REQUESTED: {
		BDeskbar deskbar;
		deskbar.RemoveItem(VIEW_NAME);
		break;
	}
	case FEED_ITEM_NOTIFICATION:
		HandleItemNotification(message);
		break;
	case OPEN_PREFERENCES:
		// The window shows itself, owns the messenger and deletes itself when it closes.
		new QRWWindow(new BMessenger(this));
		break;
	case CHECK_NOW:
		CheckForUpdates();
		break;
	case RELOAD_POLL_INTERVAL:
		ReloadPollInterval();
		break;
	case OPEN_URL:
		OpenURL(message);
		break;
	default:
		break;
	}
}

void DeskbarView::AddToDeskbar()
{
	entry_ref ref;
	be_roster->FindApp(GLOBAL_APP_SIG, &ref);
	BDeskbar deskbar;
	deskbar.AddItem(&ref);
}

void DeskbarView::RemoveFromDeskbar()
{
	BDeskbar deskbar;
	deskbar.RemoveItem(VIEW_NAME);
}

void DeskbarView::CheckForUpdates()
{
	StartFeedCheck(this);
}

// Ownership passes down the tree: the items own their messages and the menus own their items, so
// deleting the top menu on detachment frees everything made here.
void DeskbarView::BuildMenu()
{
	// Only a view rebuilt from its archive has a menu; a default-constructed one has none to fill.
	if (menu == nullptr)
		return;
	BMessage* urlMessage = new BMessage(OPEN_URL);
	urlMessage->AddString("be:url", HOME_PAGE_URL);
	BMessage* checkMessage = new BMessage(CHECK_NOW);
	BMessage* configureMessage = new BMessage(OPEN_PREFERENCES);

	BMenu* options = new BMenu("Options", B_ITEMS_IN_COLUMN);
	options->SetFontSize(kMenuFontSize);

	BString goToLabel("GoTo ");
	goToLabel << SITE_DOMAIN;
	BMenuItem* configureItem = new BMenuItem("Configure", configureMessage, 0, 0);
	BMenuItem* checkItem = new BMenuItem("Check Now", checkMessage, 0, 0);
	BMenuItem* goToItem = new BMenuItem(goToLabel.String(), urlMessage, 0, 0);
	BMenuItem* quitItem = new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 0, 0);

	configureItem->SetTarget(this);
	checkItem->SetTarget(this);
	goToItem->SetTarget(this);
	quitItem->SetTarget(this);

	menu->SetFontSize(kMenuFontSize);

	options->AddItem(configureItem);
	options->AddItem(checkItem);
	options->AddItem(goToItem);
	options->AddSeparatorItem();
	options->AddItem(quitItem);

	// The submenu and the separator must stay the first two entries, since kFirstNewsIndex and
	// kMaxMenuItems count on them.
	menu->AddItem(options);
	menu->AddSeparatorItem();
}

void DeskbarView::HandleItemNotification(BMessage* message)
{
	if (menu == nullptr)
		return;
	const char* name = nullptr;
	if (message->FindString("name", &name) != B_OK || name == nullptr)
		name = "";
	// Known names leave before the beep and the flag, so a check that reports the same items again
	// stays silent.
	if (IsKnownItem(name))
		return;

	system_beep(SOUND_EVENT_NAME);
	hasNews = true;

	// The menu item takes ownership of its message, while the received one belongs to the looper,
	// hence the copy. It keeps all the fields, so choosing the item brings them to OpenURL.
	BMessage* itemMessage = new BMessage(*message);
	itemMessage->what = OPEN_URL;
	BMenuItem* item = new BMenuItem(name, itemMessage, 0, 0);
	item->SetTarget(this);
	menu->AddItem(item, kFirstNewsIndex);

	// The twenty-first news item makes 23 entries, so the one at index 22, the oldest, goes.
	// RemoveItem hands it back to the caller, which reads its label before deleting it.
	while (menu->CountItems() > kMaxMenuItems) {
		BMenuItem* oldest = menu->RemoveItem(menu->CountItems() - 1);
		if (oldest == nullptr)
			break;
		RememberDroppedItem(oldest->Label());
		delete oldest;
	}
}

bool DeskbarView::IsKnownItem(const char* name) const
{
	return menu->FindItem(name) != nullptr || droppedLookup.count(name) != 0;
}

// The set answers lookups and the deque keeps the order of dropping; both hold the same names. A
// repeated name is not queued twice, or erasing its first entry would make the set forget it too
// early. The 513th name pushes out the oldest.
void DeskbarView::RememberDroppedItem(const char* name)
{
	std::string dropped = name != nullptr ? name : "";
	if (!droppedLookup.insert(dropped).second)
		return;
	droppedNames.push_back(dropped);
	while (droppedNames.size() > kDroppedNamesKept) {
		droppedLookup.erase(droppedNames.front());
		droppedNames.pop_front();
	}
}

void DeskbarView::OpenURL(BMessage* message)
{
	// The copy carries the item's fields to the browser under the code it expects, and stays ours
	// to delete after the launch.
	BMessage* copy = new BMessage(*message);
	copy->what = BROWSER_OPEN_URL;
	be_roster->Launch(kWebBrowserSignature, copy);
	delete copy;
}

// The pulse count is not reset: if the interval changes from 600 to 300 when the count is 700, the
// next check comes at 900.
void DeskbarView::ReloadPollInterval()
{
	LoadSettings(nullptr, nullptr, nullptr, &pollInterval);
	// A hand-edited file can hold 0; the interval is a divisor, so check on every pulse instead.
	if (pollInterval == 0)
		pollInterval = 1;
}

// C linkage keeps the symbol's name unmangled, because the Deskbar looks this function up by name
// after loading the program.
extern "C" BView* instantiate_deskbar_item()
{
	return new DeskbarView();
}

BBitmap* get_resource_bitmap()
{
	BBitmap* bitmap = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8, false, false);
	entry_ref ref;
	// The file is found by signature because this code runs inside the Deskbar, whose own program
	// file is a different one.
	if (be_roster->FindApp(GLOBAL_APP_SIG, &ref) != B_OK) {
		delete bitmap;
		return nullptr;
	}
	BNode* node = new BNode(&ref);
	BNodeInfo* info = new BNodeInfo(node);
	info->GetIcon(bitmap, B_MINI_ICON);
	delete info;
	delete node;
	return bitmap;
}
