#include "DesktopTray.h"

#include <InterfaceDefs.h>
#include <SoundHost.h>
#include <View.h>

#include <cstdio>
#include <future>
#include <set>
#include <utility>

#include "HostText.h"
#include "MenuBroker.h"
#include "NameWatch.h"
#include "Notifier.h"
#include "SoundChoices.h"
#include "SoundsWindow.h"
#include "StatusNotifierItem.h"
#include "Troubles.h"
#include "ViewWatcher.h"

namespace DeskbarHost {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kNoWatcher = "no StatusNotifierWatcher";

// A stable id for the panel's own settings: the item's file name, else the item's name.
std::string StableId(const TrayItem& item)
{
	size_t slash = item.path.rfind('/');
	std::string file = slash == std::string::npos ? item.path : item.path.substr(slash + 1);
	return file.empty() ? item.name : file;
}

} // namespace

struct DesktopTray::Entry {
	std::unique_ptr<StatusNotifierItem> item;
	// The icon as the view draws it when it does not blink, for a notification's image; empty
	// when the file has no mini icon.
	IconPicture atRest;
	bool registrationFailed = false;
	// Sounds since the item last asked for attention, for its tool tip.
	int32 news = 0;
	// When the panel last said it opens the menu.
	std::chrono::steady_clock::time_point opened;
	// The labels of the menu's top level as last published, and the one it gained last.
	std::vector<std::string> labels;
	std::string newest;
};

DesktopTray::DesktopTray(HostServices& services) : fServices(services) {}

DesktopTray::~DesktopTray()
{
	Stop();
}

status_t DesktopTray::Start()
{
	if (fLoop.Start() != B_OK) {
		Complain("the desktop tray cannot start its thread");
		return B_ERROR;
	}
	std::promise<std::string> opened;
	std::future<std::string> result = opened.get_future();
	fLoop.Post([this, &opened] {
		std::string error;
		opened.set_value(OpenBus(&error) ? "" : error);
	});
	std::string error = result.get();
	if (!error.empty()) {
		Complain("the desktop tray cannot use the session bus: " + error);
		fLoop.Stop([this] { CloseBus(); });
		return B_ERROR;
	}
	return B_OK;
}

void DesktopTray::Stop()
{
	if (fStopped.exchange(true))
		return;
	// The items' names go with their connections, and the watcher forgets them.
	fLoop.Stop([this] { CloseBus(); });
	fSound.Stop();
}

void DesktopTray::ItemAdded(const TrayItem& item)
{
	if (fStopped)
		return;
	IconPicture atRest = MiniIconPicture(item.path);
	fLoop.Post([this, item, atRest] { AddOnBus(item, atRest); });
	// The view drew and made its menu before it was added: the panel has them from the start.
	ViewWatcher::View view;
	if (fServices.views.Find(item.id, &view)) {
		PictureChanged(item, view.picture);
		MenuChanged(item, view.menu, view.menuRevision);
	}
}

void DesktopTray::ItemRemoved(const TrayItem& item)
{
	fLoop.Post([this, id = item.id] { fEntries.erase(id); });
}

void DesktopTray::PictureChanged(const TrayItem& item, const InterfaceHost::Pixels& pixels)
{
	if (fStopped || pixels.bits.empty())
		return;
	IconPicture picture = CropPicture(pixels, BRect(0, 0, float(pixels.width - 1), float(pixels.height - 1)));
	fLoop.Post([this, id = item.id, picture = std::move(picture)] {
		auto found = fEntries.find(id);
		if (found != fEntries.end())
			found->second->item->SetPicture(picture);
	});
}

void DesktopTray::AttentionChanged(const TrayItem& item, bool attention)
{
	if (fStopped)
		return;
	fLoop.Post([this, id = item.id, attention] {
		auto found = fEntries.find(id);
		if (found != fEntries.end())
			SetAttention(*found->second, attention);
		// The blink's end is the news seen, however it came: a click, the menu opened, the
		// notification's default action.
		if (!attention && fNotifier != nullptr)
			fNotifier->Seen(id);
	});
}

void DesktopTray::MenuChanged(const TrayItem& item, const InterfaceHost::MenuDescription& menu, uint32)
{
	if (fStopped)
		return;
	fLoop.Post([this, id = item.id, menu] {
		auto found = fEntries.find(id);
		if (found == fEntries.end())
			return;
		Entry& entry = *found->second;
		entry.item->Menu().Publish(menu);
		// What the news brought is the entry that the menu gained.
		std::set<std::string> before(entry.labels.begin(), entry.labels.end());
		entry.labels.clear();
		std::string gained;
		for (const InterfaceHost::MenuEntry& item : menu.items) {
			if (item.separator)
				continue;
			entry.labels.push_back(item.label);
			if (gained.empty() && before.count(item.label) == 0)
				gained = item.label;
		}
		if (gained.empty() || before.empty())
			return;
		entry.newest = gained;
		if (fNotifier != nullptr)
			fNotifier->Newest(id, gained);
	});
}

void DesktopTray::SoundPlayed(const std::string& event, int32 id)
{
	if (fStopped)
		return;
	std::string soundId = SoundChoices::Load().SoundFor(event);
	fLoop.Post([this, event, id, soundId] { SoundOnBus(event, id, soundId); });
}

void DesktopTray::SoundsPreferencesOpened()
{
	if (fStopped)
		return;
	std::lock_guard<std::mutex> guard(fLock);
	// One Sounds window at a time: asking again leaves the open one as it is.
	if (fSoundsWindow.IsValid())
		return;
	SoundsWindow* window = new SoundsWindow(SoundHost::Events());
	fSoundsWindow = BMessenger(nullptr, window);
	window->Show();
}

void DesktopTray::Click(int32 id, uint32 buttons)
{
	fServices.views.Click(id, buttons, kSessionBusOrigin);
}

void DesktopTray::Complain(const std::string& text)
{
	SayTrouble(text);
}

bool DesktopTray::OpenBus(std::string* error)
{
	fBus = OpenSessionBus("deskbar", error);
	if (fBus == nullptr)
		return false;
	fLoop.Attach(fBus.get(), [this](int lost) {
		Complain("the session bus has gone (" + BusErrorText(nullptr, lost) +
		         "); the tray's items are no longer in the panel");
		fWatcherPresent = false;
		UpdatePresence();
	});
	fNotifier = std::make_unique<Notifier>(
	        fBus.get(),
	        [this](const std::set<int32>& items) {
		        // The default action of the notification is a click on the view, as Activate is.
		        for (int32 id : items)
			        Click(id, B_PRIMARY_MOUSE_BUTTON);
	        },
	        [this](const std::string& text) { Complain(text); });
	if (!fNotifier->Start(error))
		return false;
	fWatcher = std::make_unique<NameWatch>(fBus.get(), kWatcherName,
	                                       [this](const std::string& owner) { WatcherChanged(owner); });
	return fWatcher->Start(error);
}

void DesktopTray::CloseBus()
{
	fEntries.clear();
	fWatcher.reset();
	fNotifier.reset();
	if (fBus != nullptr)
		fLoop.Detach(fBus.get());
	fBus.reset();
}

void DesktopTray::AddOnBus(const TrayItem& tray, const IconPicture& atRest)
{
	int32 id = tray.id;
	auto entry = std::make_unique<Entry>();
	entry->atRest = atRest;
	StatusNotifierItem::Hooks hooks;
	hooks.activate = [this, id] { Click(id, B_PRIMARY_MOUSE_BUTTON); };
	hooks.secondaryActivate = [this, id] { Click(id, B_TERTIARY_MOUSE_BUTTON); };
	// A panel that asks the item to show its menu itself: the news is seen, as with a click.
	hooks.contextMenu = [this, id] { Click(id, B_PRIMARY_MOUSE_BUTTON); };
	hooks.pace = [this](const char* peer) { return Paced(peer); };
	hooks.registered = [this, id](bool registered, const std::string& why) {
		auto found = fEntries.find(id);
		if (found == fEntries.end())
			return;
		found->second->registrationFailed = !registered;
		if (!registered && fWatcherPresent)
			Complain("the StatusNotifierWatcher did not take the item " +
			         Quote(found->second->item->BusName()) + ": " + why);
		UpdatePresence();
	};
	DbusMenu::Hooks menuHooks;
	menuHooks.opened = [this, id] { MenuOpenedInPanel(id); };
	menuHooks.pace = [this](const char* peer) { return Paced(peer); };
	menuHooks.choose = [this, id](const std::string& label) {
		MenuPick pick;
		pick.kind = MenuPick::Kind::Label;
		pick.label = label;
		fServices.menus.Replay(id, pick);
	};
	entry->item = std::make_unique<StatusNotifierItem>(
	        fLoop, StatusNotifierItem::Identity{id, StableId(tray), tray.program}, std::move(hooks),
	        std::move(menuHooks));
	std::string error;
	if (!entry->item->Open(&error)) {
		Complain("cannot show " + Quote(tray.name) + " in the panel: " + error);
		return;
	}
	Entry& added = *(fEntries[id] = std::move(entry));
	if (fWatcherPresent)
		added.item->Register();
}

bool DesktopTray::Paced(const char* peer)
{
	if (fPacer.Allow(peer != nullptr ? peer : ""))
		return true;
	StartTrouble("clicks paced",
	             std::string("refused clicks that ") + (peer != nullptr ? peer : "a peer") +
	                     " sent faster than a person clicks; such clicks are refused from now on");
	return false;
}

void DesktopTray::MenuOpenedInPanel(int32 id)
{
	auto found = fEntries.find(id);
	if (found == fEntries.end())
		return;
	auto now = std::chrono::steady_clock::now();
	bool again = now - found->second->opened < kOpeningMerge;
	found->second->opened = now;
	if (again)
		return;
	// A person opened the menu in the panel: its news is seen, as a click on the view shows.
	InterfaceHost::MenuDescription menu;
	uint32 revision = 0;
	if (fServices.menus.Snapshot(id, &menu, &revision))
		fServices.events.MenuOpened(menu);
	Click(id, B_PRIMARY_MOUSE_BUTTON);
}

void DesktopTray::SetAttention(Entry& entry, bool attention)
{
	if (!attention) {
		entry.news = 0;
		entry.item->SetToolTipText("");
	} else if (entry.news > 0) {
		entry.item->SetToolTipText(std::to_string(entry.news) + " new");
	}
	entry.item->SetAttention(attention);
}

void DesktopTray::SoundOnBus(const std::string& event, int32 id, const std::string& soundId)
{
	bool serverPlays = fNotifier != nullptr && fNotifier->ServerPlaysSound();
	if (!soundId.empty() && !serverPlays)
		fSound.Play(soundId, event);
	Notifier::Sound sound;
	sound.event = event;
	sound.item = id;
	sound.soundId = soundId;
	auto found = fEntries.find(id);
	if (found != fEntries.end()) {
		Entry& entry = *found->second;
		sound.image = entry.atRest.Empty() ? entry.item->Picture() : entry.atRest;
		entry.news++;
		if (entry.item->Attention())
			entry.item->SetToolTipText(std::to_string(entry.news) + " new");
	}
	// The news joins the view's menu just after its sound: the notification waits a moment for
	// its name rather than coming out without it and changing at once.
	fLoop.After(kNewestWait, [this, sound]() mutable {
		auto entry = fEntries.find(sound.item);
		if (entry != fEntries.end())
			sound.newest = entry->second->newest;
		if (fNotifier != nullptr)
			fNotifier->Sounded(sound);
	});
}

void DesktopTray::WatcherChanged(const std::string& owner)
{
	fWatcherPresent = !owner.empty();
	// Said once for the whole run: a watcher that comes and goes with its panel must not fill the
	// log.
	if (!fWatcherPresent)
		StartTrouble(kNoWatcher, "no StatusNotifierWatcher on the session bus: the tray's items wait for a "
		                         "panel to show them");
	for (auto& [id, entry] : fEntries) {
		entry->registrationFailed = false;
		if (fWatcherPresent)
			entry->item->Register();
		else
			entry->item->WatcherGone();
	}
	UpdatePresence();
}

void DesktopTray::UpdatePresence()
{
	bool inPanel = fWatcherPresent;
	for (const auto& [id, entry] : fEntries)
		inPanel = inPanel && !entry->registrationFailed;
	fServices.presence.Set(inPanel);
}

} // namespace DeskbarHost
