// The desktop tray front end: each tray item as a StatusNotifierItem with its dbusmenu in the
// desktop's panel, each sound event also as a desktop notification and played through
// libcanberra, and the Sounds preferences as a window of the interface kit.
//
// Threads. One thread (BusLoop.h) owns every session-bus connection and all the state of the
// items on the bus. The threads that raise the host's events only queue work for it and never
// wait for the desktop: each item's picture, blink and menu come from the view watcher
// (ViewWatcher.h) as they change. What the panel asks of a view reaches it as a click on the
// view, as a person's would: Activate the primary button, SecondaryActivate the tertiary one, and
// an entry chosen in the panel's copy of the menu is replayed in the view's own (MenuBroker.h).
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
#include "IconPicture.h"
#include "Pacer.h"
#include "SdBus.h"
#include "Tray.h"

namespace DeskbarHost {

class NameWatch;
class Notifier;
class StatusNotifierItem;

class DesktopTray : public FrontEnd {
public:
	// How long a notification waits for the name of the news that its sound announced.
	static constexpr bigtime_t kNewestWait = 150000;
	// What a peer may click, in the panel's item and its menu: a burst of this many, then one every
	// interval, as a person's clicks come.
	static constexpr int32 kClickBurst = 8;
	static constexpr std::chrono::milliseconds kClickInterval{250};
	// The panel says it opens the menu in several ways at once (AboutToShow, the "opened"
	// event, again for a prefetch); those within this time are one opening.
	static constexpr std::chrono::milliseconds kOpeningMerge{1000};

	explicit DesktopTray(HostServices& services);
	~DesktopTray() override;
	DesktopTray(const DesktopTray&) = delete;
	DesktopTray& operator=(const DesktopTray&) = delete;

	const char* Name() const override { return "desktop tray"; }
	MenuOrigin Origin() const override { return kSessionBusOrigin; }
	status_t Start() override;
	void Stop() override;

	void ItemAdded(const TrayItem& item) override;
	void ItemRemoved(const TrayItem& item) override;
	void PictureChanged(const TrayItem& item, const InterfaceHost::Pixels& picture) override;
	void AttentionChanged(const TrayItem& item, bool attention) override;
	void MenuChanged(const TrayItem& item, const InterfaceHost::MenuDescription& menu,
	                 uint32 revision) override;
	void SoundPlayed(const std::string& event, int32 item) override;
	void SoundsPreferencesOpened() override;

private:
	// The bus's side of an item.
	struct Entry;

	// Any thread: what a person does in the panel, done to the view.
	void Click(int32 id, uint32 buttons);
	void Complain(const std::string& text);

	// The bus's thread.
	bool OpenBus(std::string* error);
	void CloseBus();
	void AddOnBus(const TrayItem& item, const IconPicture& atRest);
	void MenuOpenedInPanel(int32 id);
	// Whether the peer may click the views now (Pacer.h); says once that one may not.
	bool Paced(const char* peer);
	void SoundOnBus(const std::string& event, int32 id, const std::string& soundId);
	void SetAttention(Entry& entry, bool attention);
	void WatcherChanged(const std::string& owner);
	void UpdatePresence();

	HostServices& fServices;
	std::atomic<bool> fStopped{false};
	BusLoop fLoop;
	CanberraSound fSound;
	Pacer fPacer{kClickBurst, kClickInterval};

	std::mutex fLock;
	// Guarded by fLock.
	BMessenger fSoundsWindow;

	// The bus's thread only.
	BusHandle fBus;
	std::unique_ptr<NameWatch> fWatcher;
	std::unique_ptr<Notifier> fNotifier;
	std::map<int32, std::unique_ptr<Entry>> fEntries;
	bool fWatcherPresent = false;
};

} // namespace DeskbarHost
