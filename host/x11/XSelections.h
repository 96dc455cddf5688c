// The X selections CLIPBOARD and PRIMARY for the kit's text views. What a view offers becomes
// ours on the display, until another client takes the selection: we then answer other clients'
// requests (TARGETS, TIMESTAMP, UTF8_STRING, STRING, TEXT; a large text in INCR steps). What a
// view asks for comes from our own copy while we own the selection, else is converted from its
// owner into a property of a window of ours (UTF8_STRING, else STRING; INCR included) and handed
// to every view that asked meanwhile. A paste that no owner answers is dropped; a request that
// finds one waiting longer than kPatience starts it again.
//
// Owned and used by the display's thread alone, which hands it every X event first. For its
// lifetime it is the kit's selection host (InterfaceHost.h); the kit's calls, on window threads,
// only queue work for the display's thread through `post` and never wait.
#pragma once

#include <InterfaceHost.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "XConnection.h"

namespace DeskbarHost {

class XSelections {
public:
	// Queues a task for the display's thread; false once that thread takes no more.
	typedef std::function<bool(std::function<void()>)> Poster;
	static constexpr std::chrono::seconds kPatience{2};
	static constexpr size_t kMostSendings = 8;

	XSelections(XConnection& x, Poster post);
	~XSelections();
	XSelections(const XSelections&) = delete;
	XSelections& operator=(const XSelections&) = delete;

	// True when the event was for the selections and is handled. The time of a person's input
	// events is noted (and the event left to others), as a selection is taken at such a time.
	bool Handle(const XEvent& event);

private:
	// A conversion from another owner, for the views waiting on it.
	struct Reading {
		bool active = false;
		Atom target = 0;
		bool incremental = false;
		std::string data;
		std::chrono::steady_clock::time_point started;
		std::vector<InterfaceHost::PasteRequest> waiting;
	};
	// A large answer to another client, put a part at a time as it deletes the last one.
	struct Sending {
		Atom type = 0;
		std::string data;
		size_t sent = 0;
	};

	void Offer(InterfaceHost::Selection selection, const std::string& text);
	void Request(const InterfaceHost::PasteRequest& request);
	void Answer(const XSelectionRequestEvent& request);
	// Puts the answer to one target into `property`; false when we cannot give it.
	bool Convert(::Window requestor, Atom property, Atom target, InterfaceHost::Selection selection);
	void Converted(const XSelectionEvent& event);
	void ReadPart(Atom selection);
	void Finish(InterfaceHost::Selection selection, bool ok);
	void SendPart(::Window requestor, Atom property);
	void StartReading(InterfaceHost::Selection selection, Atom target);
	Atom AtomOf(InterfaceHost::Selection selection);
	Atom PropertyOf(InterfaceHost::Selection selection);
	bool Which(Atom selection, InterfaceHost::Selection* which);

	XConnection& fX;
	const Poster fPost;
	::Window fWindow = 0;
	// The largest part one property change may carry.
	size_t fChunk;
	Time fLastTime = CurrentTime;

	// Indexed by the selection: clipboard, primary.
	bool fOwned[2] = {false, false};
	std::string fText[2];
	Time fSince[2] = {CurrentTime, CurrentTime};
	Reading fReading[2];
	std::map<std::pair<::Window, Atom>, Sending> fSending;

	int32 fOwnerToken = 0;
	int32 fReaderToken = 0;
};

} // namespace DeskbarHost
