/*
 * Exports one tray icon on a bus connection of its own and registers it with the watcher. Open
 * sets up the object, the menu and the name request; the registration goes out once the name is
 * owned and Register has been called, whichever comes last. The setters store new state and then
 * send a signal without the value, or with just the status, and panels fetch the rest through
 * OnProperty. Clicks come back as method calls that pass Paced and end in the hooks.
 */
#include "StatusNotifierItem.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace DeskbarHost {

namespace {

constexpr const char* kPath = "/StatusNotifierItem";
constexpr const char* kInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// A watcher that does not answer a registration in this time is taken not to have the item.
constexpr uint64 kRegistrationTimeout = 5000000;
// RequestName's answers that make the name ours.
constexpr uint32 kPrimaryOwner = 1;
constexpr uint32 kAlreadyOwner = 4;

// Appends an array of width, height and pixel bytes. An empty list still gives a valid empty
// array, which the overlay and tooltip properties need.
int AppendPixmaps(sd_bus_message* m, const std::vector<IconPicture>& pictures)
{
	int r = sd_bus_message_open_container(m, 'a', "(iiay)");
	for (const IconPicture& picture : pictures) {
		if (r < 0)
			break;
		r = sd_bus_message_open_container(m, 'r', "iiay");
		if (r >= 0)
			r = sd_bus_message_append(m, "ii", picture.width, picture.height);
		if (r >= 0)
			r = sd_bus_message_append_array(m, 'y', picture.argb.data(), picture.argb.size());
		if (r >= 0)
			r = sd_bus_message_close_container(m);
	}
	return r < 0 ? r : sd_bus_message_close_container(m);
}

// A folder of this process's own, readable by the panels of the same user: in the runtime folder
// where there is one (private, and gone with the session), else below the temporary folder.
std::string MakeIconFolder()
{
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	// An unset or relative runtime folder is passed over, since panels get this path and have a
	// working folder of their own.
	std::string base = runtime != nullptr && runtime[0] == '/' ? runtime : "/tmp";
	std::string pattern = base + "/newsperch-icons-XXXXXX";
	// mkdtemp writes the final name over the X's, so it needs the string's own buffer. The folder
	// is made for this user only. An empty result means no folder, and icons then go out as
	// pixmaps alone.
	if (mkdtemp(pattern.data()) == nullptr)
		return "";
	return pattern;
}

} // namespace

StatusNotifierItem::StatusNotifierItem(BusLoop& loop, Identity identity, Hooks hooks,
                                       DbusMenu::Hooks menuHooks)
    : fLoop(loop), fIdentity(std::move(identity)), fHooks(std::move(hooks)), fMenuHooks(std::move(menuHooks))
{
	// Process id and item number keep the names of several items apart: process 4321 with number 2
	// gives "org.kde.StatusNotifierItem-4321-2".
	fBusName =
	        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(fIdentity.number);
}

StatusNotifierItem::~StatusNotifierItem()
{
	// The menu was given the bare bus pointer, so it goes while the connection is still open; then
	// the loop lets go of the connection before its handle closes it.
	fMenu.reset();
	if (fBus != nullptr)
		fLoop.Detach(fBus.get());
	if (!fIconFolder.empty()) {
		std::error_code error;
		// The form with an error code does not throw for a failed removal, which a destructor
		// could not let out.
		std::filesystem::remove_all(fIconFolder, error);
	}
}

bool StatusNotifierItem::Open(std::string* error)
{
	// Static because sd-bus keeps the pointer to the table for as long as the object is exported.
	// Properties marked CONST keep their value for the item's life; those without the mark may
	// change, and panels learn of it from the New signals.
	static const sd_bus_vtable vtable[] = {
	        SD_BUS_VTABLE_START(0),
	        SD_BUS_PROPERTY("Category", "s", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_PROPERTY("Id", "s", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_PROPERTY("Title", "s", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("Status", "s", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("WindowId", "i", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_PROPERTY("IconName", "s", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("IconThemePath", "s", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("IconPixmap", "a(iiay)", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("OverlayIconName", "s", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("AttentionIconName", "s", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("AttentionMovieName", "s", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("IconAccessibleDesc", "s", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("AttentionAccessibleDesc", "s", OnProperty, 0, 0),
	        SD_BUS_PROPERTY("ItemIsMenu", "b", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_PROPERTY("Menu", "o", OnProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	        SD_BUS_METHOD("ContextMenu", "ii", "", OnContextMenu, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("Activate", "ii", "", OnActivate, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("SecondaryActivate", "ii", "", OnSecondaryActivate, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("Scroll", "is", "", OnScroll, SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_METHOD("ProvideXdgActivationToken", "s", "", OnActivationToken,
	                      SD_BUS_VTABLE_UNPRIVILEGED),
	        SD_BUS_SIGNAL("NewTitle", "", 0),
	        SD_BUS_SIGNAL("NewIcon", "", 0),
	        SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
	        SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
	        SD_BUS_SIGNAL("NewToolTip", "", 0),
	        SD_BUS_SIGNAL("NewStatus", "s", 0),
	        SD_BUS_VTABLE_END,
	};

	fBus = OpenSessionBus("tray-item", error);
	if (fBus == nullptr)
		return false;
	// Without it the pixmaps still show the picture, scaled where a panel scales them.
	fIconFolder = MakeIconFolder();
	fMenu = std::make_unique<DbusMenu>(fLoop, fBus.get(), fMenuHooks);
	sd_bus_slot* slot = nullptr;
	// Object and menu are exported before the name is asked for, so that a panel that sees the
	// name finds both in place.
	int r = sd_bus_add_object_vtable(fBus.get(), &slot, kPath, kInterface, vtable, this);
	if (r < 0) {
		*error = BusErrorText(nullptr, r);
		return false;
	}
	fObject.reset(slot);
	if (!fMenu->Export(error))
		return false;
	// With no flags the request neither waits in a queue nor takes the name from an owner: a name
	// in use comes to OnNameAcquired as a refusal.
	r = sd_bus_request_name_async(fBus.get(), &slot, fBusName.c_str(), 0, OnNameAcquired, this);
	if (r < 0) {
		*error = BusErrorText(nullptr, r);
		return false;
	}
	fNameRequest.reset(slot);
	// A lost connection (the bus has gone) leaves the item without a panel; the front end hears of
	// it on its own connection.
	fLoop.Attach(fBus.get(), nullptr);
	return true;
}

// May come before or after the name is owned. The wish is kept, so that OnNameAcquired can send
// the registration if it is still early; a later call, for a new watcher, sends at once.
void StatusNotifierItem::Register()
{
	fWantsRegistration = true;
	if (fNameOwned)
		SendRegistration();
}

void StatusNotifierItem::SendRegistration()
{
	sd_bus_message* call = nullptr;
	int r = sd_bus_message_new_method_call(fBus.get(), &call, kWatcher, kWatcherPath, kWatcher,
	                                       "RegisterStatusNotifierItem");
	MessageHandle owned(call);
	// By the object's path, which names the caller's own connection: a watcher that is given
	// the well-known name watches that name as well, and GNOME's AppIndicator extension then
	// drops the properties it has just read and gives the item up.
	if (r >= 0)
		r = sd_bus_message_append(call, "s", kPath);
	sd_bus_slot* slot = nullptr;
	if (r >= 0)
		r = sd_bus_call_async(fBus.get(), &slot, call, OnRegistered, this, kRegistrationTimeout);
	if (r < 0) {
		// A call that cannot be sent is reported through the same hook as a refusal, so the hook
		// may run before Register returns.
		fHooks.registered(false, BusErrorText(nullptr, r));
		return;
	}
	// A registration still under way for an earlier watcher is dropped with its slot.
	fRegistration.reset(slot);
}

int StatusNotifierItem::OnNameAcquired(sd_bus_message* reply, void* self, sd_bus_error*)
{
	StatusNotifierItem* item = static_cast<StatusNotifierItem*>(self);
	item->fNameRequest.reset();
	const sd_bus_error* error = sd_bus_message_get_error(reply);
	uint32 answer = 0;
	// An error reply is not read for an answer. `answer` stays 0 when the reading fails, and that
	// is no success either.
	if (error != nullptr || sd_bus_message_read(reply, "u", &answer) < 0 ||
	    (answer != kPrimaryOwner && answer != kAlreadyOwner)) {
		item->fHooks.registered(false, "the name " + item->fBusName + " is not ours" +
		                                       (error != nullptr ? ": " + BusErrorText(error, 0) : ""));
		return 0;
	}
	// Set before the wish is looked at; from here on Register sends by itself.
	item->fNameOwned = true;
	if (item->fWantsRegistration)
		item->SendRegistration();
	return 0;
}

// Success is any reply that is not an error. When the time limit runs out, sd-bus delivers an
// error reply here, so a silent watcher is reported like one that refused.
int StatusNotifierItem::OnRegistered(sd_bus_message* reply, void* self, sd_bus_error*)
{
	StatusNotifierItem* item = static_cast<StatusNotifierItem*>(self);
	item->fRegistration.reset();
	const sd_bus_error* error = sd_bus_message_get_error(reply);
	item->fHooks.registered(error == nullptr, error != nullptr ? BusErrorText(error, 0) : "");
	return 0;
}

// Prepares everything a panel may fetch, the scaled pixmaps and the icon's file and name, and
// announces it last, because panels read the properties in answer to the signal.
void StatusNotifierItem::SetPicture(const IconPicture& picture)
{
	if (picture == fPicture)
		return;
	fPicture = picture;
	fSizes = AtPanelSizes(picture);
	// Cleared first, so that an empty picture, a missing folder or a failed write leaves no name
	// and panels use the pixmaps.
	fIconName.clear();
	if (!fIconFolder.empty() && !picture.Empty()) {
		std::string name = IconName(picture);
		// Found when the icon blinks back to a picture whose file was written with its other half;
		// nothing is written or removed then.
		if (std::find(fIconNames.begin(), fIconNames.end(), name) == fIconNames.end()) {
			// The blink's other half with it, before a panel asks for it; the pictures before
			// these go.
			IconPicture other = Inverted(picture);
			fIconNames = {name, IconName(other)};
			if (!WriteThemeIcon(fIconFolder, name, picture) ||
			    !WriteThemeIcon(fIconFolder, fIconNames[1], other))
				fIconNames.clear();
			RemoveThemeIconsBut(fIconFolder, fIconNames);
		}
		if (!fIconNames.empty())
			fIconName = name;
	}
	Announce();
}

// The status goes out with its new value. The icon follows only if the one shown in that state is
// out of date.
void StatusNotifierItem::SetAttention(bool attention)
{
	if (attention == fAttention)
		return;
	fAttention = attention;
	if (fBus != nullptr)
		sd_bus_emit_signal(fBus.get(), kPath, kInterface, "NewStatus", "s",
		                   attention ? "NeedsAttention" : "Active");
	Announce();
}

void StatusNotifierItem::Announce()
{
	// Panels keep an icon for each of the two states, so what was last announced is kept for each.
	// If the picture turns from A to B while calm, NewIcon goes out; when attention starts,
	// NewAttentionIcon follows, as B was not announced there; when it ends, nothing is sent, since
	// B already was.
	IconPicture& said = fAttention ? fAttentionIconSaid : fIconSaid;
	if (said == fPicture)
		return;
	said = fPicture;
	Emit(fAttention ? "NewAttentionIcon" : "NewIcon");
}

void StatusNotifierItem::SetToolTipText(const std::string& text)
{
	if (text == fToolTipText)
		return;
	fToolTipText = text;
	Emit("NewToolTip");
}

// Before Open there is no connection and no panel to tell: the state is kept, and panels read it
// after the registration.
void StatusNotifierItem::Emit(const char* signal)
{
	if (fBus != nullptr)
		sd_bus_emit_signal(fBus.get(), kPath, kInterface, signal, "");
}

// One getter serves the whole table and picks the value by name. What no branch takes is answered
// with an empty string, so a property of another type needs a branch here, or its reply will not
// match its signature.
int StatusNotifierItem::OnProperty(sd_bus*, const char*, const char*, const char* property,
                                   sd_bus_message* reply, void* self, sd_bus_error*)
{
	StatusNotifierItem* item = static_cast<StatusNotifierItem*>(self);
	std::string name = property;
	if (name == "Category")
		return sd_bus_message_append(reply, "s", "ApplicationStatus");
	if (name == "Id")
		return sd_bus_message_append(reply, "s", item->fIdentity.id.c_str());
	if (name == "Title")
		return sd_bus_message_append(reply, "s", item->fIdentity.title.c_str());
	if (name == "Status")
		return sd_bus_message_append(reply, "s", item->fAttention ? "NeedsAttention" : "Active");
	if (name == "WindowId")
		return sd_bus_message_append(reply, "i", int32(0));
	// Both states show the same picture; the difference between them lies in Status.
	if (name == "IconPixmap" || name == "AttentionIconPixmap")
		return AppendPixmaps(reply, item->fSizes);
	if (name == "IconName" || name == "AttentionIconName")
		return sd_bus_message_append(reply, "s", item->fIconName.c_str());
	if (name == "IconThemePath")
		return sd_bus_message_append(reply, "s", item->fIconFolder.c_str());
	if (name == "OverlayIconPixmap")
		return AppendPixmaps(reply, {});
	if (name == "IconAccessibleDesc")
		return sd_bus_message_append(reply, "s", item->fIdentity.title.c_str());
	// Title "News" with the tooltip "3 new" reads "News: 3 new"; without a tooltip the title
	// stands alone.
	if (name == "AttentionAccessibleDesc") {
		std::string text = item->fIdentity.title;
		if (!item->fToolTipText.empty())
			text += ": " + item->fToolTipText;
		return sd_bus_message_append(reply, "s", text.c_str());
	}
	// Four fields in the signature's order: icon name, pixmaps, title and text. The two icon
	// fields stay empty but must be written.
	if (name == "ToolTip") {
		int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
		if (r >= 0)
			r = sd_bus_message_append(reply, "s", "");
		if (r >= 0)
			r = AppendPixmaps(reply, {});
		if (r >= 0)
			r = sd_bus_message_append(reply, "ss", item->fIdentity.title.c_str(), item->fToolTipText.c_str());
		return r < 0 ? r : sd_bus_message_close_container(reply);
	}
	// sd-bus takes a "b" as an int.
	if (name == "ItemIsMenu")
		return sd_bus_message_append(reply, "b", 1);
	if (name == "Menu")
		return sd_bus_message_append(reply, "o", DbusMenu::kPath);
	// OverlayIconName, AttentionMovieName: none.
	return sd_bus_message_append(reply, "s", "");
}

// The click's position is not read. A refused call returns a negative number, and the panel gets
// the error that Paced filled in, not the errno. The hook runs before the reply is sent, so it
// holds up the bus's thread for as long as it takes.
int StatusNotifierItem::OnActivate(sd_bus_message* call, void* self, sd_bus_error* error)
{
	StatusNotifierItem* item = static_cast<StatusNotifierItem*>(self);
	if (!item->Paced(call, error))
		return -EBUSY;
	item->fHooks.activate();
	return sd_bus_reply_method_return(call, "");
}

int StatusNotifierItem::OnSecondaryActivate(sd_bus_message* call, void* self, sd_bus_error* error)
{
	StatusNotifierItem* item = static_cast<StatusNotifierItem*>(self);
	// Counted by the same hook as the other clicks, so switching buttons does not get round the
	// pace.
	if (!item->Paced(call, error))
		return -EBUSY;
	item->fHooks.secondaryActivate();
	return sd_bus_reply_method_return(call, "");
}

int StatusNotifierItem::OnContextMenu(sd_bus_message* call, void* self, sd_bus_error* error)
{
	StatusNotifierItem* item = static_cast<StatusNotifierItem*>(self);
	if (!item->Paced(call, error))
		return -EBUSY;
	// The panel is answered with an empty reply; the menu's contents are exported separately, at
	// the path that the Menu property gives.
	item->fHooks.contextMenu();
	return sd_bus_reply_method_return(call, "");
}

// Answered all the same: without a reply the caller would wait until its own time limit.
int StatusNotifierItem::OnScroll(sd_bus_message* call, void*, sd_bus_error*)
{
	// The view has nothing that scrolling would change.
	return sd_bus_reply_method_return(call, "");
}

int StatusNotifierItem::OnActivationToken(sd_bus_message* call, void*, sd_bus_error*)
{
	// The windows that the items open are the kit's; no one to hand the token to.
	return sd_bus_reply_method_return(call, "");
}

// Without a pace hook every click passes. The hook is given the sender's unique name, by which it
// can tell one panel from another. On false the error is already set, and the caller has only to
// return a failure.
bool StatusNotifierItem::Paced(sd_bus_message* call, sd_bus_error* error)
{
	if (!fHooks.pace || fHooks.pace(sd_bus_message_get_sender(call)))
		return true;
	sd_bus_error_set(error, SD_BUS_ERROR_LIMITS_EXCEEDED, "Clicks come faster than a person clicks");
	return false;
}

} // namespace DeskbarHost
