// A rectangle of a window that draws itself and takes the window's events.
//
// A view belongs to its parent view (or to the window, for the views at the top of its tree):
// the parent deletes its children when it is deleted, after detaching them. RemoveChild and
// RemoveSelf hand the view back to the caller, who then owns it. A view joins its window's
// looper as a handler when it joins the window's tree (before AttachedToWindow), so that a
// BMessenger to it reaches it on the window's thread, and leaves it after DetachedFromWindow.
// Attaching runs AttachedToWindow on a view before its children; detaching runs
// DetachedFromWindow on a view before its children too.
//
// Touch a view that is in a window only on the window's thread or with the window locked.
#pragma once

#include <AppDefs.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>

#include <functional>
#include <vector>

class BBitmap;
class BWindow;

namespace BPrivate {
struct FrameBuffer;
}
namespace InterfaceHost {
struct ViewInfo;
}

// Resizing modes: how a view follows its parent's edges (kept and reported; windows here do
// not resize).
enum : uint32 {
	B_FOLLOW_NONE = 0,
	B_FOLLOW_LEFT = 0x0202,
	B_FOLLOW_RIGHT = 0x0404,
	B_FOLLOW_LEFT_RIGHT = 0x0204,
	B_FOLLOW_H_CENTER = 0x0505,
	B_FOLLOW_TOP = 0x1010,
	B_FOLLOW_BOTTOM = 0x3030,
	B_FOLLOW_TOP_BOTTOM = 0x1030,
	B_FOLLOW_V_CENTER = 0x5050,
	B_FOLLOW_ALL_SIDES = 0x1234,
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

// View flags.
enum : uint32 {
	B_FULL_UPDATE_ON_RESIZE = 0x80000000,
	// The window calls Draw; without it the view is only filled with its view colour.
	B_WILL_DRAW = 0x20000000,
	// The window calls Pulse at its pulse rate.
	B_PULSE_NEEDED = 0x10000000,
	B_NAVIGABLE_JUMP = 0x08000000,
	B_FRAME_EVENTS = 0x04000000,
	// Tab moves the keyboard focus to and from this view.
	B_NAVIGABLE = 0x02000000,
};

// Where the pointer is, for MouseMoved, relative to the view that hears of it.
enum : uint32 {
	B_ENTERED_VIEW = 0,
	B_INSIDE_VIEW = 1,
	B_EXITED_VIEW = 2,
	// The pointer is outside the view, which hears of it because it took the button's press.
	B_OUTSIDE_VIEW = 3,
};

class BView : public BHandler {
public:
	// `frame` is in the parent's coordinates; the bounds are the frame moved to the origin.
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	// Rebuilds what Archive stored: "_frame" (rect, B_RECT_TYPE), "_name", "_resize_mode"
	// (int32), "_flags" (int32); missing fields give an empty frame, no name, B_FOLLOW_NONE, 0.
	explicit BView(BMessage* archive);
	// Detaches the view from its window and parent if it is still in them, then deletes its
	// children.
	~BView() override;

	// A new BView rebuilt from the archive (any archive is accepted); the caller owns it.
	static BArchivable* Instantiate(BMessage* archive);
	// The base fields ("class" = the most derived class's name, as BArchivable stores it, and
	// "_name"), then "_frame", "_resize_mode" and "_flags". Children are not archived.
	status_t Archive(BMessage* into, bool deep = true) const override;

	// Hooks, called on the window's thread with the window locked.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	// `updateRect` is in the view's coordinates; drawing is clipped to it and to the view.
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	// The pointer moved: `transit` says where it is (B_INSIDE_VIEW ...). While a button is held
	// the view that took the press hears every move; `dragMessage` is always null here.
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	// `bytes` holds one character (numBytes bytes, no NUL needed). The key's "modifiers" (int32)
	// are in Window()->CurrentMessage(); so are a mouse-down's "clicks" and "modifiers".
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void Pulse();
	virtual void MakeFocus(bool focus = true);

	// The view tree. AddChild takes ownership of `child` (placing it before `before` when that
	// is a child here); it does nothing for a null child or one that already has a parent.
	void AddChild(BView* child, BView* before = nullptr);
	// False when `child` is not a child of this view; otherwise the caller owns it afterwards.
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	// Null for a view at the top of a window's tree, as for one in no tree.
	BView* Parent() const;
	BWindow* Window() const { return fWindow; }
	BView* ChildAt(int32 index) const;
	int32 CountChildren() const { return int32(fChildren.size()); }
	// This view or a descendant with that name, depth-first in order; null when none.
	BView* FindView(const char* name) const;

	BRect Bounds() const;
	BRect Frame() const { return fFrame; }
	void MoveTo(BPoint where);
	void ResizeTo(float width, float height);

	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertToScreen(BRect* rect) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertFromScreen(BRect* rect) const;
	BRect ConvertFromScreen(BRect rect) const;

	// White by default. B_TRANSPARENT_COLOR as view colour: nothing is filled before Draw.
	rgb_color ViewColor() const { return fViewColor; }
	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	// Black by default; the colour of fills, strokes and text.
	rgb_color HighColor() const { return fHighColor; }
	void SetHighColor(rgb_color color) { fHighColor = color; }
	void SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color LowColor() const { return fLowColor; }
	void SetLowColor(rgb_color color) { fLowColor = color; }
	void SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);

	// B_OP_COPY by default.
	void SetDrawingMode(drawing_mode mode) { fDrawingMode = mode; }
	drawing_mode DrawingMode() const { return fDrawingMode; }
	void MovePenTo(BPoint point) { fPen = point; }
	void MovePenTo(float x, float y) { fPen = BPoint(x, y); }
	BPoint PenLocation() const { return fPen; }

	// Drawing goes straight into the window's frame buffer at the view's place, clipped to the
	// view (and, inside Draw, to the update rectangle), in the current drawing mode. Outside
	// Draw it shows at once. A view in no window draws nothing.
	void DrawBitmap(const BBitmap* bitmap);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void FillRect(BRect rect);
	// A one-pixel frame along the inside of rect, in the high colour.
	void StrokeRect(BRect rect);
	// UTF-8 text in the kit's face at the view's font size, in the high colour, anti-aliased, its
	// baseline at `baseline` (the pen's y when not given) from the pen's (or the point's) x; the
	// pen moves past the text.
	void DrawString(const char* text);
	void DrawString(const char* text, BPoint baseline);
	// Width of a text in the kit's face at the view's font size.
	float StringWidth(const char* text) const;
	// In points, which are pixels here; 10 (the platform's plain font size) by default.
	void SetFontSize(float size);
	float FontSize() const { return fFontSize; }

	// Asks for a redraw of the whole view or a part (view coordinates). The redraw is posted to
	// the window's thread and requests coalesce; nothing is drawn inside the call.
	void Invalidate();
	void Invalidate(BRect rect);

	// The mouse as the window last saw it: during a mouse-down or mouse-up, that event's
	// position (in this view's coordinates) and buttons; otherwise the last mouse event the
	// window handled. `checkMessageQueue` is accepted and changes nothing here.
	void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);

	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags);
	uint32 ResizingMode() const { return fResizingMode; }
	void SetResizingMode(uint32 mode) { fResizingMode = mode; }
	bool IsFocus() const;

protected:
	// Fills `info` with what the host shows of this view; controls add their label and text.
	virtual void DescribeForHost(InterfaceHost::ViewInfo* info) const;

private:
	friend class BWindow;

	void AttachTo(BWindow* window);
	void DetachFrom();
	BPoint OffsetInWindow() const;
	BRect ClipInWindow() const;
	bool CanDraw() const;
	// Runs `paint` on the window's buffer with the view's clip and its left-top in window
	// coordinates, then tells the window its pixels changed.
	void Paint(const std::function<void(BPrivate::FrameBuffer& buffer, BRect clip, BPoint origin)>& paint);

	// The tree and geometry: touched under the window's lock.
	BRect fFrame;
	uint32 fResizingMode;
	uint32 fFlags;
	BView* fParent = nullptr;
	BWindow* fWindow = nullptr;
	std::vector<BView*> fChildren;
	// True for the root of a window's tree, which the window owns and nobody sees.
	bool fIsTop = false;

	rgb_color fViewColor = {255, 255, 255, 255};
	rgb_color fHighColor = {0, 0, 0, 255};
	rgb_color fLowColor = {255, 255, 255, 255};
	drawing_mode fDrawingMode = B_OP_COPY;
	BPoint fPen;
	float fFontSize;
	// In window coordinates; set only while Draw runs.
	BRect fUpdateClip;
	bool fInDraw = false;
};
