// The Deskbar, as seen by applications: asks the Deskbar host of this desktop session (a program of
// its own, `deskbar`) to add a replicant from an add-on's file or to remove one. Each call is one
// request to the host and waits for its answer at most five seconds; nothing is kept between
// calls, so a BDeskbar is cheap to make and may be used from any thread.
//
// The link's errors, the same for every call:
//   B_NAME_NOT_FOUND    no host runs for this user
//   B_TIMED_OUT         the host did not answer in time
//   B_PERMISSION_DENIED the host refused the request (it serves its own user only)
//   B_BAD_DATA          the host's answer could not be read
//   B_BUSY              the tray window's queue stayed full for two seconds (a menu waits)
#pragma once

#include <Entry.h>
#include <SupportDefs.h>

class BDeskbar {
public:
	BDeskbar() = default;
	BDeskbar(const BDeskbar&) = delete;
	BDeskbar& operator=(const BDeskbar&) = delete;

	// True when a host answers.
	bool IsRunning() const;

	// Has the host load `addOn` as an add-on, make its view with the exported
	// instantiate_deskbar_item, rebuild that view from its archive and show the rebuilt view in
	// the tray. B_OK and, when `id` is given, the item's id in *id. Besides the link's errors:
	// B_BAD_VALUE for a null `addOn`; B_ENTRY_NOT_FOUND when the reference is empty or names no
	// file; B_NOT_AN_EXECUTABLE when the file cannot be loaded as an add-on; B_BAD_TYPE when it
	// has no instantiate_deskbar_item or its view cannot be rebuilt from its archive;
	// B_NAME_IN_USE when the tray already shows an item of the view's name. The sound events
	// that this process registered (add_system_beep_event) go with the request, so that the
	// desktop's Sounds preferences know them; B_NOT_ALLOWED, and nothing added, when they are
	// more than the host takes from one item (kDeskbarMaxBeepEvents, 256).
	status_t AddItem(entry_ref* addOn, int32* id = nullptr);

	// Removes the item with this name (the view's name) or id: the host detaches the view and
	// destroys it soon after answering, so a view may ask for its own removal. B_OK; B_BAD_VALUE
	// for a null name; B_NAME_NOT_FOUND (also) when no such item is shown.
	status_t RemoveItem(const char* name);
	status_t RemoveItem(int32 id);

	// False also when no host answers.
	bool HasItem(const char* name) const;
	bool HasItem(int32 id) const;
	// The number of items in the tray; 0 when no host answers.
	int32 CountItems() const;
};
