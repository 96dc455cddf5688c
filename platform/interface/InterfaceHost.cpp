#include <InterfaceHost.h>

#include <AppDefs.h>
#include <InterfacePrivate.h>
#include <Message.h>
#include <OS.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>

namespace {

using namespace InterfaceHost;

// A registered callback that can be removed while another thread is running it: removal waits
// for the calls in flight to end.
template <typename Function> struct Registration {
	Function function;
	std::mutex lock;
	std::condition_variable idle;
	int32 calls = 0;
	bool removed = false;

	bool Enter()
	{
		std::lock_guard<std::mutex> guard(lock);
		if (removed)
			return false;
		calls++;
		return true;
	}

	void Leave()
	{
		std::lock_guard<std::mutex> guard(lock);
		if (--calls == 0)
			idle.notify_all();
	}

	void Retire()
	{
		std::unique_lock<std::mutex> guard(lock);
		removed = true;
		idle.wait(guard, [this] { return calls == 0; });
	}
};

struct Registry {
	std::mutex lock;
	window_id nextWindow = 1;
	std::map<window_id, std::shared_ptr<BPrivate::WindowRecord>> windows;
	int32 nextListener = 1;
	std::vector<std::pair<int32, std::shared_ptr<Registration<WindowListener>>>> listeners;
	std::shared_ptr<Registration<MenuTracker>> tracker;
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

rgb_color Pixels::At(int32 x, int32 y) const
{
	if (x < 0 || y < 0 || x >= width || y >= height)
		return B_TRANSPARENT_COLOR;
	const uint8* p = bits.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
	return make_color(p[2], p[1], p[0], p[3]);
}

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
	std::shared_ptr<BPrivate::WindowRecord> record = Find(id);
	if (record == nullptr || info == nullptr)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> guard(record->lock);
	*info = record->info;
	return B_OK;
}

status_t GetPixels(window_id id, Pixels* pixels)
{
	std::shared_ptr<BPrivate::WindowRecord> record = Find(id);
	if (record == nullptr || pixels == nullptr)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> guard(record->lock);
	*pixels = record->pixels;
	return B_OK;
}

status_t GetViews(window_id id, std::vector<ViewInfo>* views)
{
	std::shared_ptr<BPrivate::WindowRecord> record = Find(id);
	if (record == nullptr || views == nullptr)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> guard(record->lock);
	*views = record->views;
	return B_OK;
}

int32 AddWindowListener(WindowListener listener)
{
	auto registration = std::make_shared<Registration<WindowListener>>();
	registration->function = std::move(listener);
	Registry& registry = TheRegistry();
	std::lock_guard<std::mutex> guard(registry.lock);
	int32 token = registry.nextListener++;
	registry.listeners.emplace_back(token, registration);
	return token;
}

void RemoveWindowListener(int32 token)
{
	std::shared_ptr<Registration<WindowListener>> registration;
	{
		Registry& registry = TheRegistry();
		std::lock_guard<std::mutex> guard(registry.lock);
		auto found = std::find_if(registry.listeners.begin(), registry.listeners.end(),
		                          [token](const auto& entry) { return entry.first == token; });
		if (found == registry.listeners.end())
			return;
		registration = found->second;
		registry.listeners.erase(found);
	}
	registration->Retire();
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

void SetMenuTracker(MenuTracker tracker)
{
	std::shared_ptr<Registration<MenuTracker>> previous;
	{
		std::shared_ptr<Registration<MenuTracker>> next;
		if (tracker) {
			next = std::make_shared<Registration<MenuTracker>>();
			next->function = std::move(tracker);
		}
		Registry& registry = TheRegistry();
		std::lock_guard<std::mutex> guard(registry.lock);
		previous = std::move(registry.tracker);
		registry.tracker = std::move(next);
	}
	if (previous != nullptr)
		previous->Retire();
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
	std::vector<std::shared_ptr<Registration<WindowListener>>> listeners;
	{
		Registry& registry = TheRegistry();
		std::lock_guard<std::mutex> guard(registry.lock);
		for (auto& entry : registry.listeners)
			listeners.push_back(entry.second);
	}
	for (auto& listener : listeners) {
		if (!listener->Enter())
			continue;
		listener->function(id, event);
		listener->Leave();
	}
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

bool TrackMenu(const InterfaceHost::MenuDescription& menu, InterfaceHost::MenuChoice* choice)
{
	std::shared_ptr<Registration<MenuTracker>> tracker;
	{
		Registry& registry = TheRegistry();
		std::lock_guard<std::mutex> guard(registry.lock);
		tracker = registry.tracker;
	}
	if (tracker == nullptr || !tracker->Enter())
		return false;
	*choice = tracker->function(menu);
	tracker->Leave();
	return true;
}

status_t AddPoint(BMessage* message, const char* name, BPoint point)
{
	float values[2] = {point.x, point.y};
	return message->AddData(name, B_POINT_TYPE, values, sizeof(values));
}

status_t FindPoint(const BMessage* message, const char* name, BPoint* point)
{
	const void* data = nullptr;
	ssize_t size = 0;
	status_t status = message->FindData(name, B_POINT_TYPE, &data, &size);
	if (status != B_OK)
		return status;
	if (size != ssize_t(2 * sizeof(float)))
		return B_BAD_DATA;
	float values[2];
	std::memcpy(values, data, sizeof(values));
	*point = BPoint(values[0], values[1]);
	return B_OK;
}

status_t AddRect(BMessage* message, const char* name, BRect rect)
{
	float values[4] = {rect.left, rect.top, rect.right, rect.bottom};
	return message->AddData(name, B_RECT_TYPE, values, sizeof(values));
}

status_t FindRect(const BMessage* message, const char* name, BRect* rect)
{
	const void* data = nullptr;
	ssize_t size = 0;
	status_t status = message->FindData(name, B_RECT_TYPE, &data, &size);
	if (status != B_OK)
		return status;
	if (size != ssize_t(4 * sizeof(float)))
		return B_BAD_DATA;
	float values[4];
	std::memcpy(values, data, sizeof(values));
	*rect = BRect(values[0], values[1], values[2], values[3]);
	return B_OK;
}

} // namespace BPrivate
