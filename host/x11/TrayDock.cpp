#include "TrayDock.h"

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
	XSelectInput(fX.display(), fX.Root(), attributes.your_event_mask | StructureNotifyMask);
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

void TrayDock::AddItem(int32 id, const std::string& name, BRect frame)
{
	Item& item = fItems[id];
	item.name = name;
	item.frame = frame;
	if (fStarted)
		Arrange();
}

void TrayDock::RemoveItem(int32 id)
{
	fItems.erase(id);
	if (fStarted)
		Arrange();
}

void TrayDock::FindManager()
{
	::Window owner = XGetSelectionOwner(fX.display(), fSelection);
	if (owner == fManager)
		return;
	// Icons docked with a manager that has gone are its no longer; they dock anew.
	for (auto& [id, item] : fItems)
		item.icon.reset();
	fManager = owner;
	if (fManager != 0) {
		unsigned long errors = XConnection::Errors();
		XSelectInput(fX.display(), fManager, StructureNotifyMask);
		XSync(fX.display(), False);
		// It went between the two calls.
		if (XConnection::Errors() != errors)
			fManager = 0;
	}
}

void TrayDock::Arrange()
{
	if (fX.Lost())
		return;
	if (fInPanel || fManager != 0)
		fOwnWindow.reset();
	if (fInPanel || fManager == 0) {
		for (auto& [id, item] : fItems)
			item.icon.reset();
	}
	if (!fInPanel && fManager != 0) {
		for (auto& [id, item] : fItems) {
			if (item.icon == nullptr)
				Dock(item);
		}
	}
	if (!fInPanel && fManager == 0 && fOwnWindow == nullptr) {
		InterfaceHost::WindowInfo info;
		if (InterfaceHost::GetWindow(fTrayWindow, &info) != B_OK)
			return;
		fOwnWindow = std::make_unique<WindowMirror>(fX, MirrorKind::Deskbar, info,
		                                            BRect(0, 0, info.frame.Width(), info.frame.Height()));
		fOwnWindow->Map();
	}
	Repaint();
}

void TrayDock::Dock(Item& item)
{
	InterfaceHost::WindowInfo info;
	if (InterfaceHost::GetWindow(fTrayWindow, &info) != B_OK)
		return;
	info.title = item.name;
	item.icon = std::make_unique<WindowMirror>(fX, MirrorKind::TrayIcon, info, item.frame);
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
	if (event.type == ClientMessage && event.xclient.window == fX.Root() &&
	    event.xclient.message_type == fX.atom("MANAGER") && Atom(event.xclient.data.l[1]) == fSelection) {
		FindManager();
		Arrange();
		return true;
	}
	if (event.type == DestroyNotify && fManager != 0 && event.xdestroywindow.window == fManager) {
		fManager = 0;
		for (auto& [id, item] : fItems)
			item.icon.reset();
		FindManager();
		Arrange();
		return true;
	}
	if (event.type == ClientMessage && event.xclient.message_type == fX.atom("_XEMBED")) {
		// XEMBED_EMBEDDED_NOTIFY and the focus messages need nothing: the icon takes no keys.
		return MirrorOf(event.xclient.window) != nullptr;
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
	if (fOwnWindow != nullptr && fOwnWindow->XWindow() == window)
		return fOwnWindow.get();
	for (auto& [id, item] : fItems) {
		if (item.icon != nullptr && item.icon->XWindow() == window)
			return item.icon.get();
	}
	return nullptr;
}

} // namespace DeskbarHost
