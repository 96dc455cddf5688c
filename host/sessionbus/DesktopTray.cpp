#include "DesktopTray.h"

#include <InterfaceDefs.h>
#include <SoundHost.h>
#include <View.h>

#include <cstdio>
#include <future>
#include <utility>

#include "HostText.h"
#include "MenuChooser.h"
#include "NameWatch.h"
#include "Notifier.h"
#include "SoundChoices.h"
#include "SoundsWindow.h"
#include "StatusNotifierItem.h"

namespace DeskbarHost {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

BPoint Center(BRect frame)
{
	return BPoint(float(int32((frame.left + frame.right) / 2)), float(int32((frame.top + frame.bottom) / 2)));
}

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
	// The icon as the view draws it when it does not blink, and inverted over itself as the blink
	// shows it; empty when the file has no mini icon, and the item then never asks for attention.
	IconPicture atRest;
	IconPicture inverted;
	bool registrationFailed = false;
	// A click of ours ended the news: the icon at rest is the end of the blink, not a pause in it.
	bool acknowledged = false;
	BusLoop::TimerId settle = 0;
	// Sounds since the item last asked for attention, for its tool tip.
	int32 news = 0;
};

DesktopTray::DesktopTray(HostServices& services) : fServices(services) {}

DesktopTray::~DesktopTray()
{
	Stop();
}

status_t DesktopTray::Start()
{
	if (fLoop.Start() != B_OK) {
		std::perror("deskbar: desktop tray");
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
	InterfaceHost::window_id tray = fServices.tray.WindowId();
	fListener = InterfaceHost::WindowListeners().Install(
	        [this, tray](InterfaceHost::window_id id, InterfaceHost::WindowEvent event) {
		        if (id == tray && event == InterfaceHost::WindowEvent::PixelsChanged)
			        CapturePictures();
	        });
	return B_OK;
}

void DesktopTray::Stop()
{
	if (fStopped.exchange(true))
		return;
	InterfaceHost::WindowListeners().Remove(std::exchange(fListener, 0));
	// The items' names go with their connections, and the watcher forgets them.
	fLoop.Stop([this] { CloseBus(); });
	fSound.Stop();
}

void DesktopTray::ItemAdded(const TrayItem& item)
{
	if (fStopped)
		return;
	{
		std::lock_guard<std::mutex> guard(fLock);
		fShown[item.id] = item;
	}
	IconPicture atRest = MiniIconPicture(item.path);
	fLoop.Post([this, item, atRest] { AddOnBus(item, atRest); });
	// The panel has a menu to show from the start.
	AskForMenu(item.id, MenuPick());
}

void DesktopTray::ItemRemoved(int32 id, const std::string&)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fShown.erase(id);
		fPosted.erase(id);
		fRequests.erase(id);
	}
	fLoop.Post([this, id] { fEntries.erase(id); });
}

void DesktopTray::SoundPlayed(const std::string& event)
{
	if (fStopped)
		return;
	int32 id = Tray::ItemBeingServed();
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

void DesktopTray::MenuOpened(const InterfaceHost::MenuDescription& menu)
{
	// Whoever opened the view's menu, it is the newest snapshot of it.
	int32 id = ItemAt(menu.where);
	if (id >= 0 && !fStopped)
		fLoop.Post([this, id, menu] {
			auto found = fEntries.find(id);
			if (found != fEntries.end())
				found->second->item->Menu().Publish(menu);
		});
}

InterfaceHost::MenuChoice DesktopTray::AnswerMenu(const InterfaceHost::MenuDescription& menu)
{
	int32 id = ItemAt(menu.where);
	MenuPick pick;
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto requests = fRequests.find(id);
		if (requests != fRequests.end() && !requests->second.empty()) {
			pick = requests->second.front().pick;
			requests->second.pop_front();
		}
	}
	InterfaceHost::MenuChoice choice;
	std::string error;
	// A label that has left the menu since the panel showed it chooses nothing.
	if (!ResolveChoice(pick, menu, &choice, &error))
		choice.clear();
	return choice;
}

void DesktopTray::Click(int32 id, uint32 buttons)
{
	TrayItem item;
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto found = fShown.find(id);
		if (found == fShown.end())
			return;
		item = found->second;
	}
	InterfaceHost::window_id tray = fServices.tray.WindowId();
	BPoint where = Center(item.frame);
	InterfaceHost::PostMouseDown(tray, where, buttons, false, kDesktopTrayOrigin);
	InterfaceHost::PostMouseUp(tray, where);
}

void DesktopTray::AskForMenu(int32 id, const MenuPick& pick)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fShown.count(id) == 0)
			return;
		std::deque<MenuRequest>& requests = fRequests[id];
		auto now = std::chrono::steady_clock::now();
		// A click whose menu never opened (the view took it otherwise) leaves its request behind.
		while (!requests.empty() && now - requests.front().asked > kRequestLife)
			requests.pop_front();
		// Any menu that opens is a snapshot: one asked for already will do.
		if (pick.kind == MenuPick::Kind::None && !requests.empty())
			return;
		requests.push_back(MenuRequest{pick, now});
	}
	Click(id, B_SECONDARY_MOUSE_BUTTON);
}

int32 DesktopTray::ItemAt(BPoint where)
{
	InterfaceHost::WindowInfo tray;
	if (InterfaceHost::GetWindow(fServices.tray.WindowId(), &tray) != B_OK)
		return -1;
	BPoint inTray = where - tray.frame.LeftTop();
	std::lock_guard<std::mutex> guard(fLock);
	for (const auto& [id, item] : fShown) {
		if (item.frame.Contains(inTray))
			return id;
	}
	return -1;
}

void DesktopTray::Complain(const std::string& text)
{
	std::fprintf(stderr, "deskbar: %s\n", text.c_str());
}

void DesktopTray::CapturePictures()
{
	InterfaceHost::Pixels pixels;
	if (InterfaceHost::GetPixels(fServices.tray.WindowId(), &pixels) != B_OK)
		return;
	std::vector<std::pair<int32, IconPicture>> changed;
	{
		std::lock_guard<std::mutex> guard(fLock);
		for (const auto& [id, item] : fShown) {
			IconPicture picture = CropPicture(pixels, item.frame);
			IconPicture& posted = fPosted[id];
			if (picture == posted)
				continue;
			posted = picture;
			changed.emplace_back(id, std::move(picture));
		}
	}
	for (auto& [id, picture] : changed)
		fLoop.Post([this, id = id, picture = std::move(picture)] { PictureOnBus(id, picture); });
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
		        for (int32 id : items) {
			        Acknowledge(id);
			        Click(id, B_PRIMARY_MOUSE_BUTTON);
		        }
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
	entry->inverted = Inverted(atRest);
	StatusNotifierItem::Hooks hooks;
	hooks.activate = [this, id] {
		Acknowledge(id);
		Click(id, B_PRIMARY_MOUSE_BUTTON);
	};
	hooks.secondaryActivate = [this, id] {
		Acknowledge(id);
		Click(id, B_TERTIARY_MOUSE_BUTTON);
	};
	// Every way to the view's menu is a mouse-down on the view, which ends its news as a click does.
	hooks.contextMenu = [this, id] {
		Acknowledge(id);
		AskForMenu(id, MenuPick());
	};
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
	menuHooks.refresh = [this, id] {
		Acknowledge(id);
		AskForMenu(id, MenuPick());
	};
	menuHooks.choose = [this, id](const std::string& label) {
		Acknowledge(id);
		MenuPick pick;
		pick.kind = MenuPick::Kind::Label;
		pick.label = label;
		AskForMenu(id, pick);
	};
	entry->item = std::make_unique<StatusNotifierItem>(
	        fLoop, StatusNotifierItem::Identity{id, StableId(tray), tray.name}, std::move(hooks),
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

void DesktopTray::PictureOnBus(int32 id, const IconPicture& picture)
{
	auto found = fEntries.find(id);
	if (found == fEntries.end())
		return;
	Entry& entry = *found->second;
	entry.item->SetPicture(picture);
	if (entry.atRest.Empty())
		return;
	if (picture == entry.inverted) {
		// Inverted by a pulse: the view has news.
		entry.acknowledged = false;
		SetAttention(entry, true);
		return;
	}
	// Anything else (the tray before the view first drew) says nothing about news.
	if (picture != entry.atRest || !entry.item->Attention())
		return;
	if (entry.acknowledged) {
		SetAttention(entry, false);
		return;
	}
	// At rest between two inversions, or for good: only the next pulse tells.
	if (entry.settle != 0)
		fLoop.Cancel(entry.settle);
	entry.settle = fLoop.After(kBlinkSettle, [this, id] {
		auto still = fEntries.find(id);
		if (still == fEntries.end())
			return;
		still->second->settle = 0;
		SetAttention(*still->second, false);
		fNotifier->Seen(id);
	});
}

void DesktopTray::SetAttention(Entry& entry, bool attention)
{
	// Any news of the blink ends the wait for the next pulse: left running past an inversion, it
	// would span two pulses, and one pulse a little late would end the attention mid-blink.
	if (entry.settle != 0)
		fLoop.Cancel(entry.settle);
	entry.settle = 0;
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
	if (fNotifier != nullptr)
		fNotifier->Sounded(sound);
}

void DesktopTray::Acknowledge(int32 id)
{
	auto found = fEntries.find(id);
	if (found == fEntries.end())
		return;
	// The click is still on its way to the view: until it shows the icon at rest, a pulse may
	// invert it once more, so the attention ends only with what the view draws next.
	found->second->acknowledged = true;
	found->second->news = 0;
	fNotifier->Seen(id);
}

void DesktopTray::WatcherChanged(const std::string& owner)
{
	fWatcherPresent = !owner.empty();
	if (!fWatcherPresent && !fSaidNoWatcher) {
		fSaidNoWatcher = true;
		Complain("no StatusNotifierWatcher on the session bus: the tray's items wait for a panel to show "
		         "them");
	}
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
