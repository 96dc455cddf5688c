// Internal to the interface kit: what windows, menus and the host interface share.
#pragma once

#include <InterfaceHost.h>
#include <Messenger.h>

#include <functional>
#include <memory>
#include <mutex>

class BMenu;
class BPopUpMenu;

namespace BPrivate {

enum : uint32 {
	// A window draws what Invalidate asked for.
	kMsgWindowUpdate = '_IUP',
	// A window announces that it was shown or hidden ("shown", bool).
	kMsgWindowShowNotice = '_ISN',
	// The host clicks a button ("name" string or "index" int32).
	kMsgHostClick = '_IHC',
	// A selection's text for the view that asked ("text", string; "selection", int32).
	kMsgSelectionText = '_IST',
};

// A view's selection text to the host, or to the kit's own store while no host takes it.
void OfferSelection(InterfaceHost::Selection selection, const std::string& text);
// Asks the host (or the kit's own store) for a selection's text, which comes to `target` as a
// kMsgSelectionText.
void RequestSelection(InterfaceHost::Selection selection, const BMessenger& target);

// The host's tag of a mouse-down (int32), and the tag of the down that this thread is handling
// now (0 outside a MouseDown), which a menu opened there reports.
constexpr const char kMouseOriginField[] = "_origin";
int32 CurrentMouseOrigin();
void SetCurrentMouseOrigin(int32 origin);

// What the host reads of one window: published by the window on its thread, read by the host
// under `lock`.
struct WindowRecord {
	InterfaceHost::window_id id = -1;
	// Constant after registration.
	BMessenger messenger;

	std::mutex lock;
	InterfaceHost::WindowInfo info;
	InterfaceHost::Pixels pixels;
	std::vector<InterfaceHost::ViewInfo> views;
	std::vector<InterfaceHost::ViewMenu> menus;
};

// A new record with a fresh id, listed until UnregisterWindow.
std::shared_ptr<WindowRecord> RegisterWindow();
void UnregisterWindow(InterfaceHost::window_id id);
void NotifyWindowListeners(InterfaceHost::window_id id, InterfaceHost::WindowEvent event);

// The pop-up menus that exist now, registered for their whole life, so that a window can find
// the menus of its views (BMenu::OwnerToken). Each is read only on the thread of the window whose
// view owns it, the thread that changes it.
void RegisterPopUp(BPopUpMenu* menu);
void UnregisterPopUp(BPopUpMenu* menu);
// Calls `visit` for each registered pop-up menu, under the registry's lock.
void VisitPopUps(const std::function<void(BPopUpMenu*)>& visit);
// A count that moves on with every change of any menu, and with every menu made or destroyed.
void MenusChanged();
uint64 MenuChanges();

// The menu's entries as the host sees them.
std::vector<InterfaceHost::MenuEntry> DescribeMenu(const BMenu* menu);

// True with a choice made by the installed tracker; false when none is installed.
bool TrackMenu(const InterfaceHost::MenuDescription& menu, InterfaceHost::MenuChoice* choice);

// A point field of a message: x and y as two floats of B_POINT_TYPE data.
status_t AddPoint(BMessage* message, const char* name, BPoint point);
status_t FindPoint(const BMessage* message, const char* name, BPoint* point);
// A rectangle field of a message: left, top, right and bottom as four floats of B_RECT_TYPE data.
status_t AddRect(BMessage* message, const char* name, BRect rect);
status_t FindRect(const BMessage* message, const char* name, BRect* rect);

// A message field of `count` floats stored as data of `type`, as points and rectangles are.
// FindFloats gives B_BAD_DATA for data of another size.
status_t AddFloats(BMessage* message, const char* name, type_code type, const float* values, size_t count);
status_t FindFloats(const BMessage* message, const char* name, type_code type, float* values, size_t count);

} // namespace BPrivate
