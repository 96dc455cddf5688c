// Desktop notifications (org.freedesktop.Notifications) of the sound events that the tray's items
// play. All the sounds of one event whose news has not been seen yet are one notification,
// replaced (replaces_id) as the news grows: summary the event's name, body how many times it
// sounded ("12 new") and the name of the newest news, image the item's icon. The news is seen
// when the front end says so (Seen: a click on the view, its menu opened) or when the
// notification's default action is invoked, which the front end hears as the acknowledgement
// that a click on the icon gives; only news after that opens a new notification, as does news
// after the notification was closed. Every call is asynchronous and has a time limit, so a
// session without a notification server never waits for one.
//
// Lives on the bus's thread (BusLoop.h) and goes before its connection does.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "IconPicture.h"
#include "NameWatch.h"
#include "SdBus.h"

namespace DeskbarHost {

// `text` with &, < and > escaped for the small HTML that servers read in a body.
std::string EscapeBodyMarkup(const std::string& text);

class Notifier {
public:
	static constexpr uint64 kCallTimeout = 3000000;

	struct Sound {
		std::string event;
		// The tray item whose view played it; -1 when it was no item's.
		int32 item = -1;
		// The theme's sound for the event, handed to a server that plays sounds itself; empty for
		// an event that plays none.
		std::string soundId;
		IconPicture image;
		// The name of the news that made it sound; empty when it is not known.
		std::string newest;
	};

	// `acknowledged` runs on the bus's thread with the items of the news whose notification's
	// default action was invoked. `complain` says a failure on standard error; it is called once
	// at most.
	Notifier(sd_bus* bus, std::function<void(const std::set<int32>& items)> acknowledged,
	         std::function<void(const std::string&)> complain);
	Notifier(const Notifier&) = delete;
	Notifier& operator=(const Notifier&) = delete;

	bool Start(std::string* error);
	void Sounded(const Sound& sound);
	// The news of `item` has been seen: the notification that tells it is done with.
	void Seen(int32 item);
	// The name of the item's newest news, which joins its view's menu just after its sound: a
	// notification of its unseen news shows it from now on, replaced if it was out already.
	void Newest(int32 item, const std::string& name);

	// Whether the server plays the sounds it is handed (its "sound" capability).
	bool ServerPlaysSound() const { return fPlaysSound; }

private:
	// The news of one event not seen yet.
	struct Unseen {
		Notifier* notifier = nullptr;
		std::string event;
		int32 count = 0;
		std::set<int32> items;
		std::string soundId;
		IconPicture image;
		std::string newest;
		// The server's id of the notification; 0 until it answered, and again once it closed.
		uint32 shown = 0;
		SlotHandle call;
		// The news grew while a call was under way: one more goes out when it is answered.
		bool grown = false;
	};

	static int OnCapabilities(sd_bus_message* reply, void* self, sd_bus_error* error);
	static int OnNotified(sd_bus_message* reply, void* unseen, sd_bus_error* error);
	static int OnAction(sd_bus_message* signal, void* self, sd_bus_error* error);
	static int OnClosed(sd_bus_message* signal, void* self, sd_bus_error* error);

	void ServerChanged(const std::string& owner);
	void Send(Unseen& unseen);
	void Complain(const std::string& text);
	Unseen* Shown(uint32 id);

	sd_bus* fBus;
	std::function<void(const std::set<int32>& items)> fAcknowledged;
	std::function<void(const std::string&)> fComplain;
	std::unique_ptr<NameWatch> fServer;
	SlotHandle fCapabilities;
	SlotHandle fActionMatch;
	SlotHandle fClosedMatch;
	// By event. The map's nodes stay put, so that a call under way can point at its own.
	std::map<std::string, Unseen> fUnseen;
	// Until the server says otherwise, bodies are escaped as if it read markup.
	bool fBodyMarkup = true;
	bool fPlaysSound = false;
	bool fComplained = false;
};

} // namespace DeskbarHost
