#include "DbusMenu.h"

#include <algorithm>
#include <cerrno>
#include <set>

namespace DeskbarHost {

namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";
constexpr const char* kNodeSignature = "(ia{sv}av)";

int AppendValue(sd_bus_message* m, const MenuValue& value)
{
	if (const bool* truth = std::get_if<bool>(&value))
		return sd_bus_message_append(m, "v", "b", int(*truth));
	if (const int32* number = std::get_if<int32>(&value))
		return sd_bus_message_append(m, "v", "i", *number);
	return sd_bus_message_append(m, "v", "s", std::get<std::string>(value).c_str());
}

// a{sv} of the node's properties, only those named in `names` unless it is empty.
int AppendProperties(sd_bus_message* m, const MenuProperties& properties, const std::set<std::string>& names)
{
	int r = sd_bus_message_open_container(m, 'a', "{sv}");
	for (const auto& [name, value] : properties) {
		if (r < 0)
			return r;
		if (!names.empty() && names.count(name) == 0)
			continue;
		r = sd_bus_message_open_container(m, 'e', "sv");
		if (r >= 0)
			r = sd_bus_message_append(m, "s", name.c_str());
		if (r >= 0)
			r = AppendValue(m, value);
		if (r >= 0)
			r = sd_bus_message_close_container(m);
	}
	return r < 0 ? r : sd_bus_message_close_container(m);
}

// (ia{sv}av) with the children down to `depth` levels (-1: all of them).
int AppendNode(sd_bus_message* m, const MenuNode& node, int32 depth, const std::set<std::string>& names)
{
	int r = sd_bus_message_open_container(m, 'r', "ia{sv}av");
	if (r >= 0)
		r = sd_bus_message_append(m, "i", node.id);
	if (r >= 0)
		r = AppendProperties(m, node.properties, names);
	if (r >= 0)
		r = sd_bus_message_open_container(m, 'a', "v");
	if (depth != 0) {
		for (const MenuNode& child : node.children) {
			if (r < 0)
				break;
			r = sd_bus_message_open_container(m, 'v', kNodeSignature);
			if (r >= 0)
				r = AppendNode(m, child, depth < 0 ? -1 : depth - 1, names);
			if (r >= 0)
				r = sd_bus_message_close_container(m);
		}
	}
	if (r >= 0)
		r = sd_bus_message_close_container(m);
	return r < 0 ? r : sd_bus_message_close_container(m);
}

void Collect(const MenuNode& node, std::vector<const MenuNode*>* out)
{
	out->push_back(&node);
	for (const MenuNode& child : node.children)
		Collect(child, out);
}

std::set<std::string> ReadNames(sd_bus_message* call, int* result)
{
	char** strv = nullptr;
	*result = sd_bus_message_read_strv(call, &strv);
	std::set<std::string> names;
	if (*result < 0 || strv == nullptr)
		return names;
	for (char** name = strv; *name != nullptr; name++) {
		names.insert(*name);
		free(*name);
	}
	free(strv);
	return names;
}

std::vector<int32> ReadIds(sd_bus_message* call, int* result)
{
	const void* data = nullptr;
	size_t size = 0;
	*result = sd_bus_message_read_array(call, 'i', &data, &size);
	std::vector<int32> ids;
	if (*result >= 0 && data != nullptr)
		ids.assign(static_cast<const int32*>(data), static_cast<const int32*>(data) + size / sizeof(int32));
	return ids;
}

int UnknownId(sd_bus_error* error, int32 id)
{
	return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "No menu entry has the id %d", int(id));
}

} // namespace

DbusMenu::DbusMenu(BusLoop& loop, sd_bus* bus, Hooks hooks) : fLoop(loop), fBus(bus), fHooks(std::move(hooks))
{
	fLayout.properties["children-display"] = std::string("submenu");
}

DbusMenu::~DbusMenu() = default;

bool DbusMenu::Export(std::string* error)
{
	static const sd_bus_vtable vtable[] = {
	        SD_BUS_VTABLE_START(0),
	        SD_BUS_PROPERTY("Version", "u", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_PROPERTY("TextDirection", "s", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_PROPERTY("Status", "s", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_PROPERTY("IconThemePath", "as", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", OnGetLayout, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", OnGetGroupProperties,
	                      SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("GetProperty", "is", "v", OnGetProperty, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("Event", "isvu", "", OnEvent, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", OnEventGroup, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("AboutToShow", "i", "b", OnAboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", OnAboutToShowGroup, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
	        SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
	        SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
	        SD_BUS_VTABLE_END,
	};
	sd_bus_slot* slot = nullptr;
	int r = sd_bus_add_object_vtable(fBus, &slot, kPath, kInterface, vtable, this);
	if (r < 0) {
		*error = BusErrorText(nullptr, r);
		return false;
	}
	fSlot.reset(slot);
	return true;
}

void DbusMenu::Publish(const InterfaceHost::MenuDescription& menu)
{
	MenuNode layout = fIds.Build(menu);
	if (layout == fLayout)
		return;
	bool sameShape = SameShape(layout, fLayout);
	PropertyChanges changes = DiffProperties(fLayout, layout);
	fLayout = std::move(layout);
	fRevision++;
	// Every change is a new layout: some panels refetch only on LayoutUpdated.
	sd_bus_emit_signal(fBus, kPath, kInterface, "LayoutUpdated", "ui", fRevision, int32(0));
	if (sameShape && !changes.Empty()) {
		sd_bus_message* signal = nullptr;
		int r = sd_bus_message_new_signal(fBus, &signal, kPath, kInterface, "ItemsPropertiesUpdated");
		MessageHandle owned(signal);
		if (r >= 0)
			r = sd_bus_message_open_container(signal, 'a', "(ia{sv})");
		for (const auto& [id, properties] : changes.updated) {
			if (r >= 0)
				r = sd_bus_message_open_container(signal, 'r', "ia{sv}");
			if (r >= 0)
				r = sd_bus_message_append(signal, "i", id);
			if (r >= 0)
				r = AppendProperties(signal, properties, {});
			if (r >= 0)
				r = sd_bus_message_close_container(signal);
		}
		if (r >= 0)
			r = sd_bus_message_close_container(signal);
		if (r >= 0)
			r = sd_bus_message_open_container(signal, 'a', "(ias)");
		for (const auto& [id, names] : changes.removed) {
			if (r >= 0)
				r = sd_bus_message_open_container(signal, 'r', "ias");
			if (r >= 0)
				r = sd_bus_message_append(signal, "i", id);
			if (r >= 0)
				r = sd_bus_message_open_container(signal, 'a', "s");
			for (const std::string& name : names) {
				if (r >= 0)
					r = sd_bus_message_append(signal, "s", name.c_str());
			}
			if (r >= 0)
				r = sd_bus_message_close_container(signal);
			if (r >= 0)
				r = sd_bus_message_close_container(signal);
		}
		if (r >= 0)
			r = sd_bus_message_close_container(signal);
		if (r >= 0)
			sd_bus_send(fBus, signal, nullptr);
	}
}

int DbusMenu::OnProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                         void*, sd_bus_error*)
{
	std::string name = property;
	if (name == "Version")
		return sd_bus_message_append(reply, "u", uint32(3));
	if (name == "TextDirection")
		return sd_bus_message_append(reply, "s", "ltr");
	if (name == "Status")
		return sd_bus_message_append(reply, "s", "normal");
	return sd_bus_message_append(reply, "as", 0);
}

int DbusMenu::OnGetLayout(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenu* menu = static_cast<DbusMenu*>(self);
	int32 parent = 0;
	int32 depth = -1;
	int r = sd_bus_message_read(call, "ii", &parent, &depth);
	if (r < 0)
		return r;
	std::set<std::string> names = ReadNames(call, &r);
	if (r < 0)
		return r;
	const MenuNode* node = FindNode(menu->fLayout, parent);
	if (node == nullptr)
		return UnknownId(error, parent);
	if (parent == 0)
		menu->Served(call);
	sd_bus_message* reply = nullptr;
	r = sd_bus_message_new_method_return(call, &reply);
	MessageHandle owned(reply);
	if (r >= 0)
		r = sd_bus_message_append(reply, "u", menu->fRevision);
	if (r >= 0)
		r = AppendNode(reply, *node, depth < 0 ? -1 : depth, names);
	if (r < 0)
		return r;
	return sd_bus_send(nullptr, reply, nullptr);
}

int DbusMenu::OnGetGroupProperties(sd_bus_message* call, void* self, sd_bus_error*)
{
	DbusMenu* menu = static_cast<DbusMenu*>(self);
	int r = 0;
	std::vector<int32> ids = ReadIds(call, &r);
	if (r < 0)
		return r;
	std::set<std::string> names = ReadNames(call, &r);
	if (r < 0)
		return r;
	std::vector<const MenuNode*> nodes;
	if (ids.empty()) {
		Collect(menu->fLayout, &nodes);
	} else {
		for (int32 id : ids) {
			// Ids that name nothing are left out, as the protocol has it.
			if (const MenuNode* node = FindNode(menu->fLayout, id))
				nodes.push_back(node);
		}
	}
	sd_bus_message* reply = nullptr;
	r = sd_bus_message_new_method_return(call, &reply);
	MessageHandle owned(reply);
	if (r >= 0)
		r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
	for (const MenuNode* node : nodes) {
		if (r >= 0)
			r = sd_bus_message_open_container(reply, 'r', "ia{sv}");
		if (r >= 0)
			r = sd_bus_message_append(reply, "i", node->id);
		if (r >= 0)
			r = AppendProperties(reply, node->properties, names);
		if (r >= 0)
			r = sd_bus_message_close_container(reply);
	}
	if (r >= 0)
		r = sd_bus_message_close_container(reply);
	if (r < 0)
		return r;
	return sd_bus_send(nullptr, reply, nullptr);
}

int DbusMenu::OnGetProperty(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenu* menu = static_cast<DbusMenu*>(self);
	int32 id = 0;
	const char* name = nullptr;
	int r = sd_bus_message_read(call, "is", &id, &name);
	if (r < 0)
		return r;
	const MenuNode* node = FindNode(menu->fLayout, id);
	if (node == nullptr)
		return UnknownId(error, id);
	auto found = node->properties.find(name);
	if (found == node->properties.end())
		return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "The entry %d has no property %s", int(id),
		                         name);
	sd_bus_message* reply = nullptr;
	r = sd_bus_message_new_method_return(call, &reply);
	MessageHandle owned(reply);
	if (r >= 0)
		r = AppendValue(reply, found->second);
	if (r < 0)
		return r;
	return sd_bus_send(nullptr, reply, nullptr);
}

bool DbusMenu::HandleEvent(int32 id, const std::string& event)
{
	const MenuNode* node = FindNode(fLayout, id);
	if (node == nullptr)
		return false;
	if (event == "clicked" && node->choosable) {
		// Copied: the hook may lead to a new snapshot that replaces the node.
		std::string label = node->label;
		fHooks.choose(label);
	} else if (event == "opened" && id == 0) {
		fHooks.opened();
	}
	// "closed" and "hovered" choose nothing: a menu closed without a click leaves the view as it was.
	return true;
}

int DbusMenu::OnEvent(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenu* menu = static_cast<DbusMenu*>(self);
	int32 id = 0;
	const char* event = nullptr;
	int r = sd_bus_message_read(call, "is", &id, &event);
	if (r < 0)
		return r;
	std::string name = event;
	if (!menu->HandleEvent(id, name))
		return UnknownId(error, id);
	return sd_bus_reply_method_return(call, "");
}

int DbusMenu::OnEventGroup(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenu* menu = static_cast<DbusMenu*>(self);
	std::vector<std::pair<int32, std::string>> events;
	int r = sd_bus_message_enter_container(call, 'a', "(isvu)");
	while (r >= 0 && (r = sd_bus_message_enter_container(call, 'r', "isvu")) > 0) {
		int32 id = 0;
		const char* event = nullptr;
		r = sd_bus_message_read(call, "is", &id, &event);
		if (r >= 0)
			events.emplace_back(id, event);
		if (r >= 0)
			r = sd_bus_message_skip(call, "vu");
		if (r >= 0)
			r = sd_bus_message_exit_container(call);
	}
	if (r >= 0)
		r = sd_bus_message_exit_container(call);
	if (r < 0)
		return r;
	std::vector<int32> unknown;
	for (const auto& [id, event] : events) {
		if (!menu->HandleEvent(id, event))
			unknown.push_back(id);
	}
	if (!events.empty() && unknown.size() == events.size())
		return UnknownId(error, unknown.front());
	sd_bus_message* reply = nullptr;
	r = sd_bus_message_new_method_return(call, &reply);
	MessageHandle owned(reply);
	if (r >= 0)
		r = sd_bus_message_append_array(reply, 'i', unknown.data(), unknown.size() * sizeof(int32));
	if (r < 0)
		return r;
	return sd_bus_send(nullptr, reply, nullptr);
}

int DbusMenu::OnAboutToShow(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenu* menu = static_cast<DbusMenu*>(self);
	int32 id = 0;
	int r = sd_bus_message_read(call, "i", &id);
	if (r < 0)
		return r;
	if (FindNode(menu->fLayout, id) == nullptr)
		return UnknownId(error, id);
	if (id == 0)
		menu->fHooks.opened();
	return sd_bus_reply_method_return(call, "b", int(menu->NeedsUpdate(call)));
}

int DbusMenu::OnAboutToShowGroup(sd_bus_message* call, void* self, sd_bus_error*)
{
	DbusMenu* menu = static_cast<DbusMenu*>(self);
	int r = 0;
	std::vector<int32> asked = ReadIds(call, &r);
	if (r < 0)
		return r;
	std::vector<int32> updates;
	std::vector<int32> unknown;
	bool needsUpdate = menu->NeedsUpdate(call);
	for (int32 id : asked) {
		if (FindNode(menu->fLayout, id) == nullptr)
			unknown.push_back(id);
		else if (needsUpdate)
			updates.push_back(id);
		if (id == 0)
			menu->fHooks.opened();
	}
	sd_bus_message* reply = nullptr;
	r = sd_bus_message_new_method_return(call, &reply);
	MessageHandle owned(reply);
	if (r >= 0)
		r = sd_bus_message_append_array(reply, 'i', updates.data(), updates.size() * sizeof(int32));
	if (r >= 0)
		r = sd_bus_message_append_array(reply, 'i', unknown.data(), unknown.size() * sizeof(int32));
	if (r < 0)
		return r;
	return sd_bus_send(nullptr, reply, nullptr);
}

bool DbusMenu::NeedsUpdate(sd_bus_message* call) const
{
	const char* sender = sd_bus_message_get_sender(call);
	auto served = fServed.find(sender != nullptr ? sender : "");
	return served == fServed.end() || served->second != fRevision;
}

void DbusMenu::Served(sd_bus_message* call)
{
	const char* sender = sd_bus_message_get_sender(call);
	std::string name = sender != nullptr ? sender : "";
	if (fServed.count(name) == 0) {
		// Panels come and go with their connections; the oldest is forgotten first.
		if (fServedOrder.size() >= kRememberedPeers) {
			fServed.erase(fServedOrder.front());
			fServedOrder.pop_front();
		}
		fServedOrder.push_back(name);
	}
	fServed[name] = fRevision;
}

} // namespace DeskbarHost
