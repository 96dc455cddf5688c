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
};

Registry& TheRegistry()
{
	// Never destroyed: a window's thread may still unregister it after main has returned.
	static Registry* registry = new Registry;
	return *registry;
}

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

status_t PostMouseDown(window_id id, BPoint where, uint32 buttons, bool screen, int32 origin)
{
	status_t status = ToWindow(id, &where, screen);
	if (status != B_OK)
		return status;
	BMessage message(B_MOUSE_DOWN);
	message.AddInt64("when", system_time());
	BPrivate::AddPoint(&message, "where", where);
	message.AddInt32("buttons", int32(buttons));
	message.AddInt32("clicks", 1);
	if (origin != 0)
		message.AddInt32(BPrivate::kMouseOriginField, origin);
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

status_t PostKey(window_id id, char byte)
{
	BMessage message(B_KEY_DOWN);
	message.AddInt64("when", system_time());
	message.AddInt8("byte", int8(byte));
	char bytes[2] = {byte, '\0'};
	message.AddString("bytes", bytes);
	return Send(id, &message);
}

status_t PostText(window_id id, const char* text)
{
	if (text == nullptr)
		return B_BAD_VALUE;
	for (const char* c = text; *c != '\0'; c++) {
		status_t status = PostKey(id, *c);
		if (status != B_OK)
			return status;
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

} // namespace InterfaceHost

namespace BPrivate {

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

namespace {

struct PopUpRegistry {
	std::mutex lock;
	std::set<BPopUpMenu*> menus;
};

PopUpRegistry& ThePopUps()
{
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

uint64 MenuChanges()
{
	return sMenuChanges.load();
}

bool TrackMenu(const InterfaceHost::MenuDescription& menu, InterfaceHost::MenuChoice* choice)
{
	std::optional<InterfaceHost::MenuChoice> chosen = TheRegistry().trackers.CallLast(menu);
	if (!chosen)
		return false;
	*choice = std::move(*chosen);
	return true;
}

} // namespace BPrivate
