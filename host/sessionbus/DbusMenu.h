// The menu of one tray item as com.canonical.dbusmenu at /MenuBar on the item's connection, from
// which the panel draws it. What it serves is the last snapshot of the view's own pop-up menu
// (Publish); the view builds that menu only while it opens it, so a panel about to show the menu
// makes the menu ask for a new snapshot (refresh), and a click on an entry goes back to the view
// as a choice by label (choose), replayed there as a person's click would be.
//
// Lives on the bus's thread (BusLoop.h) and goes before the connection does.
#pragma once

#include <InterfaceHost.h>

#include <functional>
#include <string>
#include <vector>

#include "BusLoop.h"
#include "MenuLayout.h"
#include "SdBus.h"

namespace DeskbarHost {

class DbusMenu {
public:
	struct Hooks {
		// A snapshot is wanted; it comes back through Publish (or never: the wait is bounded).
		std::function<void()> refresh;
		// The entry with this label was clicked in the panel.
		std::function<void(const std::string& label)> choose;
	};

	static constexpr const char* kPath = "/MenuBar";
	// How long AboutToShow waits for the snapshot that it asked for before it answers with what
	// it has.
	static constexpr bigtime_t kRefreshWait = 1000000;

	DbusMenu(BusLoop& loop, sd_bus* bus, Hooks hooks);
	// Answers the panels still waiting in AboutToShow.
	~DbusMenu();
	DbusMenu(const DbusMenu&) = delete;
	DbusMenu& operator=(const DbusMenu&) = delete;

	// Exports the object; false with the reason in *error.
	bool Export(std::string* error);

	// A snapshot of the view's menu: a changed one gets a new revision and LayoutUpdated (or,
	// when only properties changed, ItemsPropertiesUpdated); waiting AboutToShow calls then learn
	// whether anything changed since they asked.
	void Publish(const InterfaceHost::MenuDescription& menu);

	uint32 Revision() const { return fRevision; }
	const MenuNode& Layout() const { return fLayout; }

private:
	struct Waiting {
		MessageHandle call;
		uint32 revision;
		// Ids asked about (AboutToShowGroup); empty for AboutToShow.
		std::vector<int32> ids;
		std::vector<int32> unknown;
		bool group;
	};

	static int OnGetLayout(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnGetGroupProperties(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnGetProperty(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnEvent(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnEventGroup(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnAboutToShow(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnAboutToShowGroup(sd_bus_message* call, void* self, sd_bus_error* error);
	static int OnProperty(sd_bus* bus, const char* path, const char* interface, const char* property,
	                      sd_bus_message* reply, void* self, sd_bus_error* error);

	// False for an id that names no entry.
	bool HandleEvent(int32 id, const std::string& event);
	void Wait(Waiting waiting);
	void Answer(Waiting& waiting);
	void AnswerAll();

	BusLoop& fLoop;
	sd_bus* fBus;
	Hooks fHooks;
	SlotHandle fSlot;
	MenuIds fIds;
	MenuNode fLayout;
	uint32 fRevision = 1;
	std::vector<Waiting> fWaiting;
	BusLoop::TimerId fWaitTimer = 0;
};

} // namespace DeskbarHost
