/*
 * Runs copy and paste as two state machines driven by X events. Going out, Offer keeps the text
 * and claims the selection, then SelectionRequest events lead through Answer to Convert, and
 * SendPart continues a large transfer. Coming in, Request either answers from the kept text or
 * begins a conversion that passes from StartReading through Converted and ReadPart to Finish.
 * Handle moves both along and notes the server times that later claims and conversions are stamped
 * with. The state is held per selection, so a clipboard read and a primary read can run side by
 * side.
 */
#include "XSelections.h"

#include <algorithm>

namespace DeskbarHost {

using InterfaceHost::PasteRequest;
using InterfaceHost::Selection;

namespace {

size_t IndexOf(Selection selection)
{
	return selection == Selection::Clipboard ? 0 : 1;
}

// STRING is Latin-1: the characters beyond it cannot go that way and become "?".
std::string Latin1FromUtf8(const std::string& text)
{
	std::string out;
	for (size_t at = 0; at < text.size();) {
		unsigned char lead = static_cast<unsigned char>(text[at]);
		if (lead < 0x80) {
			out += char(lead);
			at++;
			continue;
		}
		// Two-byte sequences are the ones that can hold a Latin-1 character: C3 A9 gives (0x03 <<
		// 6) | 0x29 = 0xE9. Longer ones, and one cut off by the end of the text, leave point at 0
		// and yield a single "?". Points 0x80 to 0x9f become "?" as well.
		size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
		unsigned long point = 0;
		if (length == 2 && at + 1 < text.size())
			point = ((lead & 0x1fu) << 6) | (static_cast<unsigned char>(text[at + 1]) & 0x3fu);
		out += point >= 0xa0 && point <= 0xff ? char(point) : '?';
		at += length;
	}
	return out;
}

std::string Utf8FromLatin1(const std::string& text)
{
	std::string out;
	for (unsigned char c : text) {
		if (c < 0x80) {
			out += char(c);
		} else {
			// The reverse of the above: 0xE9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9. Each byte
			// is a whole character, so a text may be converted part by part.
			out += char(0xc0 | (c >> 6));
			out += char(0x80 | (c & 0x3f));
		}
	}
	return out;
}

} // namespace

XSelections::XSelections(XConnection& x, Poster post) : fX(x), fPost(std::move(post))
{
	Display* display = fX.display();
	XSetWindowAttributes attributes = {};
	// Without this mask no PropertyNotify would arrive for our window, and an incremental read
	// would stop after its first step.
	attributes.event_mask = PropertyChangeMask;
	// Never mapped: it owns our selections and receives what their owners convert for us.
	fWindow = XCreateWindow(display, fX.Root(), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask,
	                        &attributes);
	// Zero means the server has no extended requests, and the ordinary limit then counts. A limit
	// of 65535 units gives 262140 - 1024 = 261116 bytes a part; larger limits are capped at 262144
	// - 1024 = 261120.
	long most = XExtendedMaxRequestSize(display);
	if (most == 0)
		most = XMaxRequestSize(display);
	// A request is counted in 4-byte units; keep room for the request's own fields.
	fChunk = std::clamp(size_t(most) * 4, size_t(4096), size_t(1) << 18) - 1024;

	// Both handlers capture their arguments by value, since the queued task runs after the kit's
	// call has returned.
	fOwnerToken =
	        InterfaceHost::SelectionOwners().Install([this](Selection selection, const std::string& text) {
		        fPost([this, selection, text] { Offer(selection, text); });
	        });
	fReaderToken = InterfaceHost::SelectionReaders().Install(
	        [this](const PasteRequest& request) { fPost([this, request] { Request(request); }); });
}

XSelections::~XSelections()
{
	InterfaceHost::SelectionOwners().Remove(fOwnerToken);
	InterfaceHost::SelectionReaders().Remove(fReaderToken);
	if (fWindow != 0 && !fX.Lost())
		XDestroyWindow(fX.display(), fWindow);
}

bool XSelections::Handle(const XEvent& event)
{
	switch (event.type) {
	case KeyPress:
	case KeyRelease:
		fLastTime = event.xkey.time;
		return false;
	case ButtonPress:
	case ButtonRelease:
		fLastTime = event.xbutton.time;
		return false;
	case MotionNotify:
		fLastTime = event.xmotion.time;
		return false;
	case SelectionClear: {
		Selection which;
		if (event.xselectionclear.window != fWindow || !Which(event.xselectionclear.selection, &which))
			return false;
		// From here on Request asks the new owner instead of pasting our old text.
		fOwned[IndexOf(which)] = false;
		fText[IndexOf(which)].clear();
		return true;
	}
	case SelectionRequest:
		if (event.xselectionrequest.owner != fWindow)
			return false;
		Answer(event.xselectionrequest);
		return true;
	case SelectionNotify:
		if (event.xselection.requestor != fWindow)
			return false;
		Converted(event.xselection);
		return true;
	case PropertyNotify: {
		const XPropertyEvent& change = event.xproperty;
		if (change.window == fWindow) {
			fLastTime = change.time;
			// The property tells which read the part belongs to. Our own deletions arrive here
			// too, as PropertyDelete, and must not trigger a read. The first answer is left to
			// SelectionNotify, as incremental is not yet set then.
			for (Selection which : {Selection::Clipboard, Selection::Primary}) {
				Reading& reading = fReading[IndexOf(which)];
				if (reading.active && reading.incremental && change.atom == PropertyOf(which) &&
				    change.state == PropertyNewValue)
					ReadPart(AtomOf(which));
			}
			return true;
		}
		auto sending = fSending.find({change.window, change.atom});
		if (sending == fSending.end())
			return false;
		// The deletion means that the requestor has taken the last part. Our own writes come back
		// as PropertyNewValue and need no action.
		if (change.state == PropertyDelete)
			SendPart(change.window, change.atom);
		return true;
	}
	default:
		return false;
	}
}

void XSelections::Offer(Selection selection, const std::string& text)
{
	size_t index = IndexOf(selection);
	fText[index] = text;
	Display* display = fX.display();
	XSetSelectionOwner(display, AtomOf(selection), fWindow, fLastTime);
	// XSetSelectionOwner reports nothing, and the server ignores a claim older than the current
	// owner's, so the result is read back. After a refused claim the kept text goes unused,
	// because Request and Answer both check fOwned.
	fOwned[index] = XGetSelectionOwner(display, AtomOf(selection)) == fWindow;
	fSince[index] = fLastTime;
}

void XSelections::Request(const PasteRequest& request)
{
	size_t index = IndexOf(request.selection);
	if (fOwned[index]) {
		InterfaceHost::AnswerSelection(request, fText[index]);
		return;
	}
	Reading& reading = fReading[index];
	// Queued before the checks, so a request joins a read under way. When that read has stalled,
	// the restart keeps the earlier waiters and they share its result. The patience runs from the
	// last progress, as ReadPart renews started with each part.
	reading.waiting.push_back(request);
	if (reading.active && std::chrono::steady_clock::now() - reading.started < kPatience)
		return;
	if (XGetSelectionOwner(fX.display(), AtomOf(request.selection)) == 0) {
		// Nobody holds it: there is nothing to paste.
		Finish(request.selection, false);
		return;
	}
	StartReading(request.selection, fX.atom("UTF8_STRING"));
}

void XSelections::StartReading(Selection selection, Atom target)
{
	Reading& reading = fReading[IndexOf(selection)];
	reading.active = true;
	reading.incremental = false;
	reading.target = target;
	reading.data.clear();
	reading.started = std::chrono::steady_clock::now();
	Display* display = fX.display();
	// Clears what an abandoned read may have left, so that it is not taken for the new answer. The
	// waiting list is kept, which lets the STRING retry serve the same requests.
	XDeleteProperty(display, fWindow, PropertyOf(selection));
	XConvertSelection(display, AtomOf(selection), target, PropertyOf(selection), fWindow, fLastTime);
}

void XSelections::Converted(const XSelectionEvent& event)
{
	Selection which;
	if (!Which(event.selection, &which))
		return;
	Reading& reading = fReading[IndexOf(which)];
	// Drops a late reply to an earlier target, such as one for UTF8_STRING after the retry with
	// STRING began.
	if (!reading.active || event.target != reading.target)
		return;
	if (event.property == 0) {
		// The owner has no UTF-8 for us; older programs still give Latin-1.
		if (reading.target == fX.atom("UTF8_STRING"))
			StartReading(which, XA_STRING);
		else
			Finish(which, false);
		return;
	}
	ReadPart(event.selection);
}

void XSelections::ReadPart(Atom selection)
{
	Selection which;
	if (!Which(selection, &which))
		return;
	Reading& reading = fReading[IndexOf(which)];
	Display* display = fX.display();
	// The length asked for below is in 4-byte units and covers the whole property at once, so
	// after is not consulted.
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	// Deleting what we read is what tells an incremental sender to put the next part.
	if (XGetWindowProperty(display, fWindow, PropertyOf(which), 0, 0x7fffffff, True, AnyPropertyType, &type,
	                       &format, &count, &after, &data) != Success) {
		Finish(which, false);
		return;
	}
	// An INCR announcement has format 32 and thus yields no bytes here; its type alone matters.
	size_t bytes = format == 8 ? count : 0;
	std::string part(reinterpret_cast<const char*>(data), data != nullptr ? bytes : 0);
	if (data != nullptr)
		XFree(data);
	if (!reading.incremental && type == fX.atom("INCR")) {
		reading.incremental = true;
		reading.started = std::chrono::steady_clock::now();
		return;
	}
	if (type == XA_STRING)
		part = Utf8FromLatin1(part);
	if (!reading.incremental) {
		reading.data = part;
		// Type 0 means the property does not exist, so the read failed; an existing but empty
		// property is a valid empty text.
		Finish(which, type != 0);
		return;
	}
	// An empty part is the sender's end mark.
	if (part.empty()) {
		Finish(which, true);
		return;
	}
	reading.data += part;
	reading.started = std::chrono::steady_clock::now();
}

void XSelections::Finish(Selection selection, bool ok)
{
	Reading& reading = fReading[IndexOf(selection)];
	std::vector<PasteRequest> waiting;
	// Requests and text are moved out and the state reset before any answer goes out, so the slot
	// is already free for a new read. On failure the waiting requests are dropped unanswered.
	waiting.swap(reading.waiting);
	std::string text;
	text.swap(reading.data);
	reading.active = false;
	reading.incremental = false;
	if (!ok)
		return;
	for (const PasteRequest& request : waiting)
		InterfaceHost::AnswerSelection(request, text);
}

void XSelections::Answer(const XSelectionRequestEvent& request)
{
	XSelectionEvent reply = {};
	reply.type = SelectionNotify;
	reply.display = request.display;
	reply.requestor = request.requestor;
	reply.selection = request.selection;
	reply.target = request.target;
	reply.time = request.time;
	// Zero stands for a refusal. The reply is sent in either case, so the requestor is not left
	// waiting.
	reply.property = 0;
	Selection which;
	if (Which(request.selection, &which)) {
		// For a selection taken at 5000, a request stamped 4990 gives -10 and is refused.
		// CurrentTime on either side skips the comparison.
		size_t index = IndexOf(which);
		// A request from before we took the selection is for the one who had it then.
		bool current = request.time == CurrentTime || fSince[index] == CurrentTime ||
		               long(request.time - fSince[index]) >= 0;
		// Clients from before ICCCM 2 name no property: the target stands for it.
		Atom property = request.property != 0 ? request.property : request.target;
		if (fOwned[index] && current && Convert(request.requestor, property, request.target, which))
			reply.property = property;
	}
	// Sent after Convert has written the property, so the requestor finds the data, or the INCR
	// announcement, in place.
	XSendEvent(fX.display(), request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
}

bool XSelections::Convert(::Window requestor, Atom property, Atom target, Selection selection)
{
	const std::string& text = fText[IndexOf(selection)];
	Display* display = fX.display();
	if (target == fX.atom("TARGETS")) {
		// Xlib takes format 32 items as an array of long, even where long has 64 bits.
		long targets[] = {long(fX.atom("TARGETS")), long(fX.atom("TIMESTAMP")), long(fX.atom("UTF8_STRING")),
		                  long(XA_STRING), long(fX.atom("TEXT"))};
		XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
		                reinterpret_cast<unsigned char*>(targets), int(std::size(targets)));
		return true;
	}
	if (target == fX.atom("TIMESTAMP")) {
		long since = long(fSince[IndexOf(selection)]);
		XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
		                reinterpret_cast<unsigned char*>(&since), 1);
		return true;
	}
	Atom type;
	std::string data;
	// TEXT leaves the encoding to the owner, so the property's type names the one chosen.
	if (target == fX.atom("UTF8_STRING") || target == fX.atom("TEXT")) {
		type = fX.atom("UTF8_STRING");
		data = text;
	} else if (target == XA_STRING) {
		type = XA_STRING;
		data = Latin1FromUtf8(text);
	} else {
		return false;
	}
	if (data.size() <= fChunk) {
		XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
		                reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
		return true;
	}
	// Too large for one request: the requestor takes it in parts, deleting each as it reads it.
	// A requestor that went away mid-way never says so; the oldest such transfers make room.
	while (fSending.size() >= kMostSendings)
		fSending.erase(fSending.begin());
	Sending& sending = fSending[{requestor, property}];
	sending.type = type;
	sending.data = std::move(data);
	sending.sent = 0;
	// Selected before the announcement is written, so that its deletion, which calls for the first
	// part, cannot be missed.
	XSelectInput(display, requestor, PropertyChangeMask);
	long size = long(sending.data.size());
	XChangeProperty(display, requestor, property, fX.atom("INCR"), 32, PropModeReplace,
	                reinterpret_cast<unsigned char*>(&size), 1);
	return true;
}

void XSelections::SendPart(::Window requestor, Atom property)
{
	auto found = fSending.find({requestor, property});
	if (found == fSending.end())
		return;
	Sending& sending = found->second;
	// With parts of 261120 bytes, a text of 600000 goes out as 261120, 261120, 77760 and then 0. A
	// cut may fall inside a UTF-8 character, as the receiver joins the bytes.
	size_t length = std::min(fChunk, sending.data.size() - sending.sent);
	XChangeProperty(fX.display(), requestor, property, sending.type, 8, PropModeReplace,
	                reinterpret_cast<const unsigned char*>(sending.data.data() + sending.sent), int(length));
	sending.sent += length;
	// The empty part that ends the transfer has gone out.
	if (length == 0) {
		XSelectInput(fX.display(), requestor, NoEventMask);
		fSending.erase(found);
	}
}

Atom XSelections::AtomOf(Selection selection)
{
	return selection == Selection::Clipboard ? fX.atom("CLIPBOARD") : XA_PRIMARY;
}

Atom XSelections::PropertyOf(Selection selection)
{
	// Each selection has its own property on the one window, which keeps simultaneous reads apart.
	return fX.atom(selection == Selection::Clipboard ? "_NEWSPERCH_CLIPBOARD" : "_NEWSPERCH_PRIMARY");
}

bool XSelections::Which(Atom selection, Selection* which)
{
	if (selection == fX.atom("CLIPBOARD")) {
		*which = Selection::Clipboard;
		return true;
	}
	if (selection == XA_PRIMARY) {
		*which = Selection::Primary;
		return true;
	}
	// Other selections are not ours to serve; `which` is left unset, so callers must test the
	// result first.
	return false;
}

} // namespace DeskbarHost
