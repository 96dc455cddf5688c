// The replicant: a 16 by 16 view in the Deskbar's tray that polls the feed, blinks while it has
// news and lists the recent items in its pop-up menu. It lives in the Deskbar's process; every
// member but the constructors and Instantiate runs on the Deskbar window's thread.
#pragma once

#include <View.h>

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_set>

class BBitmap;
class BMessage;
class BPopUpMenu;

// The application signature: how the program finds its own file, and the archive's "add_on".
extern const char* GLOBAL_APP_SIG;
// The replicant's name, by which the Deskbar removes it; the archive's "class".
extern const char* VIEW_NAME;
// The sound event that announces a new item.
extern const char* SOUND_EVENT_NAME;

class DeskbarView : public BView {
public:
	// Name, frame and flags only, plus our own fields at rest (no menu, no icon): the Deskbar
	// only archives such a view and attaches the one rebuilt from the archive.
	DeskbarView();
	// Rebuilds the base view from `archive` and makes the (still empty) pop-up menu.
	explicit DeskbarView(BMessage* archive);
	~DeskbarView() override;

	// Accepts any archive; the caller owns the new view.
	static BArchivable* Instantiate(BMessage* archive);
	status_t Archive(BMessage* data, bool deep = true) const override;

	void MessageReceived(BMessage* message) override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void Pulse() override;

	static void AddToDeskbar();
	static void RemoveFromDeskbar();

	// Starts one feed check on a thread of its own; never waits for it.
	void CheckForUpdates();

private:
	void BuildMenu();
	void HandleItemNotification(BMessage* message);
	bool IsKnownItem(const char* name) const;
	void RememberDroppedItem(const char* name);
	void OpenURL(BMessage* message);
	void ReloadPollInterval();

	BBitmap* icon;    // owned; null without a mini icon or before attachment
	BPopUpMenu* menu; // owned
	uint32 pulseCount;
	uint32 pollInterval;
	bool hasNews;

	// Names of items that left the menu, oldest first, so that a feed longer than the menu
	// does not announce its older items again at every check.
	std::deque<std::string> droppedNames;
	std::unordered_set<std::string> droppedLookup;
};

extern "C" BView* instantiate_deskbar_item();

// The program's mini icon as a new 16 by 16 bitmap, or null; the caller owns it.
BBitmap* get_resource_bitmap();
