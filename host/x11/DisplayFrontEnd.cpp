#include <AppDefs.h>
#include <InterfaceHost.h>

#include "DisplayFrontEnd.h"

#include <poll.h>

#include <utility>

#include "Tray.h"
#include "Troubles.h"
#include "ViewWatcher.h"

// Xlib's macros (None, Expose ...) come after every header of ours that could meet them.
#include "ClickCounter.h"
#include "KeyInput.h"
#include "PopUpTracker.h"
#include "TrayDock.h"
#include "WindowMirror.h"
#include "XConnection.h"
#include "XSelections.h"

namespace DeskbarHost {

using InterfaceHost::MenuChoice;
using InterfaceHost::MenuDescription;
using InterfaceHost::window_id;

namespace {

// The kit's bit for an X pointer button; 0 for the wheel and the others.
uint32 KitButton(unsigned int button)
{
	switch (button) {
	case Button1:
		return B_PRIMARY_MOUSE_BUTTON;
	case Button2:
		return B_TERTIARY_MOUSE_BUTTON;
	case Button3:
		return B_SECONDARY_MOUSE_BUTTON;
	default:
		return 0;
	}
}

} // namespace

DisplayFrontEnd::DisplayFrontEnd(HostServices& services, const char* displayName)
    : fServices(services), fRelay(std::make_shared<PresenceRelay>()),
      fDisplayName(displayName != nullptr ? displayName : ""), fHasDisplayName(displayName != nullptr),
      fTrayWindow(services.tray.WindowId())
{
}

DisplayFrontEnd::~DisplayFrontEnd()
{
	{
		std::lock_guard<std::mutex> guard(fRelay->lock);
		fRelay->target = nullptr;
	}
	Stop();
}

status_t DisplayFrontEnd::Start()
{
	if (fLoop.Start() != B_OK) {
		SayTrouble("the X11 front end cannot start its thread");
		return B_ERROR;
	}
	{
		std::lock_guard<std::mutex> guard(fLock);
		fRunning = true;
	}
	// Listening from before the first look at the shown windows, so that none is missed.
	fListener =
	        InterfaceHost::WindowListeners().Install([this](window_id id, InterfaceHost::WindowEvent event) {
		        if (event != InterfaceHost::WindowEvent::PixelsChanged) {
			        Post([this, id, event] { WindowEvent(id, event); });
			        return;
		        }
		        std::lock_guard<std::mutex> guard(fLock);
		        if (!fRunning)
			        return;
		        bool first = fChanged.empty();
		        fChanged.insert(id);
		        if (first)
			        fLoop.Post([this] { RefreshChanged(); });
	        });
	std::promise<std::string> opened;
	std::future<std::string> result = opened.get_future();
	fLoop.Post([this, &opened] { opened.set_value(Open()); });
	std::string error = result.get();
	if (!error.empty()) {
		SayTrouble(error);
		Stop();
		return B_ERROR;
	}
	fRelay->target = this;
	fServices.presence.AddListener([relay = fRelay](bool inPanel) {
		std::lock_guard<std::mutex> guard(relay->lock);
		if (DisplayFrontEnd* self = relay->target) {
			self->Post([self, inPanel] {
				if (self->fDock != nullptr)
					self->fDock->SetInPanel(inPanel);
			});
		}
	});
	return B_OK;
}

void DisplayFrontEnd::Stop()
{
	InterfaceHost::WindowListeners().Remove(std::exchange(fListener, 0));
	fLoop.Stop([this] { Shutdown(); });
}

bool DisplayFrontEnd::IsRunning() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fRunning;
}

void DisplayFrontEnd::ItemAdded(const TrayItem& item)
{
	Post([this, item] { fDock->AddItem(item); });
}

void DisplayFrontEnd::ItemRemoved(const TrayItem& item)
{
	Post([this, id = item.id] { fDock->RemoveItem(id); });
}

MenuChoice DisplayFrontEnd::AnswerMenu(const MenuDescription& menu)
{
	auto answer = std::make_shared<std::promise<MenuChoice>>();
	std::future<MenuChoice> choice = answer->get_future();
	if (!Post([this, menu, answer] { OpenMenu(menu, answer); }))
		return {};
	try {
		return choice.get();
	} catch (const std::future_error&) {
		// The display's thread ended with the menu still queued: nobody chose.
		return {};
	}
}

bool DisplayFrontEnd::Post(Task task)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (!fRunning)
			return false;
	}
	// After a lost display the loop may still run what was queued before: that finds no display.
	return fLoop.Post([this, task = std::move(task)] {
		if (fX != nullptr)
			task();
	});
}

std::string DisplayFrontEnd::Open()
{
	std::string why;
	fX = XConnection::Open(fHasDisplayName ? fDisplayName.c_str() : nullptr, &why);
	if (fX == nullptr) {
		std::lock_guard<std::mutex> guard(fLock);
		fRunning = false;
		return why;
	}
	for (const InterfaceHost::WindowInfo& info : InterfaceHost::ShownWindows()) {
		if (info.id != fTrayWindow)
			Mirror(info);
	}
	fSelections = std::make_unique<XSelections>(*fX, [this](Task task) { return Post(std::move(task)); });
	fClicks = std::make_unique<ClickCounter>();
	fDock = std::make_unique<TrayDock>(*fX, fTrayWindow);
	for (const TrayItem& item : fServices.tray.Items())
		fDock->AddItem(item);
	fDock->Start(fServices.presence.InPanel());
	XFlush(fX->display());
	fLoop.AddSource([this] { return PrepareWait(); }, [this](short) { ReadEvents(); });
	return "";
}

EventLoop::Poll DisplayFrontEnd::PrepareWait()
{
	EventLoop::Poll poll;
	if (fX == nullptr)
		return poll;
	// Flushing may read what the server sent meanwhile, which the socket then no longer shows:
	// XPending flushes and counts it.
	if (XPending(fX->display()) > 0)
		poll.timeout = 0;
	// The dock's own deadlines (a dock to confirm, a retry) come from the same wait.
	int dock = fDock != nullptr ? fDock->Timeout() : -1;
	if (dock >= 0 && (poll.timeout < 0 || dock < poll.timeout))
		poll.timeout = dock;
	poll.fd = ConnectionNumber(fX->display());
	poll.events = POLLIN;
	return poll;
}

void DisplayFrontEnd::ReadEvents()
{
	if (fDock != nullptr)
		fDock->Tick();
	while (fX != nullptr && !fX->Lost() && XPending(fX->display()) > 0) {
		XEvent event;
		XNextEvent(fX->display(), &event);
		// The input method takes the keys of a compose sequence until it has the text.
		if (XFilterEvent(&event, None))
			continue;
		Dispatch(event);
	}
	if (fX != nullptr && fX->Lost()) {
		SayTrouble("lost the X display " + fX->Name() +
		           "; the X11 front end has stopped, the host goes on "
		           "without it");
		Shutdown();
	}
}

void DisplayFrontEnd::RefreshChanged()
{
	std::set<window_id> changed;
	{
		std::lock_guard<std::mutex> guard(fLock);
		changed.swap(fChanged);
	}
	if (fX == nullptr)
		return;
	for (window_id id : changed)
		Refresh(id);
}

void DisplayFrontEnd::Shutdown()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fRunning = false;
		fChanged.clear();
	}
	// A menu still open closes choosing nothing; those still queued do when the loop drops them.
	fMenu.reset();
	fDock.reset();
	fWindows.clear();
	fSelections.reset();
	fX.reset();
}

void DisplayFrontEnd::WindowEvent(window_id id, InterfaceHost::WindowEvent event)
{
	if (id == fTrayWindow)
		return;
	auto found = fWindows.find(id);
	switch (event) {
	case InterfaceHost::WindowEvent::Shown: {
		InterfaceHost::WindowInfo info;
		if (found == fWindows.end()) {
			if (InterfaceHost::GetWindow(id, &info) == B_OK)
				Mirror(info);
		} else {
			found->second->Map();
			Refresh(id);
		}
		break;
	}
	case InterfaceHost::WindowEvent::Hidden:
		if (found != fWindows.end())
			found->second->Unmap();
		break;
	case InterfaceHost::WindowEvent::Quit:
		if (found != fWindows.end())
			fWindows.erase(found);
		break;
	case InterfaceHost::WindowEvent::PixelsChanged:
		Refresh(id);
		break;
	case InterfaceHost::WindowEvent::MenusChanged:
		break;
	}
}

void DisplayFrontEnd::Mirror(const InterfaceHost::WindowInfo& info)
{
	if (info.hidden || fWindows.count(info.id) != 0)
		return;
	InterfaceHost::Pixels pixels;
	if (InterfaceHost::GetPixels(info.id, &pixels) != B_OK || pixels.width <= 0 || pixels.height <= 0)
		return;
	BRect area(0, 0, float(pixels.width - 1), float(pixels.height - 1));
	auto mirror = std::make_unique<WindowMirror>(*fX, MirrorKind::Window, info, area);
	mirror->Update(pixels);
	mirror->Map();
	fWindows[info.id] = std::move(mirror);
}

void DisplayFrontEnd::Refresh(window_id id)
{
	InterfaceHost::Pixels pixels;
	if (InterfaceHost::GetPixels(id, &pixels) != B_OK)
		return;
	if (id == fTrayWindow) {
		fDock->Update(pixels);
		return;
	}
	auto found = fWindows.find(id);
	if (found == fWindows.end())
		return;
	found->second->Update(pixels);
	InterfaceHost::WindowInfo info;
	if (InterfaceHost::GetWindow(id, &info) == B_OK)
		found->second->SetTitle(info.title);
}

WindowMirror* DisplayFrontEnd::MirrorOf(unsigned long window)
{
	for (auto& [id, mirror] : fWindows) {
		if (mirror->XWindow() == window)
			return mirror.get();
	}
	return fDock != nullptr ? fDock->MirrorOf(window) : nullptr;
}

void DisplayFrontEnd::Dispatch(XEvent& event)
{
	if (fSelections->Handle(event))
		return;
	if (fMenu != nullptr) {
		bool forMenu = event.type == ButtonPress || event.type == ButtonRelease ||
		               event.type == MotionNotify || event.type == KeyPress;
		if (event.type == Expose) {
			for (::Window window : fMenu->Windows())
				forMenu = forMenu || window == event.xexpose.window;
		}
		if (forMenu) {
			// The menu takes the release of a press that a kit window took, which still hears
			// that the buttons went up.
			if (event.type == ButtonRelease)
				ButtonUp(event);
			if (!fMenu->Handle(event))
				fMenu.reset();
			return;
		}
	}
	if (fDock->Handle(event))
		return;
	switch (event.type) {
	case Expose:
		if (WindowMirror* mirror = MirrorOf(event.xexpose.window))
			mirror->Repaint(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
		break;
	case ButtonPress:
	case ButtonRelease:
		Pointer(event);
		break;
	case KeyPress: {
		WindowMirror* mirror = MirrorOf(event.xkey.window);
		if (mirror == nullptr || mirror->Kind() != MirrorKind::Window)
			break;
		KeyStroke key = KeyOf(&event.xkey, mirror->InputContext());
		if (!key.bytes.empty())
			InterfaceHost::PostKey(mirror->Source(), key.bytes.c_str(), key.modifiers);
		break;
	}
	case MotionNotify:
		// A drag reaches the view that took the press; only the latest of the queued moves.
		while (XCheckTypedWindowEvent(fX->display(), event.xmotion.window, MotionNotify, &event)) {
		}
		if (fButtons != 0)
			InterfaceHost::PostMouseMoved(
			        fPressed, BPoint(float(event.xmotion.x_root), float(event.xmotion.y_root)) - fMenuOffset,
			        fButtons, true);
		break;
	case DestroyNotify:
		// Another client destroyed a window's mirror: to the person the window has gone as if
		// closed, so the window is asked to close as its close box would.
		for (auto found = fWindows.begin(); !event.xany.send_event && found != fWindows.end(); ++found) {
			if (found->second->XWindow() == event.xdestroywindow.window) {
				found->second->Forget();
				InterfaceHost::PostCloseRequest(found->first);
				fWindows.erase(found);
				break;
			}
		}
		break;
	case MappingNotify:
		// Another keyboard layout: the keys now give other symbols.
		XRefreshKeyboardMapping(&event.xmapping);
		break;
	case ClientMessage: {
		WindowMirror* mirror = MirrorOf(event.xclient.window);
		if (mirror != nullptr && mirror->Kind() == MirrorKind::Window &&
		    event.xclient.message_type == fX->atom("WM_PROTOCOLS") &&
		    Atom(event.xclient.data.l[0]) == fX->atom("WM_DELETE_WINDOW"))
			InterfaceHost::PostCloseRequest(mirror->Source());
		break;
	}
	default:
		break;
	}
}

void DisplayFrontEnd::Pointer(const XEvent& event)
{
	const XButtonEvent& button = event.xbutton;
	if (event.type == ButtonRelease) {
		ButtonUp(event);
		return;
	}
	WindowMirror* mirror = MirrorOf(button.window);
	uint32 bit = KitButton(button.button);
	window_id source = -1;
	BPoint where;
	if (mirror != nullptr) {
		source = mirror->Source();
		where = mirror->ToSource(button.x, button.y);
	} else if (!fDock->IconPoint(button.window, button.x, button.y, &source, &where)) {
		return;
	}
	InterfaceHost::WindowInfo info;
	if (bit == 0 || InterfaceHost::GetWindow(source, &info) != B_OK)
		return;
	fButtons |= bit;
	fPressed = source;
	if (fPressed == fTrayWindow)
		fServices.views.Acknowledge(fServices.views.ItemAt(where));
	fMenuOffset = BPoint(float(button.x_root), float(button.y_root)) - (info.frame.LeftTop() + where);
	InterfaceHost::MousePress press;
	press.buttons = fButtons;
	press.clicks = fClicks->Press(button);
	press.modifiers = KitModifiers(button.state);
	press.origin = kDisplayOrigin;
	InterfaceHost::PostMouseDown(source, where, press);
}

void DisplayFrontEnd::ButtonUp(const XEvent& release)
{
	const XButtonEvent& button = release.xbutton;
	uint32 bit = KitButton(button.button);
	if ((fButtons & bit) == 0)
		return;
	fButtons &= ~bit;
	// Where the release was, in the kit's screen coordinates as the press found them.
	if (fButtons == 0)
		InterfaceHost::PostMouseUp(fPressed, BPoint(float(button.x_root), float(button.y_root)) - fMenuOffset,
		                           true);
}

void DisplayFrontEnd::OpenMenu(const MenuDescription& menu, std::shared_ptr<std::promise<MenuChoice>> answer)
{
	if (fMenu != nullptr) {
		// One menu at a time, as a person holds one pointer.
		answer->set_value({});
		return;
	}
	std::optional<BRect> clickToOpen;
	if (menu.hasClickToOpen)
		clickToOpen = menu.clickToOpen.OffsetByCopy(fMenuOffset.x, fMenuOffset.y);
	fMenu = std::make_unique<PopUpTracker>(*fX, menu, menu.where + fMenuOffset, clickToOpen,
	                                       [answer](const MenuChoice& choice) { answer->set_value(choice); });
	if (!fMenu->IsOpen())
		fMenu.reset();
}

} // namespace DeskbarHost
