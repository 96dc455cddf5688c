// The desktop tray front end: each tray item as a StatusNotifierItem with its dbusmenu in the
// desktop's panel, each sound event also as a desktop notification and played through
// libcanberra, and the Sounds preferences as a window of the interface kit.
//
// Threads. One thread (BusLoop.h) owns every session-bus connection and all the state of the
// items on the bus. The tray window's thread only queues work for it and never waits for the
// desktop: pictures go out from a window listener, a menu that the front end's own click opened
// is answered at once from what was asked beforehand, and the view's menu is seen whenever it
// opens. What the panel asks of a view reaches it as a click on the view, as a person's would:
// Activate the primary button, SecondaryActivate the tertiary one, and the panel's menu opens the
// view's own menu with no choice (a snapshot) or with the label that was clicked (the replay).
//
// Made before the tray takes items and kept until the process ends; after Stop it does nothing.
#pragma once

#include <Messenger.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "BusLoop.h"
#include "CanberraSound.h"
#include "FrontEnd.h"
#include "HostCommand.h"
#include "IconPicture.h"
#include "SdBus.h"
#include "Tray.h"

namespace DeskbarHost {

class NameWatch;
class Notifier;
class StatusNotifierItem;

class DesktopTray : public FrontEnd {
public:
	// After a change back to the icon as the view draws it at rest, the item still counts as
	// blinking for this long: the blink inverts the icon at each pulse (once a second), and a
	// busy window may deliver a pulse late.
	static constexpr bigtime_t kBlinkSettle = 2500000;
	// A request for the view's menu whose menu has not opened in this time is dropped.
	static constexpr std::chrono::seconds kRequestLife{5};

	explicit DesktopTray(HostServices& services);
	~DesktopTray() override;
	DesktopTray(const DesktopTray&) = delete;
	DesktopTray& operator=(const DesktopTray&) = delete;

	const char* Name() const override { return "desktop tray"; }
	status_t Start() override;
	void Stop() override;

	void ItemAdded(const TrayItem& item) override;
	void ItemRemoved(int32 id, const std::string& name) override;
	void SoundPlayed(const std::string& event) override;
	void SoundsPreferencesOpened() override;
	void MenuOpened(const InterfaceHost::MenuDescription& menu) override;
	InterfaceHost::MenuChoice AnswerMenu(const InterfaceHost::MenuDescription& menu) override;

private:
	// The bus's side of an item.
	struct Entry;
	struct MenuRequest {
		MenuPick pick;
		std::chrono::steady_clock::time_point asked;
	};

	// Any thread.
	void Click(int32 id, uint32 buttons);
	// A secondary click on the item whose menu is answered with `pick` (none: a snapshot).
	void AskForMenu(int32 id, const MenuPick& pick);
	// The item whose view's frame holds `where` (screen coordinates); -1 for none.
	int32 ItemAt(BPoint where);
	void Complain(const std::string& text);

	// The tray window's thread.
	void CapturePictures();

	// The bus's thread.
	bool OpenBus(std::string* error);
	void CloseBus();
	void AddOnBus(const TrayItem& item, const IconPicture& atRest);
	void PictureOnBus(int32 id, const IconPicture& picture);
	void SoundOnBus(const std::string& event, int32 id, const std::string& soundId);
	void Acknowledge(int32 id);
	void SetAttention(Entry& entry, bool attention);
	void WatcherChanged(const std::string& owner);
	void UpdatePresence();

	HostServices& fServices;
	std::atomic<bool> fStopped{false};
	BusLoop fLoop;
	CanberraSound fSound;
	int32 fListener = 0;

	std::mutex fLock;
	// Guarded by fLock: the items in the tray, the pictures last handed to the bus, and the
	// menus asked for but not opened yet, by item.
	std::map<int32, TrayItem> fShown;
	std::map<int32, IconPicture> fPosted;
	std::map<int32, std::deque<MenuRequest>> fRequests;
	BMessenger fSoundsWindow;

	// The bus's thread only.
	BusHandle fBus;
	std::unique_ptr<NameWatch> fWatcher;
	std::unique_ptr<Notifier> fNotifier;
	std::map<int32, std::unique_ptr<Entry>> fEntries;
	bool fWatcherPresent = false;
	bool fSaidNoWatcher = false;
};

} // namespace DeskbarHost
