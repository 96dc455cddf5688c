/*
 * Runs the tray window and the list of items shown in it. AddItem loads a view on the caller's
 * thread, parks it in fItems and posts kAttachItem; the window's thread then takes the view with
 * TakePending and attaches it. RemoveItem posts kRemoveItem and drops the entry. fLock guards
 * fItems, while the window's fViews belongs to the window's thread alone. Start must come before
 * requests that add or remove items, because they are posted to the window it makes.
 */
#include "Tray.h"

#include <Beep.h>
#include <Message.h>
#include <SoundHost.h>
#include <View.h>
#include <Window.h>

#include <set>

#include "AddOnLoader.h"
#include "DeskbarProtocol.h"

using namespace BPrivate;

namespace DeskbarHost {

namespace {

enum : uint32 {
	kAttachItem = 'TRat',
	kRemoveItem = 'TRrm',
};

constexpr float kTrayWidth = 200;
const BRect kTrayFrame(600, 0, 600 + kTrayWidth - 1, 21);
const rgb_color kTrayColor = {219, 219, 219, 255};
constexpr float kItemSize = 16;
constexpr float kItemStep = 20;
constexpr float kItemLeft = 4;
constexpr float kItemTop = 3;
// (200 - 4) / 20 is 9.8, cut to 9 slots, numbered 0 to 8; the last one covers 164 to 179 across.
constexpr int32 kSlots = int32((kTrayWidth - kItemLeft) / kItemStep);
constexpr bigtime_t kPulseRate = 1000000;
// A window whose thread waits in an open menu takes no messages; a request waits this long for
// room in its queue before it gives up.
constexpr bigtime_t kPostTimeout = 2000000;

// Each thread has its own copy, so code running on another thread sees -1 and not the item that
// the window is serving.
thread_local int32 sItemBeingServed = -1;

// Slot 2 starts at 4 + 20 * 2 = 44 and ends at 59: 16 pixels with both edges counted.
BRect SlotFrame(int32 slot)
{
	float left = kItemLeft + kItemStep * float(slot);
	return BRect(left, kItemTop, left + kItemSize - 1, kItemTop + kItemSize - 1);
}

// Why the sound events of an add request may not be registered; empty when they may.
std::string CheckBeepEvents(const BMessage& request)
{
	type_code type = 0;
	int32 count = 0;
	// A request without the field brings no events and passes.
	if (request.GetInfo(kDeskbarBeepEventField, &type, &count) != B_OK)
		return "";
	if (type != B_STRING_TYPE)
		return "sound events that are no texts";
	if (count > kDeskbarMaxBeepEvents)
		return std::to_string(count) + " sound events, more than the " +
		       std::to_string(kDeskbarMaxBeepEvents) + " one item may bring";
	const char* event = nullptr;
	for (int32 i = 0; request.FindString(kDeskbarBeepEventField, i, &event) == B_OK; i++) {
		if (!SoundHost::IsValidEventName(event))
			return "a sound event name that is empty, too long or more than one line";
	}
	return "";
}

} // namespace

class TrayWindow : public BWindow {
public:
	explicit TrayWindow(Tray* tray)
	    : BWindow(kTrayFrame, "Deskbar", B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL,
	              B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_RESIZABLE | B_NOT_MINIMIZABLE,
	              B_ALL_WORKSPACES),
	      fTray(tray), fContainer(new BView(Bounds(), "Tray", B_FOLLOW_ALL, B_WILL_DRAW))
	{
		rgb_color background = kTrayColor;
		if (tray->fTransparent)
			background.alpha = 0;
		fContainer->SetViewColor(background);
		AddChild(fContainer);
		SetPulseRate(kPulseRate);
	}

	// The tray goes only with the host.
	bool QuitRequested() override { return false; }

	// Marks the item whose view handles the message for as long as the handler runs, which is what
	// ItemBeingServed reports. The earlier value is put back afterwards, so a dispatch nested in
	// another returns to the outer item's id.
	void DispatchMessage(BMessage* message, BHandler* handler) override
	{
		int32 outer = sItemBeingServed;
		for (const auto& [id, view] : fViews) {
			if (view == handler)
				sItemBeingServed = id;
		}
		BWindow::DispatchMessage(message, handler);
		sItemBeingServed = outer;
	}

	void MessageReceived(BMessage* message) override
	{
		int32 id = -1;
		message->FindInt32(kDeskbarIdField, &id);
		switch (message->what) {
		case kAttachItem: {
			TrayItem item;
			std::unique_ptr<BView> view = fTray->TakePending(id, &item);
			if (view == nullptr)
				return; // removed before it could be shown
			// The slot decides the position, whatever frame the loaded view came with.
			view->MoveTo(item.frame.LeftTop());
			fViews[id] = view.get();
			// release hands the view to the container; fViews keeps a plain pointer, which has to
			// leave the map before the view is deleted.
			fContainer->AddChild(view.release());
			if (fTray->fItemListener)
				fTray->fItemListener(item, true);
			fTray->fEvents.ItemAdded(item);
			break;
		}
		case kRemoveItem: {
			auto found = fViews.find(id);
			// An item removed before its view was attached has no view here, and no removal is
			// reported for it.
			if (found == fViews.end())
				return;
			BView* view = found->second;
			fViews.erase(found);
			// Copied now, because the name is still needed for the report after the view is
			// deleted.
			std::string name = view->Name() != nullptr ? view->Name() : "";
			fContainer->RemoveChild(view);
			delete view;
			TrayItem gone;
			gone.id = id;
			gone.name = name;
			if (fTray->fItemListener)
				fTray->fItemListener(gone, false);
			fTray->fEvents.ItemRemoved(gone);
			break;
		}
		default:
			BWindow::MessageReceived(message);
		}
	}

private:
	Tray* fTray;
	BView* fContainer;
	// The attached views by item id; touched on the window's thread only.
	std::map<int32, BView*> fViews;
};

Tray::Tray(HostEvents& events) : fEvents(events) {}

Tray::~Tray() = default;

status_t Tray::Start()
{
	TrayWindow* window = new TrayWindow(this);
	// The messenger and the window id are set before Show starts the window's thread.
	fWindow = BMessenger(nullptr, window);
	fWindowId = InterfaceHost::IdOf(window);
	window->Show();
	return fWindow.IsValid() ? B_OK : B_ERROR;
}

// Quit needs the looper locked and does not ask QuitRequested, which would refuse. When the lock
// is not had within the timeout, the window is left running.
void Tray::Stop(bigtime_t timeout)
{
	if (fWindow.LockTargetWithTimeout(timeout) != B_OK)
		return;
	BLooper* looper = nullptr;
	fWindow.Target(&looper);
	if (looper != nullptr)
		looper->Quit();
}

void Tray::HandleRequest(const BMessage& request, BMessage* reply, const std::function<bool()>& stopping)
{
	*reply = BMessage(kDeskbarReply);
	// An id takes precedence over a name. With an id present name stays null, which is why the
	// cases below test both.
	Target target;
	const char* name = nullptr;
	if (request.FindInt32(kDeskbarIdField, &target.id) == B_OK)
		target.byId = true;
	else if (request.FindString(kDeskbarNameField, &name) == B_OK)
		target.name = name;

	// Stands for a request that lacks the fields it needs; the cases below leave it as it is then.
	status_t status = B_BAD_VALUE;
	switch (request.what) {
	case kDeskbarAddItem: {
		const char* path = nullptr;
		if (request.FindString(kDeskbarPathField, &path) != B_OK)
			break;
		// All or nothing: a request that asks too much registers none of its events.
		std::string refusal = CheckBeepEvents(request);
		if (!refusal.empty()) {
			status = B_NOT_ALLOWED;
			fEvents.ItemRefused(path, status, refusal);
			break;
		}
		const char* event = nullptr;
		for (int32 i = 0; request.FindString(kDeskbarBeepEventField, i, &event) == B_OK; i++) {
			// Asked before each event, so a stop can cut a long list short; events registered by
			// then stay registered. The break leaves only the loop, so the status is tested again
			// after it.
			if (stopping && stopping()) {
				status = B_CANCELED;
				break;
			}
			add_system_beep_event(event, 0);
		}
		if (status == B_CANCELED)
			break;
		int32 id = -1;
		status = AddItem(path, &id);
		if (status == B_OK)
			reply->AddInt32(kDeskbarIdField, id);
		break;
	}
	case kDeskbarRemoveItem:
		if (target.byId || name != nullptr)
			status = RemoveItem(target);
		break;
	case kDeskbarHasItem:
		if (target.byId || name != nullptr)
			status = FindItem(target, nullptr) ? B_OK : B_NAME_NOT_FOUND;
		break;
	case kDeskbarCountItems: {
		std::lock_guard<std::mutex> guard(fLock);
		reply->AddInt32(kDeskbarCountField, int32(fItems.size()));
		status = B_OK;
		break;
	}
	default:
		status = B_BAD_VALUE;
	}
	reply->AddInt32(kDeskbarStatusField, status);
}

status_t Tray::AddItem(const std::string& path, int32* id)
{
	std::unique_ptr<BView> view;
	std::string reason;
	// Loading runs without fLock, so other requests can still read the tray meanwhile.
	status_t status = LoadDeskbarItem(path, &view, &reason);
	std::string program = status == B_OK ? ProgramName(path) : "";
	if (status == B_OK) {
		std::lock_guard<std::mutex> guard(fLock);
		std::string name = view->Name() != nullptr ? view->Name() : "";
		std::set<int32> taken;
		for (const auto& [key, entry] : fItems) {
			if (entry.item.name == name) {
				status = B_NAME_IN_USE;
				reason = "the tray shows an item of that name already";
			}
			taken.insert(entry.slot);
		}
		int32 slot = 0;
		// Finds the lowest free slot: with 0, 1 and 3 taken the new item gets 2. With 0 to 8 taken
		// it reaches 9, which is kSlots, and the tray is full.
		while (taken.count(slot) != 0)
			slot++;
		if (status == B_OK && slot >= kSlots) {
			status = B_NOT_ALLOWED;
			reason = "the tray is full";
		}
		if (status == B_OK) {
			Entry& entry = fItems[fNextId];
			entry.item = TrayItem{fNextId, name, path, program, SlotFrame(slot)};
			entry.slot = slot;
			// The entry owns the view until the window takes it. A refused view stays with the
			// local pointer and is deleted on return.
			entry.pending = std::move(view);
			*id = fNextId++;
		}
	}
	if (status != B_OK) {
		fEvents.ItemRefused(path, status, reason);
		return status;
	}

	BMessage attach(kAttachItem);
	attach.AddInt32(kDeskbarIdField, *id);
	// The entry has to be in fItems before this, or the window could look for it and find nothing.
	// If the window takes no message in time, the entry is withdrawn and its name and slot are
	// free again.
	if (fWindow.SendMessage(&attach, nullptr, kPostTimeout) != B_OK) {
		std::lock_guard<std::mutex> guard(fLock);
		fItems.erase(*id);
		fEvents.ItemRefused(path, B_BUSY, "the tray takes no items now");
		return B_BUSY;
	}
	// Called without fLock, so the listener may ask for Items.
	if (fChangeListener)
		fChangeListener();
	return B_OK;
}

status_t Tray::RemoveItem(const Target& target)
{
	int32 id = -1;
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto found = Find(target);
		if (found == fItems.end())
			return B_NAME_NOT_FOUND;
		id = found->first;
	}
	BMessage remove(kRemoveItem);
	remove.AddInt32(kDeskbarIdField, id);
	// Posted before the entry is erased: an item that then gets the freed slot has its attach
	// message queued behind this removal. On failure the entry stays and the item remains listed.
	if (fWindow.SendMessage(&remove, nullptr, kPostTimeout) != B_OK)
		return B_BUSY;
	// A view still waiting for the window goes with its entry; the window then finds nothing to
	// attach. Once posted, the removal is as good as done for every later request.
	{
		std::lock_guard<std::mutex> guard(fLock);
		fItems.erase(id);
	}
	if (fChangeListener)
		fChangeListener();
	return B_OK;
}

bool Tray::FindItem(const Target& target, TrayItem* item) const
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = Find(target);
	if (found == fItems.end())
		return false;
	if (item != nullptr)
		*item = found->second.item;
	return true;
}

std::vector<TrayItem> Tray::Items() const
{
	std::lock_guard<std::mutex> guard(fLock);
	std::vector<TrayItem> items;
	// The map is ordered by id and ids count upwards, so the items come in the order in which they
	// were added.
	for (const auto& [id, entry] : fItems)
		items.push_back(entry.item);
	return items;
}

int32 Tray::ItemBeingServed()
{
	return sItemBeingServed;
}

std::unique_ptr<BView> Tray::TakePending(int32 id, TrayItem* item)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fItems.find(id);
	if (found == fItems.end())
		return nullptr;
	*item = found->second.item;
	// Leaves the entry in place with an empty pending pointer, so the item still counts and keeps
	// its slot.
	return std::move(found->second.pending);
}

// The caller holds fLock, and the iterator is good only while it does. A name matches at most one
// entry, since AddItem refuses a name in use.
std::map<int32, Tray::Entry>::iterator Tray::Find(const Target& target)
{
	if (target.byId)
		return fItems.find(target.id);
	for (auto i = fItems.begin(); i != fItems.end(); i++) {
		if (i->second.item.name == target.name)
			return i;
	}
	return fItems.end();
}

std::map<int32, Tray::Entry>::const_iterator Tray::Find(const Target& target) const
{
	// Casting const away is sound here because the other Find changes nothing.
	return const_cast<Tray*>(this)->Find(target);
}

} // namespace DeskbarHost
