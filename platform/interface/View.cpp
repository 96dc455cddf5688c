/*
 * Keeps a tree of views within a window, and draws and places them there. A view's frame is in its
 * parent's coordinates, and OffsetInWindow adds the frames up to place drawing, invalidation and
 * the mouse. AddChild and RemoveChild change the tree with the window locked and call AttachTo and
 * DetachFrom, which carry fWindow and the hooks down the branch. Drawing calls go through Paint,
 * which supplies the window's buffer, a clip and an origin. Without a window, a view keeps its
 * settings but paints and invalidates nothing.
 */
#include <View.h>

#include <Bitmap.h>
#include <InterfaceHost.h>
#include <InterfacePrivate.h>
#include <Message.h>
#include <Painter.h>
#include <TextFace.h>
#include <Window.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

using BPrivate::FrameBuffer;

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), fFrame(frame), fResizingMode(resizingMode), fFlags(flags),
      fFontSize(BPrivate::kDefaultFontSize)
{
}

BView::BView(BMessage* archive)
    : BHandler(archive), fFrame(0, 0, -1, -1), fResizingMode(0), fFlags(0),
      fFontSize(BPrivate::kDefaultFontSize)
{
	// A field missing from the archive keeps the default set above, such as the empty frame with
	// its right edge at -1.
	if (archive == nullptr)
		return;
	BRect frame;
	if (BPrivate::FindRect(archive, "_frame", &frame) == B_OK)
		fFrame = frame;
	int32 value = 0;
	if (archive->FindInt32("_resize_mode", &value) == B_OK)
		fResizingMode = uint32(value);
	if (archive->FindInt32("_flags", &value) == B_OK)
		fFlags = uint32(value);
}

BView::~BView()
{
	// RemoveChild also takes this view out of the parent's list, so no pointer to it stays behind.
	// Virtual calls made from a destructor stop at this class, so a derived class's detaching
	// hooks do not run for the view being deleted.
	if (fParent != nullptr)
		fParent->RemoveChild(this);
	else if (fWindow != nullptr && !fIsTop)
		DetachFrom();
	for (BView* child : fChildren) {
		// With its parent cleared, the child's destructor does not call RemoveChild, which would
		// change the list during this loop.
		child->fParent = nullptr;
		if (child->fWindow != nullptr)
			child->DetachFrom();
		delete child;
	}
}

BArchivable* BView::Instantiate(BMessage* archive)
{
	return new BView(archive);
}

status_t BView::Archive(BMessage* into, bool deep) const
{
	status_t status = BHandler::Archive(into, deep);
	if (status != B_OK)
		return status;
	if ((status = BPrivate::AddRect(into, "_frame", fFrame)) != B_OK)
		return status;
	if ((status = into->AddInt32("_resize_mode", int32(fResizingMode))) != B_OK)
		return status;
	return into->AddInt32("_flags", int32(fFlags));
}

void BView::AttachedToWindow() {}

void BView::AllAttached() {}

void BView::DetachedFromWindow() {}

void BView::AllDetached() {}

void BView::Draw(BRect) {}

void BView::MouseDown(BPoint) {}

void BView::MouseUp(BPoint) {}

void BView::MouseMoved(BPoint, uint32, const BMessage*) {}

void BView::KeyDown(const char*, int32) {}

void BView::Pulse() {}

void BView::MakeFocus(bool focus)
{
	if (fWindow == nullptr)
		return;
	// A view can give up only its own focus; when another view has it, nothing changes.
	if (focus)
		fWindow->SetFocus(this);
	else if (IsFocus())
		fWindow->SetFocus(nullptr);
}

bool BView::IsFocus() const
{
	return fWindow != nullptr && fWindow->CurrentFocus() == this;
}

void BView::AddChild(BView* child, BView* before)
{
	// The child must have neither a parent nor a window yet. Once added it belongs to this view,
	// whose destructor deletes it.
	if (child == nullptr || child->fParent != nullptr || child->fWindow != nullptr || child == this)
		return;
	if (fWindow != nullptr)
		fWindow->Lock();
	auto position = std::find(fChildren.begin(), fChildren.end(), before);
	// A `before` that is not in the list makes find return the end, so the child goes last, as it
	// does for null.
	fChildren.insert(before != nullptr ? position : fChildren.end(), child);
	// Set before attaching, as the hooks may ask for the parent or for a position in the window.
	child->fParent = this;
	if (fWindow != nullptr) {
		child->AttachTo(fWindow);
		child->Invalidate();
		fWindow->Unlock();
	}
}

bool BView::RemoveChild(BView* child)
{
	auto found = std::find(fChildren.begin(), fChildren.end(), child);
	if (child == nullptr || found == fChildren.end())
		return false;
	// Kept in a local so that the window unlocked at the end is the one locked here, whatever the
	// hooks do.
	BWindow* window = fWindow;
	if (window != nullptr) {
		window->Lock();
		// The place it leaves needs drawing again.
		window->InvalidateRect(child->ClipInWindow());
		child->DetachFrom();
	}
	// Detaching runs hooks that may change the list; find the child again.
	found = std::find(fChildren.begin(), fChildren.end(), child);
	if (found != fChildren.end())
		fChildren.erase(found);
	// The child is not deleted; from here on it belongs to the caller.
	child->fParent = nullptr;
	if (window != nullptr)
		window->Unlock();
	return true;
}

bool BView::RemoveSelf()
{
	if (fParent == nullptr)
		return false;
	return fParent->RemoveChild(this);
}

BView* BView::Parent() const
{
	// A parent marked fIsTop is kept from callers, so a view directly under it appears to have
	// none.
	return fParent != nullptr && !fParent->fIsTop ? fParent : nullptr;
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fChildren[size_t(index)];
}

BView* BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	// Searches depth first, a view before its children, and the first match wins. The view marked
	// fIsTop never matches, but its children are searched.
	if (!fIsTop && Name() != nullptr && std::strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

BRect BView::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BView::MoveTo(BPoint where)
{
	// The old place is marked before the frame changes and the new one after, as both are worked
	// out from the current frame.
	if (fWindow != nullptr)
		fWindow->InvalidateRect(ClipInWindow());
	fFrame.OffsetTo(where);
	Invalidate();
}

void BView::ResizeTo(float width, float height)
{
	if (fWindow != nullptr)
		fWindow->InvalidateRect(ClipInWindow());
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	Invalidate();
}

BPoint BView::OffsetInWindow() const
{
	BPoint offset;
	// A view at (5, 5) in a parent at (10, 20), itself under a view at (0, 0), gives (15, 25).
	for (const BView* view = this; view != nullptr; view = view->fParent)
		offset += view->fFrame.LeftTop();
	return offset;
}

BRect BView::ClipInWindow() const
{
	if (fWindow == nullptr)
		return BRect();
	BRect clip = Bounds().OffsetByCopy(OffsetInWindow().x, OffsetInWindow().y);
	// Each ancestor cuts the rect further, all in window coordinates. A view wholly outside one of
	// them ends with an invalid rect, for which Paint draws nothing.
	for (const BView* view = fParent; view != nullptr; view = view->fParent)
		clip = clip & view->Bounds().OffsetByCopy(view->OffsetInWindow().x, view->OffsetInWindow().y);
	return clip;
}

void BView::ConvertToScreen(BPoint* point) const
{
	*point += OffsetInWindow();
	if (fWindow != nullptr)
		*point += fWindow->Frame().LeftTop();
}

BPoint BView::ConvertToScreen(BPoint point) const
{
	ConvertToScreen(&point);
	return point;
}

void BView::ConvertToScreen(BRect* rect) const
{
	// Converting one corner is enough: the two systems differ by a shift, so the size stays the
	// same.
	BPoint leftTop = ConvertToScreen(rect->LeftTop());
	rect->OffsetTo(leftTop);
}

BRect BView::ConvertToScreen(BRect rect) const
{
	ConvertToScreen(&rect);
	return rect;
}

void BView::ConvertFromScreen(BPoint* point) const
{
	*point -= OffsetInWindow();
	if (fWindow != nullptr)
		*point -= fWindow->Frame().LeftTop();
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
	ConvertFromScreen(&point);
	return point;
}

void BView::ConvertFromScreen(BRect* rect) const
{
	BPoint leftTop = ConvertFromScreen(rect->LeftTop());
	rect->OffsetTo(leftTop);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
	ConvertFromScreen(&rect);
	return rect;
}

void BView::SetViewColor(rgb_color color)
{
	fViewColor = color;
	Invalidate();
}

void BView::SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetViewColor(make_color(red, green, blue, alpha));
}

void BView::SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	fHighColor = make_color(red, green, blue, alpha);
}

void BView::SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	fLowColor = make_color(red, green, blue, alpha);
}

void BView::Paint(const std::function<void(FrameBuffer& buffer, BRect clip, BPoint origin)>& paint)
{
	if (fWindow == nullptr)
		return;
	BRect clip = ClipInWindow();
	// While fInDraw is set, painting is also held to the update area; otherwise the whole visible
	// part of the view may be painted.
	if (fInDraw)
		clip = clip & fUpdateClip;
	if (clip.IsValid())
		paint(fWindow->Buffer(), clip, OffsetInWindow());
	fWindow->PixelsChanged();
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, fPen);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == nullptr)
		return;
	drawing_mode mode = fDrawingMode;
	// Capturing by reference works because Paint calls the function before it returns.
	Paint([&](FrameBuffer& buffer, BRect clip, BPoint origin) {
		BPrivate::DrawBitmap(buffer, *bitmap, where + origin, clip, mode);
	});
}

void BView::FillRect(BRect rect)
{
	drawing_mode mode = fDrawingMode;
	rgb_color color = fHighColor;
	Paint([&](FrameBuffer& buffer, BRect clip, BPoint origin) {
		BPrivate::FillRect(buffer, rect.OffsetByCopy(origin.x, origin.y), clip, color, mode);
	});
}

void BView::StrokeRect(BRect rect)
{
	rgb_color color = fHighColor;
	Paint([&](FrameBuffer& buffer, BRect clip, BPoint origin) {
		BPrivate::StrokeRect(buffer, rect.OffsetByCopy(origin.x, origin.y), clip, color);
	});
}

void BView::DrawString(const char* text)
{
	DrawString(text, fPen);
}

void BView::DrawString(const char* text, BPoint baseline)
{
	if (text == nullptr)
		return;
	rgb_color color = fHighColor;
	float size = fFontSize;
	Paint([&](FrameBuffer& buffer, BRect clip, BPoint origin) {
		BPrivate::DrawText(buffer, text, baseline + origin, size, clip, color);
	});
	// The pen moves past the text, so the next DrawString without a point goes on from there. It
	// moves even when there is no window to paint in.
	fPen = BPoint(baseline.x + StringWidth(text), baseline.y);
}

float BView::StringWidth(const char* text) const
{
	return BPrivate::TextWidth(text, fFontSize);
}

void BView::SetFontSize(float size)
{
	if (size > 0)
		fFontSize = size;
}

void BView::Invalidate()
{
	Invalidate(Bounds());
}

void BView::Invalidate(BRect rect)
{
	if (fWindow == nullptr)
		return;
	BPoint offset = OffsetInWindow();
	// Cut to the visible part, so a rect reaching beyond the view marks nothing outside it.
	fWindow->InvalidateRect(rect.OffsetByCopy(offset.x, offset.y) & ClipInWindow());
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
	if (fWindow == nullptr) {
		if (location != nullptr)
			*location = BPoint();
		if (buttons != nullptr)
			*buttons = 0;
		return;
	}
	// The window keeps the mouse in its own coordinates; taking off the offset gives the view's.
	if (location != nullptr)
		*location = fWindow->fMouseWhere - OffsetInWindow();
	if (buttons != nullptr)
		*buttons = fWindow->fMouseButtons;
}

void BView::SetFlags(uint32 flags)
{
	fFlags = flags;
	if (fWindow != nullptr)
		fWindow->FlagsChanged();
}

void BView::AttachTo(BWindow* window)
{
	fWindow = window;
	window->AddHandler(this);
	window->ViewAttached(this);
	// The window is set and knows the view by now, so the hook can use both. The view marked
	// fIsTop gets no hooks here.
	if (!fIsTop)
		AttachedToWindow();
	// A hook may have added children already attached; attach only those still waiting.
	for (size_t i = 0; i < fChildren.size(); i++) {
		// An index stays usable when a hook adds children and the vector moves its storage, which
		// would break an iterator.
		if (fChildren[i]->fWindow == nullptr)
			fChildren[i]->AttachTo(window);
	}
	// Comes after the children are attached, so theirs have run before this one.
	if (!fIsTop)
		AllAttached();
}

void BView::DetachFrom()
{
	BWindow* window = fWindow;
	if (window == nullptr)
		return;
	// This hook runs from the parent down, and AllDetached from the children up; fWindow is still
	// set in both.
	DetachedFromWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->DetachFrom();
	AllDetached();
	window->RemoveHandler(this);
	// Cleared before the window is told, so by then IsFocus is false and Invalidate does nothing.
	fWindow = nullptr;
	window->ViewDetached(this);
}

void BView::DescribeForHost(InterfaceHost::ViewInfo* info) const
{
	// typeid on the object gives its actual class, so a derived view reports its own name. If
	// demangling fails, the raw name is used.
	const char* mangled = typeid(*this).name();
	int status = 0;
	// __cxa_demangle allocates its result with malloc, so it has to be released with free.
	std::unique_ptr<char, decltype(&std::free)> demangled(
	        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
	info->className = status == 0 && demangled ? demangled.get() : mangled;
	info->name = Name() != nullptr ? Name() : "";
	BPoint offset = OffsetInWindow();
	info->frame = Bounds().OffsetByCopy(offset.x, offset.y);
	info->focused = IsFocus();
}
