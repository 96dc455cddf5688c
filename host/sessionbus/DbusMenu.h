// The menu of one tray item as com.canonical.dbusmenu at /MenuBar on the item's connection, from
// which the panel draws it. What it serves is the view's own pop-up menu as it stands (Publish,
// at every change), so that a panel that shows what it holds shows the view's menu; a panel
// opening it is told to the view's side (opened), and a click on an entry goes back to the view
// as a choice by label (choose), replayed there as a person's click would be.
//
// Lives on the bus's thread (BusLoop.h) and goes before the connection does.
#pragma once

#include <InterfaceHost.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BusLoop.h"
#include "MenuLayout.h"
#include "SdBus.h"

namespace DeskbarHost {

class DbusMenu {
public:
	struct Hooks {
		// A panel is showing the menu (AboutToShow or the "opened" event of its top level); it
		// may say so more than once for one opening.
		std::function<void()> opened;
		// The entry with this label was clicked in the panel.
		std::function<void(const std::string& label)> choose;
		// Whether the peer (its unique bus name) may choose now; a click of one that may not is
		// answered with LimitsExceeded and chooses nothing. Null: every click is taken.
		std::function<bool(const char* peer)> pace;
	};

	static constexpr const char* kPath = "/MenuBar";
	// The panels whose last layout DbusMenu remembers, to tell AboutToShow whether they need a
	// new one.
	static constexpr size_t kRememberedPeers = 64;

	DbusMenu(BusLoop& loop, sd_bus* bus, Hooks hooks);
	~DbusMenu();
	DbusMenu(const DbusMenu&) = delete;
	DbusMenu& operator=(const DbusMenu&) = delete;

	// Exports the object; false with the reason in *error.
	bool Export(std::string* error);

	// The view's menu as it stands now: a changed one gets a new revision and LayoutUpdated (and,
	// when only properties changed, ItemsPropertiesUpdated as well).
	void Publish(const InterfaceHost::MenuDescription& menu);

	uint32 Revision() const { return fRevision; }
	const MenuNode& Layout() const { return fLayout; }

private:
	static int OnGetLayout(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnGetGroupProperties(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnGetProperty(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnEvent(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnEventGroup(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnAboutToShow(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnAboutToShowGroup(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
	                      sd_bus_message* reply, void* self, sd_bus_error* error);

	enum class Handled { Done, UnknownId, Refused };
	Handled HandleEvent(int32 id, const std::string& event, const char* peer);
	// Whether the sender of `call` was last given a layout older than the one now.
	bool NeedsUpdate(sd_bus_message* call) const;
	void Served(sd_bus_message* call);

	BusLoop& fLoop;
	sd_bus* fBus;
	Hooks fHooks;
	SlotHandle fSlot;
	MenuIds fIds;
	MenuNode fLayout;
	uint32 fRevision = 1;
	// The revision last served to each panel, by its unique bus name, and the order they came in.
	std::map<std::string, uint32> fServed;
	std::deque<std::string> fServedOrder;
};

} // namespace DeskbarHost
