// A window: a looper with its own thread and its own frame buffer, holding a tree of views.
//
// A window is made hidden; the first Show starts its thread and draws its views. It owns its
// views. Quit (or a B_QUIT_REQUESTED that QuitRequested agrees to, such as the host's close
// box) detaches every view (DetachedFromWindow, a view before its children) and then destroys
// the views together with the window; as with every looper, the window then deletes itself, so
// keep a BMessenger, not a pointer, to a window that may quit.
//
// Events are routed to views on the window's thread: a mouse-down to the view under the point,
// moves and the release to that view until the buttons are up, a key to the focused view, a pulse to every
// view that asked for pulses, a redraw to the views it covers.
#pragma once

#include <Looper.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class BView;
class BWindow;

namespace InterfaceHost {
int32 IdOf(const BWindow* window);
}

namespace BPrivate {
struct FrameBuffer;
class PulseTimer;
struct WindowRecord;
} // namespace BPrivate

enum window_look {
	B_BORDERED_WINDOW_LOOK = 20,
	B_NO_BORDER_WINDOW_LOOK = 19,
	B_TITLED_WINDOW_LOOK = 1,
	B_DOCUMENT_WINDOW_LOOK = 11,
	B_MODAL_WINDOW_LOOK = 3,
	B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel {
	B_NORMAL_WINDOW_FEEL = 0,
	B_MODAL_SUBSET_WINDOW_FEEL = 2,
	B_MODAL_APP_WINDOW_FEEL = 1,
	B_MODAL_ALL_WINDOW_FEEL = 3,
	B_FLOATING_SUBSET_WINDOW_FEEL = 5,
	B_FLOATING_APP_WINDOW_FEEL = 4,
	B_FLOATING_ALL_WINDOW_FEEL = 6,
};

// Window flags (kept and reported to the host).
enum : uint32 {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_H_RESIZABLE = 0x00000004,
	B_NOT_V_RESIZABLE = 0x00000008,
	B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_AVOID_FRONT = 0x00000080,
	B_AVOID_FOCUS = 0x00002000,
	B_NOT_MINIMIZABLE = 0x00004000,
};

enum : uint32 {
	B_CURRENT_WORKSPACE = 0,
	B_ALL_WORKSPACES = 0xffffffff,
};

class BWindow : public BLooper {
public:
	// `frame` is the content area in screen coordinates (inclusive edges).
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	        uint32 workspaces = B_CURRENT_WORKSPACE);

	// Show and Hide nest: a window hidden twice needs two Shows. The first Show starts the
	// looper (Run) and draws every view; each change is announced to the host on the window's
	// thread. A window first shown with no view focused gives the focus to its first editable
	// text view, the caret at the end of its text, as a person expects to type at once.
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;

	void Quit() override;
	// True by default.
	bool QuitRequested() override;
	// Routes B_MOUSE_DOWN ("where", B_POINT_TYPE in window coordinates; "buttons", "clicks" and
	// "modifiers", int32), B_MOUSE_MOVED, B_MOUSE_UP, B_KEY_DOWN ("bytes", string, or "byte", int8;
	// "modifiers", int32), B_PULSE and the kit's own redraw and host messages to the views;
	// everything else goes the looper's way. Command+A, C, V and X reach the focused view as
	// B_SELECT_ALL, B_COPY, B_PASTE and B_CUT.
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	thread_id Run() override;

	// The views at the top of the tree; AddChild takes ownership (see BView::AddChild).
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	BView* ChildAt(int32 index) const;
	int32 CountChildren() const;
	BView* FindView(const char* name) const;
	// The view that has the keyboard focus, or null.
	BView* CurrentFocus() const { return fFocus; }

	// (0, 0) to the frame's width and height.
	BRect Bounds() const;
	BRect Frame() const { return fFrame; }
	const char* Title() const { return fTitle.c_str(); }
	void SetTitle(const char* title);
	window_look Look() const { return fLook; }
	window_feel Feel() const { return fFeel; }
	uint32 Flags() const { return fFlags; }
	uint32 Workspaces() const { return fWorkspaces; }

	// Microseconds between pulses; 500000 by default; 0 or less stops them. Views with
	// B_PULSE_NEEDED get Pulse on the window's thread at this rate while the window runs.
	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const;

	// Draws now whatever Invalidate asked for and is still waiting. Call with the window locked.
	void UpdateIfNeeded();

protected:
	~BWindow() override;

private:
	friend class BView;
	friend int32 InterfaceHost::IdOf(const BWindow* window);

	void ViewAttached(BView* view);
	void ViewDetached(BView* view);
	void FlagsChanged();
	void Redraw(BRect rect);
	void InvalidateRect(BRect rect);
	void PixelsChanged();
	void Publish();
	// Publishes the menus of the window's views when any menu changed since the last look.
	void PublishMenus();
	void Notify(int32 event);
	bool IsInTree(const BView* view) const;
	BView* ViewAt(BPoint where) const;
	void DeliverPulse();
	void DeliverMouse(BMessage* message, bool down);
	void DeliverMoved(BMessage* message);
	void DeliverKey(BMessage* message);
	void DeliverClick(BMessage* message);
	void MoveFocus(bool backward);
	// The first editable text view, for a window shown with no focus of its code's choosing.
	void FocusFirstText();
	void SetFocus(BView* view);
	void DetachAll();
	BPrivate::FrameBuffer& Buffer() { return *fBuffer; }

	// Constant after construction.
	BRect fFrame;
	window_look fLook;
	window_feel fFeel;
	uint32 fFlags;
	uint32 fWorkspaces;
	std::shared_ptr<BPrivate::WindowRecord> fRecord;
	std::unique_ptr<BPrivate::PulseTimer> fPulse;

	// Guarded by the window's lock.
	std::string fTitle;
	BView* fTop;
	std::unique_ptr<BPrivate::FrameBuffer> fBuffer;
	// Read by IsHidden from any thread.
	std::atomic<int32> fShowLevel{1};
	bool fEverShown = false;
	BView* fFocus = nullptr;
	// The view that took the press of the buttons now held; the one the pointer is over.
	BView* fMouseView = nullptr;
	BView* fHoverView = nullptr;
	BPoint fMouseWhere;
	uint32 fMouseButtons = 0;
	BRect fPendingUpdate;
	bool fUpdatePosted = false;
	bool fPixelsDirty = false;
	bool fDispatching = false;
	bool fDetached = false;
	// What PublishMenus last saw: the kit's count of menu changes, and each published menu with
	// its revision and its view's frame.
	uint64 fMenuChangesSeen = ~uint64(0);
	struct MenuStamp {
		const void* menu;
		uint64 revision;
		BRect frame;
		bool operator==(const MenuStamp&) const = default;
	};
	std::vector<MenuStamp> fMenuStamps;
	// Views taken out of the tree by Quit, destroyed with the window.
	std::vector<BView*> fDetachedViews;
};
