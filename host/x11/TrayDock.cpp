/*
 * Keeps the tray's items on view by switching between docked icons, one window of the host's own
 * and, while the panel has the items, nothing. Events and callers change the state (fInPanel,
 * fManager, fManagerFailed, the items) and then call Arrange, which creates or drops icons and the
 * window to match. FindManager sets the manager and clears the icons of the previous one, so it
 * has to run before Arrange. Dock requests are timed: the owner's loop waits for Timeout and then
 * calls Tick, which repeats the late ones through Redock.
 */
#include "Tray.h"

// Xlib's macros (None ...) come after every header of ours that could meet them.
#include "TrayDock.h"

#include "HostText.h"
#include "Troubles.h"

#include <cstdio>
#include <string>

namespace DeskbarHost {

namespace {

constexpr long kRequestDock = 0;

} // namespace

TrayDock::TrayDock(XConnection& x, InterfaceHost::window_id trayWindow) : fX(x), fTrayWindow(trayWindow) {}

TrayDock::~TrayDock() = default;

void TrayDock::Start(bool inPanel)
{
	fInPanel = inPanel;
	fStarted = true;
	fSelection = fX.atom(("_NET_SYSTEM_TRAY_S" + std::to_string(fX.Screen())).c_str());
	// A tray manager that takes the selection says so to the root window's structure listeners.
	XWindowAttributes attributes;
	XGetWindowAttributes(fX.display(), fX.Root(), &attributes);
	// XSelectInput replaces this client's whole mask on the root window, so the events already
	// selected there are read first and kept.
	XSelectInput(fX.display(), fX.Root(), attributes.your_event_mask | StructureNotifyMask);
	// Asked after the events are selected, so that a manager arriving in between is still
	// announced.
	FindManager();
	Arrange();
}

void TrayDock::SetInPanel(bool inPanel)
{
	if (fInPanel == inPanel)
		return;
	fInPanel = inPanel;
	Arrange();
}

void TrayDock::AddItem(const TrayItem& added)
{
	Item& item = fItems[added.id];
	item.name = added.name;
	item.frame = added.frame;
	item.face = FaceOf(added.path);
	if (fStarted)
		Arrange();
}

void TrayDock::RemoveItem(int32 id)
{
	fItems.erase(id);
	if (fStarted)
		Arrange();
}

const TrayIcon* TrayDock::IconOf(int32 id) const
{
	auto found = fItems.find(id);
	return found != fItems.end() ? found->second.icon.get() : nullptr;
}

void TrayDock::FindManager()
{
	::Window owner = XGetSelectionOwner(fX.display(), fSelection);
	// An unchanged owner keeps its icons, its try counts and fManagerFailed, so a manager that was
	// given up does not get new requests by announcing itself again.
	if (owner == fManager)
		return;
	// Icons docked with a manager that has gone are its no longer; they dock anew.
	for (auto& [id, item] : fItems) {
		item.icon.reset();
		item.tries = 0;
		item.deadline.reset();
	}
	fManager = owner;
	fManagerFailed = false;
	fVisual = TrayVisual();
	if (fManager == 0)
		return;
	unsigned long errors = XConnection::Errors();
	XSelectInput(fX.display(), fManager, StructureNotifyMask);
	Atom type = 0;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(fX.display(), fManager, fX.atom("_NET_SYSTEM_TRAY_VISUAL"), 0, 1, False,
	                       XA_VISUALID, &type, &format, &count, &after, &data) == Success &&
	    data != nullptr && type == XA_VISUALID && format == 32 && count == 1) {
		int depth = 0;
		// Xlib hands over format 32 data as an array of longs, whatever the size of a long, hence
		// the cast.
		Visual* visual = fX.FindVisual(VisualID(*reinterpret_cast<unsigned long*>(data)), &depth);
		// A visual without alpha gives nothing that the default one on a parent-relative
		// background does not.
		if (visual != nullptr && depth == 32) {
			fVisual.visual = visual;
			fVisual.depth = depth;
		}
	}
	if (data != nullptr)
		XFree(data);
	// Errors arrive asynchronously; after the sync, those of the requests above have been counted
	// and the comparison can be relied on.
	XSync(fX.display(), False);
	// It went between the calls.
	if (XConnection::Errors() != errors)
		fManager = 0;
}

void TrayDock::Arrange()
{
	if (fX.Lost())
		return;
	// Docking and the own window exclude each other, and with the panel showing the items both are
	// false. Calling again without a change is harmless: an item that has an icon is not docked a
	// second time.
	bool docking = !fInPanel && fManager != 0 && !fManagerFailed;
	bool ownWindow = !fInPanel && !docking;
	if (!ownWindow)
		fOwnWindow.reset();
	for (auto& [id, item] : fItems) {
		if (!docking) {
			item.icon.reset();
			item.deadline.reset();
		} else if (item.icon == nullptr) {
			Dock(item);
		}
	}
	if (ownWindow && fOwnWindow == nullptr) {
		InterfaceHost::WindowInfo info;
		// On failure fOwnWindow stays null, so the next Arrange tries again.
		if (InterfaceHost::GetWindow(fTrayWindow, &info) != B_OK)
			return;
		fOwnWindow = std::make_unique<WindowMirror>(fX, MirrorKind::Deskbar, info,
		                                            BRect(0, 0, info.frame.Width(), info.frame.Height()));
		fOwnWindow->Map();
	}
	// Icons and a window made just now have no pixels yet; this fills them without waiting for the
	// tray's next change.
	Repaint();
}

void TrayDock::Dock(Item& item)
{
	item.icon = std::make_unique<TrayIcon>(fX, fVisual, fTrayWindow, item.frame, item.name, item.face);
	item.tries++;
	item.deadline = Clock::now() + kEmbedWait;
	XEvent request = {};
	request.xclient.type = ClientMessage;
	request.xclient.window = fManager;
	request.xclient.message_type = fX.atom("_NET_SYSTEM_TRAY_OPCODE");
	request.xclient.format = 32;
	request.xclient.data.l[0] = CurrentTime;
	request.xclient.data.l[1] = kRequestDock;
	request.xclient.data.l[2] = long(item.icon->XWindow());
	XSendEvent(fX.display(), fManager, False, NoEventMask, &request);
}

void TrayDock::Redock(Item& item)
{
	// Dock counts each request, so with kDockTries at 3 an icon that keeps failing is requested at
	// tries 0, 1 and 2, and the call that finds 3 gives up, about 6 seconds after the first
	// request if each one times out. A success does not reset the count; a change of manager does.
	if (item.tries < kDockTries) {
		item.icon.reset();
		Dock(item);
		Repaint();
		return;
	}
	char manager[32];
	std::snprintf(manager, sizeof(manager), "0x%lx", fManager);
	SayTrouble(std::string("the tray manager ") + manager + " did not embed the icon " + Quote(item.name) +
	           " after " + std::to_string(kDockTries) +
	           " requests; the host's Deskbar window shows the tray instead");
	// One item's failure gives the manager up for all of them: Arrange now drops even the embedded
	// icons and opens the own window.
	fManagerFailed = true;
	Arrange();
}

void TrayDock::CheckIcon(Item& item)
{
	if (item.icon->Embedded())
		item.deadline.reset();
	else if (item.icon->Released() || item.icon->Gone())
		Redock(item);
}

int TrayDock::Timeout() const
{
	std::optional<Clock::time_point> next;
	for (const auto& [id, item] : fItems) {
		if (item.deadline && (!next || *item.deadline < *next))
			next = item.deadline;
	}
	if (!next)
		return -1;
	// Rounded up, because 0.4 ms cut down to 0 would make poll() return at once, over and over,
	// until the deadline had passed.
	auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
	return left.count() < 0 ? 0 : int(left.count());
}

void TrayDock::Tick()
{
	Clock::time_point now = Clock::now();
	for (auto& [id, item] : fItems) {
		if (item.icon != nullptr && item.deadline && *item.deadline <= now) {
			// Redock replaces the icon inside the item and leaves the map's entries alone, so the
			// loop may go on after it.
			Redock(item);
			// Giving the manager up changes every item.
			if (fManagerFailed)
				return;
		}
	}
}

void TrayDock::Repaint()
{
	InterfaceHost::Pixels pixels;
	if (InterfaceHost::GetPixels(fTrayWindow, &pixels) == B_OK)
		Update(pixels);
}

bool TrayDock::Handle(const XEvent& event)
{
	if (!fStarted)
		return false;
	// The selection is compared too, since other kinds of manager announce themselves with the
	// same message.
	if (event.type == ClientMessage && event.xclient.window == fX.Root() &&
	    event.xclient.message_type == fX.atom("MANAGER") && Atom(event.xclient.data.l[1]) == fSelection) {
		FindManager();
		Arrange();
		return true;
	}
	if (event.type == DestroyNotify && fManager != 0 && event.xdestroywindow.window == fManager) {
		// Only the server tells of a window's end.
		if (!event.xany.send_event) {
			// The selection may already have a new owner, or none; FindManager handles both, and
			// Arrange then docks the icons or opens the own window.
			FindManager();
			Arrange();
		}
		return true;
	}
	if (event.type == ClientMessage && event.xclient.message_type == fX.atom("_XEMBED")) {
		// XEMBED_EMBEDDED_NOTIFY and the focus messages need nothing: the server shows the
		// embedding, and the icon takes no keys.
		return IconPoint(event.xclient.window, 0, 0, nullptr, nullptr);
	}
	if (fOwnWindow != nullptr && event.type == DestroyNotify &&
	    event.xdestroywindow.window == fOwnWindow->XWindow()) {
		if (!event.xany.send_event) {
			// Another client destroyed it; the tray must still show somewhere.
			fOwnWindow->Forget();
			fOwnWindow.reset();
			Arrange();
		}
		return true;
	}
	for (auto& [id, item] : fItems) {
		if (item.icon != nullptr && item.icon->Handle(event)) {
			// The icon has just taken in the event, so its state is current; CheckIcon may replace
			// it or drop every icon, which is why the loop ends here.
			CheckIcon(item);
			return true;
		}
	}
	return false;
}

void TrayDock::Update(const InterfaceHost::Pixels& pixels)
{
	for (auto& [id, item] : fItems) {
		if (item.icon != nullptr)
			item.icon->Update(pixels);
	}
	if (fOwnWindow != nullptr)
		fOwnWindow->Update(pixels);
}

WindowMirror* TrayDock::MirrorOf(::Window window)
{
	// The dock keeps ownership, and a later Arrange may destroy the mirror, so callers should not
	// hold on to the pointer.
	if (fOwnWindow != nullptr && fOwnWindow->XWindow() == window)
		return fOwnWindow.get();
	return nullptr;
}

bool TrayDock::IconPoint(::Window window, int x, int y, InterfaceHost::window_id* source, BPoint* where) const
{
	for (const auto& [id, item] : fItems) {
		if (item.icon != nullptr && item.icon->XWindow() == window) {
			if (source != nullptr)
				*source = item.icon->Source();
			if (where != nullptr)
				*where = item.icon->ToSource(x, y);
			return true;
		}
	}
	return false;
}

} // namespace DeskbarHost
