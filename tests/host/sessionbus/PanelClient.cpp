/*
 * Each query hands a closure to Run, which makes one blocking sd-bus call on the client's
 * connection, unpacks the reply and releases reply and error before the result leaves. A failed
 * call or read mostly becomes a recorded test failure and an empty or false result, so the
 * caller's code goes on. Signals take the other way in: static callbacks append to vectors under
 * Lock() and then call Changed, and the Wait methods test those vectors. The watch for bus names
 * starts in the constructor, but an item's own signals are recorded only after Listen.
 */
#include "PanelClient.h"

#include <algorithm>

namespace desktop_test {

namespace {

constexpr const char* kItemPrefix = "org.kde.StatusNotifierItem-";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

} // namespace

// Expects the message to stand just before the structure and, on success, leaves it just after,
// which lets the function call itself for children. After each step r carries the sd-bus result:
// once negative, the remaining steps are skipped and it is returned, with the entry filled as far
// as reading got.
int ReadMenuEntry(sd_bus_message* m, MenuEntryOnBus* entry)
{
	int r = sd_bus_message_enter_container(m, 'r', "ia{sv}av");
	if (r >= 0)
		r = sd_bus_message_read(m, "i", &entry->id);
	if (r >= 0)
		r = sd_bus_message_enter_container(m, 'a', "{sv}");
	// Entering a container gives 0 at the end of the array, which ends the loop but still counts
	// as success, so the array is then left properly. A negative result ends the loop and
	// everything after it.
	while (r >= 0 && (r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
		const char* name = nullptr;
		const char* type = nullptr;
		r = sd_bus_message_read(m, "s", &name);
		if (r >= 0)
			r = sd_bus_message_peek_type(m, nullptr, &type);
		std::string value;
		// The variant's content type must be known before it is read, as sd-bus refuses a read
		// with the wrong signature. A type other than these three, such as an array of bytes, is
		// skipped and kept as "?", so the property still shows as present.
		if (r >= 0 && std::string(type) == "s") {
			const char* text = nullptr;
			r = sd_bus_message_read(m, "v", "s", &text);
			value = r >= 0 ? text : "";
		} else if (r >= 0 && std::string(type) == "b") {
			// sd-bus stores a D-Bus boolean in an int, so a bool here would be overrun.
			int truth = 0;
			r = sd_bus_message_read(m, "v", "b", &truth);
			value = truth ? "true" : "false";
		} else if (r >= 0 && std::string(type) == "i") {
			int32_t number = 0;
			r = sd_bus_message_read(m, "v", "i", &number);
			value = std::to_string(number);
		} else if (r >= 0) {
			r = sd_bus_message_skip(m, "v");
			value = "?";
		}
		if (r >= 0)
			entry->properties[name] = value;
		if (r >= 0)
			r = sd_bus_message_exit_container(m);
	}
	if (r >= 0)
		r = sd_bus_message_exit_container(m);
	if (r >= 0)
		r = sd_bus_message_enter_container(m, 'a', "v");
	// Children come wrapped in variants, each holding the same structure as its parent, so the
	// recursion follows the menu's depth.
	while (r >= 0 && (r = sd_bus_message_enter_container(m, 'v', "(ia{sv}av)")) > 0) {
		MenuEntryOnBus child;
		r = ReadMenuEntry(m, &child);
		// Added before r is looked at, so a child that failed midway stays in the tree with what
		// was read of it.
		entry->children.push_back(std::move(child));
		if (r >= 0)
			r = sd_bus_message_exit_container(m);
	}
	if (r >= 0)
		r = sd_bus_message_exit_container(m);
	if (r >= 0)
		r = sd_bus_message_exit_container(m);
	return r;
}

PanelClient::PanelClient()
{
	// Listening begins before any caller can ask for names. An item is thus either in the list
	// that ItemNames fetches or announced to OnOwnerChanged.
	Run([this] {
		sd_bus_slot* slot = nullptr;
		if (sd_bus_match_signal(Bus(), &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
		                        "org.freedesktop.DBus", "NameOwnerChanged", OnOwnerChanged, this) >= 0)
			fMatches.emplace_back(slot);
		else
			ADD_FAILURE() << "no match for NameOwnerChanged";
	});
}

PanelClient::~PanelClient()
{
	// The matches pass this object to their callbacks, so they are dropped here, while the vectors
	// those callbacks write to still exist.
	Close([this] { fMatches.clear(); });
}

std::vector<std::string> PanelClient::ItemNames()
{
	return Run<std::vector<std::string>>([this] {
		std::vector<std::string> names;
		char** all = nullptr;
		if (sd_bus_list_names(Bus(), &all, nullptr) < 0)
			return names;
		// The list ends with a null pointer, and both the strings and the array belong to the
		// caller, so each name is freed whether or not it is kept.
		for (char** name = all; name != nullptr && *name != nullptr; name++) {
			// True only for a match at position 0: "org.kde.StatusNotifierItem-4242-1" is kept,
			// while ":1.7" and "org.kde.StatusNotifierWatcher" are not.
			if (std::string(*name).rfind(kItemPrefix, 0) == 0)
				names.push_back(*name);
			free(*name);
		}
		free(all);
		return names;
	});
}

std::string PanelClient::WaitForItem()
{
	// Listed, or announced since the client began to listen.
	std::vector<std::string> names = ItemNames();
	if (!names.empty())
		return names.front();
	std::string name;
	// An item that came after the list was fetched is already in fAppeared, so it isn't missed.
	// When the wait runs out, the name stays empty.
	WaitUntil([&] {
		if (!fAppeared.empty())
			name = fAppeared.front();
		return !name.empty();
	});
	return name;
}

bool PanelClient::WaitUntilGone(const std::string& name)
{
	// A name that went before this client listened, or never existed, is not in fGone. The bus
	// itself is therefore asked, but only after the wait has run its full time.
	return WaitUntil([&] { return std::find(fGone.begin(), fGone.end(), name) != fGone.end(); }) ||
	       !HasOwner(name);
}

int PanelClient::OnOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*)
{
	PanelClient* client = static_cast<PanelClient*>(self);
	const char* name = nullptr;
	const char* before = nullptr;
	const char* after = nullptr;
	if (sd_bus_message_read(signal, "sss", &name, &before, &after) < 0)
		return 0;
	{
		std::lock_guard<std::mutex> guard(client->Lock());
		// The arguments are the name, its old owner and its new one; an empty new owner means the
		// name is gone. The old owner isn't looked at, so an item name that passes straight from
		// one owner to another counts as appearing.
		if (after[0] == '\0')
			client->fGone.push_back(name);
		else if (std::string(name).rfind(kItemPrefix, 0) == 0)
			client->fAppeared.push_back(name);
	}
	// Called after the guard's block has ended, so the lock is no longer held by this callback.
	client->Changed();
	return 0;
}

bool PanelClient::HasOwner(const std::string& name)
{
	return Run<bool>([this, name] {
		int has = 0;
		sd_bus_message* reply = nullptr;
		sd_bus_error error = SD_BUS_ERROR_NULL;
		if (sd_bus_call_method(Bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
		                       "NameHasOwner", &error, &reply, "s", name.c_str()) >= 0)
			sd_bus_message_read(reply, "b", &has);
		sd_bus_message_unref(reply);
		sd_bus_error_free(&error);
		return has != 0;
	});
}

std::string PanelClient::Registered(const std::string& item)
{
	return Run<std::string>([this, item] {
		std::string key;
		const char* owner = nullptr;
		sd_bus_message* reply = nullptr;
		sd_bus_error error = SD_BUS_ERROR_NULL;
		// The owner's text lies inside the reply, so the key is built before the reply is
		// released. An owner ":1.42" gives ":1.42/StatusNotifierItem".
		if (sd_bus_call_method(Bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
		                       "GetNameOwner", &error, &reply, "s", item.c_str()) >= 0 &&
		    sd_bus_message_read(reply, "s", &owner) > 0)
			key = std::string(owner) + "/StatusNotifierItem";
		sd_bus_message_unref(reply);
		sd_bus_error_free(&error);
		return key;
	});
}

std::string PanelClient::StringProperty(const std::string& item, const char* property)
{
	return Run<std::string>([this, item, property] {
		sd_bus_message* reply = nullptr;
		sd_bus_error error = SD_BUS_ERROR_NULL;
		std::string text;
		char type = 0;
		const char* contents = nullptr;
		const char* value = nullptr;
		// Strings and object paths alike.
		int r = sd_bus_call_method(Bus(), item.c_str(), kItemPath, "org.freedesktop.DBus.Properties", "Get",
		                           &error, &reply, "ss", kItemInterface, property);
		if (r >= 0)
			r = sd_bus_message_peek_type(reply, &type, &contents);
		// The variant is entered with whatever type it holds, and its first character then chooses
		// the read: 's' for a string, 'o' for an object path. Use this only for properties whose
		// value sd-bus gives as a character pointer; a number would not fit the variable.
		if (r >= 0)
			r = sd_bus_message_enter_container(reply, 'v', contents);
		if (r >= 0)
			r = sd_bus_message_read_basic(reply, contents[0], &value);
		if (r >= 0)
			text = value;
		else
			ADD_FAILURE() << property << ": " << DeskbarHost::BusErrorText(&error, r);
		sd_bus_message_unref(reply);
		sd_bus_error_free(&error);
		return text;
	});
}

bool PanelClient::BoolProperty(const std::string& item, const char* property)
{
	return Run<bool>([this, item, property] {
		int value = 0;
		sd_bus_error error = SD_BUS_ERROR_NULL;
		if (sd_bus_get_property_trivial(Bus(), item.c_str(), kItemPath, kItemInterface, property, &error, 'b',
		                                &value) < 0)
			ADD_FAILURE() << property << ": " << DeskbarHost::BusErrorText(&error, 0);
		sd_bus_error_free(&error);
		return value != 0;
	});
}

std::vector<Pixmap> PanelClient::Pixmaps(const std::string& item, const char* property)
{
	return Run<std::vector<Pixmap>>([this, item, property] {
		std::vector<Pixmap> pixmaps;
		sd_bus_message* reply = nullptr;
		sd_bus_error error = SD_BUS_ERROR_NULL;
		// This call checks the type and enters the variant itself, so reading starts at the array.
		int r = sd_bus_get_property(Bus(), item.c_str(), kItemPath, kItemInterface, property, &error, &reply,
		                            "a(iiay)");
		if (r >= 0)
			r = sd_bus_message_enter_container(reply, 'a', "(iiay)");
		while (r >= 0 && (r = sd_bus_message_enter_container(reply, 'r', "iiay")) > 0) {
			Pixmap pixmap;
			const void* data = nullptr;
			size_t size = 0;
			r = sd_bus_message_read(reply, "ii", &pixmap.width, &pixmap.height);
			// The bytes are lent by the message, hence the copy into the pixmap before the reply
			// is released.
			if (r >= 0)
				r = sd_bus_message_read_array(reply, 'y', &data, &size);
			if (r >= 0)
				pixmap.argb.assign(static_cast<const uint8_t*>(data),
				                   static_cast<const uint8_t*>(data) + size);
			pixmaps.push_back(std::move(pixmap));
			if (r >= 0)
				r = sd_bus_message_exit_container(reply);
		}
		if (r < 0)
			ADD_FAILURE() << property << ": " << DeskbarHost::BusErrorText(&error, r);
		sd_bus_message_unref(reply);
		sd_bus_error_free(&error);
		return pixmaps;
	});
}

std::vector<std::string> PanelClient::PropertyNames(const std::string& item)
{
	return Run<std::vector<std::string>>([this, item] {
		std::vector<std::string> names;
		sd_bus_message* reply = nullptr;
		sd_bus_error error = SD_BUS_ERROR_NULL;
		int r = sd_bus_call_method(Bus(), item.c_str(), kItemPath, "org.freedesktop.DBus.Properties",
		                           "GetAll", &error, &reply, "s", kItemInterface);
		if (r >= 0)
			r = sd_bus_message_enter_container(reply, 'a', "{sv}");
		while (r >= 0 && (r = sd_bus_message_enter_container(reply, 'e', "sv")) > 0) {
			const char* name = nullptr;
			r = sd_bus_message_read(reply, "s", &name);
			if (r >= 0)
				names.push_back(name);
			// An entry can't be left while part of it is unread, so the value is skipped even
			// though only the name is wanted.
			if (r >= 0)
				r = sd_bus_message_skip(reply, "v");
			if (r >= 0)
				r = sd_bus_message_exit_container(reply);
		}
		if (r < 0)
			ADD_FAILURE() << "GetAll: " << DeskbarHost::BusErrorText(&error, r);
		sd_bus_message_unref(reply);
		sd_bus_error_free(&error);
		return names;
	});
}

bool PanelClient::Answers(const std::string& item, const char* property)
{
	return Run<bool>([this, item, property] {
		sd_bus_message* reply = nullptr;
		sd_bus_error error = SD_BUS_ERROR_NULL;
		// The value is never unpacked, so a property of whatever type will do.
		int r = sd_bus_call_method(Bus(), item.c_str(), kItemPath, "org.freedesktop.DBus.Properties", "Get",
		                           &error, &reply, "ss", kItemInterface, property);
		if (r < 0)
			ADD_FAILURE() << property << ": " << DeskbarHost::BusErrorText(&error, r);
		sd_bus_message_unref(reply);
		sd_bus_error_free(&error);
		return r >= 0;
	});
}

bool PanelClient::Click(const std::string& item, const char* method, std::string* refusal)
{
	return Run<bool>([this, item, method, refusal] {
		sd_bus_error error = SD_BUS_ERROR_NULL;
		// The position is a fixed 10, 10. Passing no reply pointer drops the answer's contents,
		// but the call still waits for it, so a refusal is noticed.
		int r = sd_bus_call_method(Bus(), item.c_str(), kItemPath, kItemInterface, method, &error, nullptr,
		                           "ii", 10, 10);
		// With a place for the refusal, an error is an expected outcome and records no failure. On
		// success that string is left as it was.
		if (r < 0 && refusal != nullptr)
			*refusal = error.name != nullptr ? error.name : "";
		else if (r < 0)
			ADD_FAILURE() << method << ": " << DeskbarHost::BusErrorText(&error, r);
		sd_bus_error_free(&error);
		return r >= 0;
	});
}

MenuEntryOnBus PanelClient::Layout(const std::string& item, int32_t parent, int32_t depth, uint32_t* revision)
{
	uint32_t got = 0;
	MenuEntryOnBus root = Run<MenuEntryOnBus>([this, item, parent, depth, &got] {
		MenuEntryOnBus layout;
		sd_bus_message* reply = nullptr;
		sd_bus_error error = SD_BUS_ERROR_NULL;
		// The last 0 is the length of the array of property names: an empty list asks for all
		// properties. Parent 0 is the menu's root, and depth -1 sets no limit.
		int r = sd_bus_call_method(Bus(), item.c_str(), kMenuPath, kMenuInterface, "GetLayout", &error,
		                           &reply, "iias", parent, depth, 0);
		if (r >= 0)
			r = sd_bus_message_read(reply, "u", &got);
		if (r >= 0)
			r = ReadMenuEntry(reply, &layout);
		if (r < 0)
			ADD_FAILURE() << "GetLayout: " << DeskbarHost::BusErrorText(&error, r);
		sd_bus_message_unref(reply);
		sd_bus_error_free(&error);
		return layout;
	});
	// After a failed call this is 0, unless the revision had already been read.
	if (revision != nullptr)
		*revision = got;
	return root;
}

bool PanelClient::Event(const std::string& item, int32_t id, const char* event)
{
	return Run<bool>([this, item, id, event] {
		sd_bus_error error = SD_BUS_ERROR_NULL;
		// The variant takes two arguments, its type "i" and its value 0; the last 0 is the
		// timestamp.
		int r = sd_bus_call_method(Bus(), item.c_str(), kMenuPath, kMenuInterface, "Event", &error, nullptr,
		                           "isvu", id, event, "i", 0, uint32_t(0));
		if (r < 0)
			ADD_FAILURE() << "Event " << event << ": " << DeskbarHost::BusErrorText(&error, r);
		sd_bus_error_free(&error);
		return r >= 0;
	});
}

bool PanelClient::AboutToShow(const std::string& item, int32_t id)
{
	return Run<bool>([this, item, id] {
		int changed = 0;
		sd_bus_message* reply = nullptr;
		sd_bus_error error = SD_BUS_ERROR_NULL;
		int r = sd_bus_call_method(Bus(), item.c_str(), kMenuPath, kMenuInterface, "AboutToShow", &error,
		                           &reply, "i", id);
		if (r >= 0)
			r = sd_bus_message_read(reply, "b", &changed);
		if (r < 0)
			ADD_FAILURE() << "AboutToShow: " << DeskbarHost::BusErrorText(&error, r);
		sd_bus_message_unref(reply);
		sd_bus_error_free(&error);
		// False means either that nothing changed or that the call failed; only the second records
		// a failure.
		return changed != 0;
	});
}

void PanelClient::Listen(const std::string& item)
{
	Run([this, item] {
		for (const char* path : {kItemPath, kMenuPath}) {
			sd_bus_slot* slot = nullptr;
			// With no interface or member named, every signal the item sends from these two paths
			// matches, the menu's included. Listening twice to the same item records its signals
			// twice.
			if (sd_bus_match_signal(Bus(), &slot, item.c_str(), path, nullptr, nullptr, OnSignal, this) >= 0)
				fMatches.emplace_back(slot);
			else
				ADD_FAILURE() << "no match for the signals of " << item;
		}
	});
}

std::vector<std::string> PanelClient::Signals()
{
	std::lock_guard<std::mutex> guard(Lock());
	return fSignals;
}

bool PanelClient::WaitForSignals(const std::function<bool(const std::vector<std::string>&)>& done,
                                 std::chrono::milliseconds timeout)
{
	// Nothing removes recorded signals, so one that came before this call can satisfy the
	// condition at once.
	return WaitUntil([&] { return done(fSignals); }, timeout);
}

int PanelClient::OnSignal(sd_bus_message* signal, void* self, sd_bus_error*)
{
	PanelClient* client = static_cast<PanelClient*>(self);
	std::string text = sd_bus_message_get_member(signal);
	const char* word = nullptr;
	// Only NewStatus has its argument added; other signals, and a NewStatus whose argument can't
	// be read, are recorded by name alone.
	if (text == "NewStatus" && sd_bus_message_read(signal, "s", &word) >= 0)
		text += std::string(" ") + word;
	{
		std::lock_guard<std::mutex> guard(client->Lock());
		client->fSignals.push_back(text);
	}
	client->Changed();
	return 0;
}

// Searches an entry before its children and gives the first exact match. The pointer leads into
// the given tree, so the tree must outlive it. A missing label reads as empty, so searching for ""
// finds the first entry without one.
const MenuEntryOnBus* FindLabel(const MenuEntryOnBus& root, const std::string& label)
{
	if (root.Property("label") == label)
		return &root;
	for (const MenuEntryOnBus& child : root.children) {
		if (const MenuEntryOnBus* found = FindLabel(child, label))
			return found;
	}
	return nullptr;
}

} // namespace desktop_test
