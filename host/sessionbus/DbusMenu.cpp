/*
 * Serves a tray menu on the bus as a dbusmenu object and turns what panels report back into calls
 * of the hooks. Publish builds a tree of nodes with ids from a menu description, compares it with
 * the last one and, if it differs, raises the revision and emits the signals that make panels
 * fetch again. The static handlers find the object through the vtable's user pointer and answer
 * from that same tree. The revision each remembered peer last fetched decides what the AboutToShow
 * calls answer. Nothing here takes a lock, so Publish belongs on the thread that processes the
 * bus.
 */
#include "DbusMenu.h"

#include <algorithm>
#include <cerrno>

#include "PeerArguments.h"

namespace DeskbarHost {

namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";
// An entry travels as its id, its properties and its children, each child a variant that holds
// this same structure again. D-Bus signatures cannot recurse, so the variant carries the nesting.
constexpr const char* kNodeSignature = "(ia{sv}av)";

int AppendValue(sd_bus_message* m, const MenuValue& value)
{
	// A D-Bus boolean is read from the variable arguments as an int, hence the conversion. What is
	// neither bool nor int32 has to be a string, or std::get throws.
	if (const bool* truth = std::get_if<bool>(&value))
		return sd_bus_message_append(m, "v", "b", int(*truth));
	if (const int32* number = std::get_if<int32>(&value))
		return sd_bus_message_append(m, "v", "i", *number);
	return sd_bus_message_append(m, "v", "s", std::get<std::string>(value).c_str());
}

// a{sv} of the node's properties that `names` chose.
int AppendProperties(sd_bus_message* m, const MenuProperties& properties, const NameChoice& names)
{
	// A property is one dictionary entry, a name and a variant. A failed append stops the work at
	// the next turn of the loop, and the return after the loop catches a failure in the last
	// entry.
	int r = sd_bus_message_open_container(m, 'a', "{sv}");
	for (const auto& [name, value] : properties) {
		if (r < 0)
			return r;
		if (!names.Includes(name))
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
int AppendNode(sd_bus_message* m, const MenuNode& node, int32 depth, const NameChoice& names)
{
	int r = sd_bus_message_open_container(m, 'r', "ia{sv}av");
	if (r >= 0)
		r = sd_bus_message_append(m, "i", node.id);
	if (r >= 0)
		r = AppendProperties(m, node.properties, names);
	// The array of children is opened and closed even at depth 0, because the signature demands
	// it; a node cut off there shows an empty array.
	if (r >= 0)
		r = sd_bus_message_open_container(m, 'a', "v");
	if (depth != 0) {
		for (const MenuNode& child : node.children) {
			if (r < 0)
				break;
			r = sd_bus_message_open_container(m, 'v', kNodeSignature);
			// The depth counts down by one for each level, and -1 stays -1 so that it never
			// reaches 0. With depth 1 the node's children are written with depth 0, so they appear
			// with their properties but without children of their own.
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

// Lists the node and everything below it, parents before their children. The pointers lead into
// the tree itself and hold only until the layout is replaced.
void Collect(const MenuNode& node, std::vector<const MenuNode*>* out)
{
	out->push_back(&node);
	for (const MenuNode& child : node.children)
		Collect(child, out);
}

// The event if it is one that the menu acts on, else nothing: the others are not kept.
std::string Known(const char* event)
{
	static const NameSet events = {"clicked", "opened"};
	auto found = events.find(std::string_view(event));
	// An unlisted event becomes an empty string, which HandleEvent matches with no action but
	// still checks for its id. The group's answer can thus name unknown ids for such events too.
	return found != events.end() ? *found : std::string();
}

// Sets the error and returns it as a negative number, so a handler can return the result directly
// and sd-bus sends the error to the caller.
int UnknownId(sd_bus_error* error, int32 id)
{
	return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "No menu entry has the id %d", int(id));
}

} // namespace

DbusMenu::DbusMenu(BusLoop& loop, sd_bus* bus, Hooks hooks) : fLoop(loop), fBus(bus), fHooks(std::move(hooks))
{
	// Until the first Publish, peers are answered from this default node, already marked as one
	// that opens a submenu.
	fLayout.properties["children-display"] = std::string("submenu");
}

DbusMenu::~DbusMenu() = default;

bool DbusMenu::Export(std::string* error)
{
	// Static because sd-bus keeps a pointer to the table instead of copying it, so it must last as
	// long as the registration.
	static const sd_bus_vtable vtable[] = {
	        SD_BUS_VTABLE_START(0),
	        SD_BUS_PROPERTY("Version", "u", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_PROPERTY("TextDirection", "s", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_PROPERTY("Status", "s", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_PROPERTY("IconThemePath", "as", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        // What each method reads of a peer's lists, and how much (PeerArguments.h): property
	        // names up to kMostNames, those no entry has passed over; ids up to kMostIds; events
	        // up to kMostEvents, each one's data up to kMostDataValues values and never kept.
	        SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", OnGetLayout, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", OnGetGroupProperties,
	                      SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("GetProperty", "is", "v", OnGetProperty, SD_BUS_VTABLE_UNPRIVILEGED),
	        // The data is not read: nothing follows it.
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
	// `this` comes back as the `self` argument of each method handler, so the object must stay at
	// its address while the slot is held.
	int r = sd_bus_add_object_vtable(fBus, &slot, kPath, kInterface, vtable, this);
	if (r < 0) {
		*error = BusErrorText(nullptr, r);
		return false;
	}
	// The registration lives as long as the slot: letting go of it takes the object off the bus.
	fSlot.reset(slot);
	return true;
}

// A description that gives the same tree costs nothing: the revision stays and no signal goes out,
// so panels do not fetch again for it.
void DbusMenu::Publish(const InterfaceHost::MenuDescription& menu)
{
	MenuNode layout = fIds.Build(menu);
	if (layout == fLayout)
		return;
	// Both comparisons need the old tree, so they come before the move that replaces it.
	bool sameShape = SameShape(layout, fLayout);
	PropertyChanges changes = DiffProperties(fLayout, layout);
	fLayout = std::move(layout);
	// Raised before the signal is sent, so that the signal, the later GetLayout replies and
	// NeedsUpdate agree on the number.
	fRevision++;
	// Every change is a new layout: some panels refetch only on LayoutUpdated.
	sd_bus_emit_signal(fBus, kPath, kInterface, "LayoutUpdated", "ui", fRevision, int32(0));
	// Property changes are sent by id only when both trees have the same shape. Otherwise
	// LayoutUpdated alone tells panels to fetch the tree.
	if (sameShape && !changes.Empty()) {
		sd_bus_message* signal = nullptr;
		int r = sd_bus_message_new_signal(fBus, &signal, kPath, kInterface, "ItemsPropertiesUpdated");
		// Owns the message from here on, whichever step fails. In the chain below, a negative `r`
		// skips the remaining steps.
		MessageHandle owned(signal);
		if (r >= 0)
			r = sd_bus_message_open_container(signal, 'a', "(ia{sv})");
		for (const auto& [id, properties] : changes.updated) {
			if (r >= 0)
				r = sd_bus_message_open_container(signal, 'r', "ia{sv}");
			if (r >= 0)
				r = sd_bus_message_append(signal, "i", id);
			// No peer has chosen names for a signal, so a default choice is passed.
			if (r >= 0)
				r = AppendProperties(signal, properties, NameChoice());
			if (r >= 0)
				r = sd_bus_message_close_container(signal);
		}
		if (r >= 0)
			r = sd_bus_message_close_container(signal);
		// The second array holds, for each id, just the names of properties that are gone, since
		// they have no value left to send.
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
		// Only a message built to its end is sent. If building failed, LayoutUpdated has already
		// gone out.
		if (r >= 0)
			sd_bus_send(fBus, signal, nullptr);
	}
}

// One getter answers for the four properties in the vtable. None depends on the object, which is
// why they can be declared constant.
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
	// What remains is IconThemePath; the 0 is the number of strings that follow, so the array is
	// empty.
	return sd_bus_message_append(reply, "as", 0);
}

int DbusMenu::OnGetLayout(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenu* menu = static_cast<DbusMenu*>(self);
	int32 parent = 0;
	int32 depth = -1;
	// The arguments must be read in the order of the signature: the two numbers first, then the
	// list of names that ReadNames takes from the same message.
	int r = sd_bus_message_read(call, "ii", &parent, &depth);
	if (r < 0)
		return r;
	NameChoice names;
	r = ReadNames(call, MenuPropertyNames(), kMostNames, &names, error);
	if (r < 0)
		return r;
	const MenuNode* node = FindNode(menu->fLayout, parent);
	if (node == nullptr)
		return UnknownId(error, parent);
	// Only a fetch from the root counts as having the current layout. A peer that fetched one
	// submenu may still hold old entries elsewhere.
	if (parent == 0)
		menu->Served(call);
	sd_bus_message* reply = nullptr;
	r = sd_bus_message_new_method_return(call, &reply);
	MessageHandle owned(reply);
	if (r >= 0)
		r = sd_bus_message_append(reply, "u", menu->fRevision);
	// Any negative depth is taken as -1, the whole subtree.
	if (r >= 0)
		r = AppendNode(reply, *node, depth < 0 ? -1 : depth, names);
	if (r < 0)
		return r;
	// Without a bus argument, sd-bus sends the reply on the connection the message belongs to.
	return sd_bus_send(nullptr, reply, nullptr);
}

int DbusMenu::OnGetGroupProperties(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenu* menu = static_cast<DbusMenu*>(self);
	std::vector<int32> ids;
	int r = ReadIds(call, kMostIds, &ids, error);
	if (r < 0)
		return r;
	NameChoice names;
	r = ReadNames(call, MenuPropertyNames(), kMostNames, &names, error);
	if (r < 0)
		return r;
	std::vector<const MenuNode*> nodes;
	// An empty list of ids asks for all entries, the root included.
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
	// A name is copied only when some entry may have it, and said back only in part.
	auto known = MenuPropertyNames().find(std::string_view(name));
	// The lookup takes two steps: the name must be a known property name, and this node must have
	// it. Either miss gives the same error.
	auto found = known != MenuPropertyNames().end() ? node->properties.find(*known) : node->properties.end();
	if (found == node->properties.end())
		return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "The entry %d has no property %.64s",
		                         int(id), name);
	sd_bus_message* reply = nullptr;
	r = sd_bus_message_new_method_return(call, &reply);
	MessageHandle owned(reply);
	if (r >= 0)
		r = AppendValue(reply, found->second);
	if (r < 0)
		return r;
	return sd_bus_send(nullptr, reply, nullptr);
}

// Shared by Event and EventGroup, so both follow the same rules. A click on an entry that cannot
// be chosen is Done without any effect, and it is not counted against the peer's pace.
DbusMenu::Handled DbusMenu::HandleEvent(int32 id, const std::string& event, const char* peer)
{
	const MenuNode* node = FindNode(fLayout, id);
	if (node == nullptr)
		return Handled::UnknownId;
	if (event == "clicked" && node->choosable) {
		// The pace hook may be absent, which allows every click. The other two hooks are called
		// without a test, so the owner must set them.
		if (fHooks.pace && !fHooks.pace(peer))
			return Handled::Refused;
		// Copied: the hook may lead to a new snapshot that replaces the node.
		std::string label = node->label;
		fHooks.choose(label);
	} else if (event == "opened" && id == 0) {
		fHooks.opened();
	}
	// "closed" and "hovered" choose nothing: a menu closed without a click leaves the view as it was.
	return Handled::Done;
}

namespace {

int TooFast(sd_bus_error* error)
{
	return sd_bus_error_set(error, SD_BUS_ERROR_LIMITS_EXCEEDED, "Clicks come faster than a person clicks");
}

} // namespace

int DbusMenu::OnEvent(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenu* menu = static_cast<DbusMenu*>(self);
	int32 id = 0;
	const char* event = nullptr;
	// Only the id and the event name are read; the data and the timestamp stay unread in the
	// message.
	int r = sd_bus_message_read(call, "is", &id, &event);
	if (r < 0)
		return r;
	std::string name = event;
	switch (menu->HandleEvent(id, name, sd_bus_message_get_sender(call))) {
	case Handled::UnknownId:
		return UnknownId(error, id);
	case Handled::Refused:
		return TooFast(error);
	case Handled::Done:
		break;
	}
	return sd_bus_reply_method_return(call, "");
}

int DbusMenu::OnEventGroup(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenu* menu = static_cast<DbusMenu*>(self);
	// All are read before any is handled: a group refused is a group not acted on.
	std::vector<std::pair<int32, std::string>> events;
	int r = sd_bus_message_enter_container(call, 'a', "(isvu)");
	// sd_bus_message_at_end gives 0 while elements remain, a positive number at the end and a
	// negative one on error, so the loop ends in both latter cases and the check after it tells
	// them apart.
	while (r >= 0 && (r = sd_bus_message_at_end(call, 0)) == 0) {
		// Tested before the next element is read: a group of exactly kMostEvents passes, and one
		// more refuses it whole.
		if (events.size() == kMostEvents)
			return sd_bus_error_setf(error, SD_BUS_ERROR_LIMITS_EXCEEDED, "More than %zu events in one group",
			                         kMostEvents);
		int32 id = 0;
		const char* event = nullptr;
		// The budget starts afresh for each event, so one with much data takes nothing from the
		// next.
		size_t budget = kMostDataValues;
		r = sd_bus_message_enter_container(call, 'r', "isvu");
		if (r >= 0)
			r = sd_bus_message_read(call, "is", &id, &event);
		if (r >= 0)
			events.emplace_back(id, Known(event));
		if (r >= 0)
			r = SkipValue(call, &budget, error);
		if (r >= 0)
			r = sd_bus_message_skip(call, "u");
		if (r >= 0)
			r = sd_bus_message_exit_container(call);
	}
	if (r >= 0)
		r = sd_bus_message_exit_container(call);
	if (r < 0)
		return r;
	std::vector<int32> unknown;
	bool refused = false;
	// A refused click does not end the loop: the events after it are still handled, and the
	// refusal is reported once at the end, ahead of any unknown ids.
	for (const auto& [id, event] : events) {
		switch (menu->HandleEvent(id, event, sd_bus_message_get_sender(call))) {
		case Handled::UnknownId:
			unknown.push_back(id);
			break;
		case Handled::Refused:
			refused = true;
			break;
		case Handled::Done:
			break;
		}
	}
	// The clicks within the pace were taken; the peer learns that the rest were not.
	if (refused)
		return TooFast(error);
	// The call fails only if no event named an existing entry. With three events and two unknown
	// ids it succeeds and returns those two; an empty group succeeds with an empty list.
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
	// The hook runs before NeedsUpdate is asked, so a menu published from within the hook already
	// counts in the answer.
	if (id == 0)
		menu->fHooks.opened();
	return sd_bus_reply_method_return(call, "b", int(menu->NeedsUpdate(call)));
}

int DbusMenu::OnAboutToShowGroup(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenu* menu = static_cast<DbusMenu*>(self);
	std::vector<int32> asked;
	int r = ReadIds(call, kMostIds, &asked, error);
	if (r < 0)
		return r;
	std::vector<int32> updates;
	std::vector<int32> unknown;
	// One answer serves the whole group, because revisions are remembered for each peer and not
	// for each entry.
	bool needsUpdate = menu->NeedsUpdate(call);
	for (int32 id : asked) {
		// An id goes into one list at most. For ids 0, 4 and 99, where 99 names nothing, a peer
		// with an old layout gets updates 0 and 4 and unknown 99; a peer that is up to date gets
		// no updates and still unknown 99.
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
	// True for a peer that is not remembered, and for one whose last root fetch had another
	// revision: served at 6 with the layout now at 7, it must fetch again.
	return served == fServed.end() || served->second != fRevision;
}

// Keeps fServed and fServedOrder on the same set of names, so that forgetting the front of the
// queue also frees its entry in the map. A forgotten peer loses little: NeedsUpdate tells it to
// fetch once more.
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
		// A name is queued only when it is new. Fetching again does not move it back, so age
		// counts from the first fetch and not from the latest.
		fServedOrder.push_back(name);
	}
	fServed[name] = fRevision;
}

} // namespace DeskbarHost
