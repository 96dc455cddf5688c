/*
 * Lets a host read and drive windows by id, and carries menu and selection requests back to it.
 * One process-wide registry maps ids to shared window records. A reading finds the record under
 * the registry's lock, releases that, then copies what the window published under the record's own
 * lock; a post builds a message and sends it through the record's messenger. Requests in the other
 * direction go through hooks, and the selections fall back on strings kept here when no hook takes
 * them. Pop-up menus have a separate registry and a change counter.
 */
#include <InterfaceHost.h>

#include <AppDefs.h>
#include <InterfacePrivate.h>
#include <Message.h>
#include <OS.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace {

using namespace InterfaceHost;

struct Registry {
	std::mutex lock;
	// Guarded by lock.
	window_id nextWindow = 1;
	std::map<window_id, std::shared_ptr<BPrivate::WindowRecord>> windows;
	// Each with its own lock.
	WindowListenerHook listeners;
	MenuTrackerHook trackers;
	SelectionOwnerHook selectionOwners;
	SelectionReaderHook selectionReaders;
	// The selections as the kit keeps them while no host does; guarded by lock.
	std::string clipboard;
	std::string primary;
};

Registry& TheRegistry()
{
	// Never destroyed: a window's thread may still unregister it after main has returned.
	static Registry* registry = new Registry;
	return *registry;
}

// The shared pointer keeps the record alive for the caller even if the window unregisters right
// after, so the registry's lock need not be held while the record is used.
std::shared_ptr<BPrivate::WindowRecord> Find(window_id id)
{
	Registry& registry = TheRegistry();
	std::lock_guard<std::mutex> guard(registry.lock);
	auto found = registry.windows.find(id);
	return found == registry.windows.end() ? nullptr : found->second;
}

status_t Send(window_id id, BMessage* message)
{
	std::shared_ptr<BPrivate::WindowRecord> record = Find(id);
	if (record == nullptr)
		return B_BAD_VALUE;
	status_t status = record->messenger.SendMessage(message);
	// A window that quit between the look-up and the send has gone as far as the host knows.
	return status == B_BAD_PORT_ID || status == B_BAD_HANDLER ? B_BAD_VALUE : status;
}

// What the window last published of itself, read whole under the record's lock.
template <typename T> status_t CopyPublished(window_id id, T BPrivate::WindowRecord::*part, T* out)
{
	std::shared_ptr<BPrivate::WindowRecord> record = Find(id);
	if (record == nullptr || out == nullptr)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> guard(record->lock);
	*out = (*record).*part;
	return B_OK;
}

// Turns a screen position into a window one: with the frame's left-top at (100, 50), (130, 70)
// becomes (30, 20). It uses the last published frame. Without `screen` the id is not checked here;
// Send does that.
status_t ToWindow(window_id id, BPoint* where, bool screen)
{
	if (!screen)
		return B_OK;
	WindowInfo info;
	status_t status = GetWindow(id, &info);
	if (status != B_OK)
		return status;
	*where -= info.frame.LeftTop();
	return B_OK;
}

} // namespace

namespace InterfaceHost {

std::vector<WindowInfo> ShownWindows()
{
	// The records are gathered first and locked one by one afterwards, so the registry's lock is
	// never held while waiting for a record's. The map is ordered by id and ids rise, which gives
	// the oldest window first.
	std::vector<std::shared_ptr<BPrivate::WindowRecord>> records;
	{
		Registry& registry = TheRegistry();
		std::lock_guard<std::mutex> guard(registry.lock);
		for (auto& [id, record] : registry.windows)
			records.push_back(record);
	}
	std::vector<WindowInfo> shown;
	for (auto& record : records) {
		std::lock_guard<std::mutex> guard(record->lock);
		if (!record->info.hidden)
			shown.push_back(record->info);
	}
	return shown;
}

status_t GetWindow(window_id id, WindowInfo* info)
{
	return CopyPublished(id, &BPrivate::WindowRecord::info, info);
}

status_t GetPixels(window_id id, Pixels* pixels)
{
	return CopyPublished(id, &BPrivate::WindowRecord::pixels, pixels);
}

status_t GetViews(window_id id, std::vector<ViewInfo>* views)
{
	return CopyPublished(id, &BPrivate::WindowRecord::views, views);
}

status_t GetViewMenus(window_id id, std::vector<ViewMenu>* menus)
{
	return CopyPublished(id, &BPrivate::WindowRecord::menus, menus);
}

WindowListenerHook& WindowListeners()
{
	return TheRegistry().listeners;
}

status_t PostMouseDown(window_id id, BPoint where, const MousePress& press, bool screen)
{
	status_t status = ToWindow(id, &where, screen);
	if (status != B_OK)
		return status;
	BMessage message(B_MOUSE_DOWN);
	message.AddInt64("when", system_time());
	BPrivate::AddPoint(&message, "where", where);
	message.AddInt32("buttons", int32(press.buttons));
	// A count below 1 is taken as a single press.
	message.AddInt32("clicks", press.clicks > 0 ? press.clicks : 1);
	message.AddInt32("modifiers", int32(press.modifiers));
	// 0 means no origin, so the field is then left out.
	if (press.origin != 0)
		message.AddInt32(BPrivate::kMouseOriginField, press.origin);
	return Send(id, &message);
}

status_t PostMouseDown(window_id id, BPoint where, uint32 buttons, bool screen, int32 origin)
{
	MousePress press;
	press.buttons = buttons;
	press.origin = origin;
	return PostMouseDown(id, where, press, screen);
}

status_t PostMouseMoved(window_id id, BPoint where, uint32 buttons, bool screen)
{
	status_t status = ToWindow(id, &where, screen);
	if (status != B_OK)
		return status;
	BMessage message(B_MOUSE_MOVED);
	message.AddInt64("when", system_time());
	BPrivate::AddPoint(&message, "where", where);
	message.AddInt32("buttons", int32(buttons));
	return Send(id, &message);
}

status_t PostMouseUp(window_id id, BPoint where, bool screen)
{
	status_t status = ToWindow(id, &where, screen);
	if (status != B_OK)
		return status;
	BMessage message(B_MOUSE_UP);
	message.AddInt64("when", system_time());
	BPrivate::AddPoint(&message, "where", where);
	message.AddInt32("buttons", 0);
	return Send(id, &message);
}

status_t PostKey(window_id id, const char* bytes, uint32 modifiers)
{
	if (bytes == nullptr || bytes[0] == '\0')
		return B_BAD_VALUE;
	BMessage message(B_KEY_DOWN);
	message.AddInt64("when", system_time());
	// Carries just the first byte; a character of several bytes is whole only in "bytes".
	message.AddInt8("byte", int8(bytes[0]));
	message.AddString("bytes", bytes);
	message.AddInt32("modifiers", int32(modifiers));
	return Send(id, &message);
}

status_t PostKey(window_id id, char byte)
{
	char bytes[2] = {byte, '\0'};
	if (byte == '\0')
		return B_BAD_VALUE;
	return PostKey(id, bytes, 0);
}

status_t PostText(window_id id, const char* text)
{
	if (text == nullptr)
		return B_BAD_VALUE;
	const char* c = text;
	while (*c != '\0') {
		// A character's continuation bytes go with it, so that no view ever holds half of one.
		const char* next = c + 1;
		// Continuation bytes have the form 10xxxxxx. For the bytes c3 a9, a9 & c0 is 80, so both
		// go out as one key; the terminating zero ends the loop as well.
		while ((static_cast<unsigned char>(*next) & 0xc0) == 0x80)
			next++;
		status_t status = PostKey(id, std::string(c, next).c_str(), 0);
		// Stops at the first failure; the characters sent before it stay queued.
		if (status != B_OK)
			return status;
		c = next;
	}
	return B_OK;
}

status_t PostClick(window_id id, const char* buttonName)
{
	if (buttonName == nullptr)
		return B_BAD_VALUE;
	BMessage message(BPrivate::kMsgHostClick);
	message.AddString("name", buttonName);
	return Send(id, &message);
}

status_t PostClick(window_id id, int32 buttonIndex)
{
	BMessage message(BPrivate::kMsgHostClick);
	message.AddInt32("index", buttonIndex);
	return Send(id, &message);
}

status_t PostCloseRequest(window_id id)
{
	BMessage message(B_QUIT_REQUESTED);
	return Send(id, &message);
}

MenuTrackerHook& MenuTrackers()
{
	return TheRegistry().trackers;
}

SelectionOwnerHook& SelectionOwners()
{
	return TheRegistry().selectionOwners;
}

SelectionReaderHook& SelectionReaders()
{
	return TheRegistry().selectionReaders;
}

status_t AnswerSelection(const PasteRequest& request, const std::string& text)
{
	BMessage message(BPrivate::kMsgSelectionText);
	message.AddString("text", text.c_str());
	message.AddInt32("selection", int32(request.selection));
	// A view whose window stays too busy to take it in a while has lost interest in the paste;
	// the host's thread must not wait for it.
	status_t status = request.target.SendMessage(&message, nullptr, 500000);
	return status == B_OK ? B_OK : B_BAD_VALUE;
}

} // namespace InterfaceHost

namespace BPrivate {

// The id is filled in before the record enters the map, so no look-up can find it without one. Its
// info starts out hidden, which keeps it out of ShownWindows until the window publishes otherwise.
std::shared_ptr<WindowRecord> RegisterWindow()
{
	auto record = std::make_shared<WindowRecord>();
	Registry& registry = TheRegistry();
	std::lock_guard<std::mutex> guard(registry.lock);
	record->id = registry.nextWindow++;
	record->info.id = record->id;
	registry.windows[record->id] = record;
	return record;
}

// Drops just the registry's reference: a reader that already holds the record can finish its copy,
// while later look-ups fail. An unknown id does nothing.
void UnregisterWindow(InterfaceHost::window_id id)
{
	Registry& registry = TheRegistry();
	std::lock_guard<std::mutex> guard(registry.lock);
	registry.windows.erase(id);
}

void NotifyWindowListeners(InterfaceHost::window_id id, InterfaceHost::WindowEvent event)
{
	TheRegistry().listeners.CallEach(id, event);
}

namespace {
// One value per thread, so windows handling mouse-downs at the same time on their own threads do
// not see each other's origin.
thread_local int32 sMouseOrigin = 0;
} // namespace

int32 CurrentMouseOrigin()
{
	return sMouseOrigin;
}

void SetCurrentMouseOrigin(int32 origin)
{
	sMouseOrigin = origin;
}

void OfferSelection(InterfaceHost::Selection selection, const std::string& text)
{
	Registry& registry = TheRegistry();
	// The hook runs before the registry's lock is taken, so a host may call back into the
	// functions here. When a hook takes the offer, the kit's own copy stays as it was.
	if (registry.selectionOwners.CallLast(selection, text))
		return;
	std::lock_guard<std::mutex> guard(registry.lock);
	(selection == InterfaceHost::Selection::Clipboard ? registry.clipboard : registry.primary) = text;
}

void RequestSelection(InterfaceHost::Selection selection, const BMessenger& target)
{
	InterfaceHost::PasteRequest request;
	request.selection = selection;
	request.target = target;
	Registry& registry = TheRegistry();
	if (registry.selectionReaders.CallLast(request))
		return;
	std::string text;
	{
		// Copies the text and lets go of the lock before answering. AnswerSelection can wait up to
		// half a second, and holding the lock that long would block every window look-up.
		std::lock_guard<std::mutex> guard(registry.lock);
		text = selection == InterfaceHost::Selection::Clipboard ? registry.clipboard : registry.primary;
	}
	InterfaceHost::AnswerSelection(request, text);
}

namespace {

// Holds plain pointers and owns none of the menus, so each must be unregistered before it is
// destroyed.
struct PopUpRegistry {
	std::mutex lock;
	std::set<BPopUpMenu*> menus;
};

PopUpRegistry& ThePopUps()
{
	// Never destroyed, so a menu that goes during process exit can still unregister.
	static PopUpRegistry* registry = new PopUpRegistry();
	return *registry;
}

std::atomic<uint64> sMenuChanges{0};

} // namespace

void RegisterPopUp(BPopUpMenu* menu)
{
	{
		PopUpRegistry& registry = ThePopUps();
		std::lock_guard<std::mutex> guard(registry.lock);
		registry.menus.insert(menu);
	}
	// Counted after the set has changed, so whoever sees the new count and then visits the menus
	// finds the change.
	MenusChanged();
}

void UnregisterPopUp(BPopUpMenu* menu)
{
	{
		PopUpRegistry& registry = ThePopUps();
		std::lock_guard<std::mutex> guard(registry.lock);
		registry.menus.erase(menu);
	}
	MenusChanged();
}

// The lock is held through all the visits, which keeps a menu from being unregistered while it is
// visited. `visit` must therefore not register or unregister a menu, as the mutex is not
// recursive. The order is that of the pointers, not of creation.
void VisitPopUps(const std::function<void(BPopUpMenu*)>& visit)
{
	PopUpRegistry& registry = ThePopUps();
	std::lock_guard<std::mutex> guard(registry.lock);
	for (BPopUpMenu* menu : registry.menus)
		visit(menu);
}

void MenusChanged()
{
	sMenuChanges++;
}

// Only a difference between two readings means anything: it tells that some menu changed in
// between, not which one.
uint64 MenuChanges()
{
	return sMenuChanges.load();
}

// False means that no tracker answered, and `choice` is left alone. A tracker that chose nothing
// still gives true, with an empty path. The calling thread waits here until the tracker returns.
bool TrackMenu(const InterfaceHost::MenuDescription& menu, InterfaceHost::MenuChoice* choice)
{
	std::optional<InterfaceHost::MenuChoice> chosen = TheRegistry().trackers.CallLast(menu);
	if (!chosen)
		return false;
	*choice = std::move(*chosen);
	return true;
}

} // namespace BPrivate
