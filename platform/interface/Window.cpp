#include <Window.h>

#include <AppDefs.h>
#include <Button.h>
#include <InterfaceHost.h>
#include <InterfacePrivate.h>
#include <Message.h>
#include <Painter.h>
#include <PopUpMenu.h>
#include <PulseTimer.h>
#include <TextView.h>
#include <View.h>

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

using BPrivate::FrameBuffer;
using InterfaceHost::WindowEvent;

namespace {

// In microseconds, so two pulses a second.
constexpr bigtime_t kDefaultPulseRate = 500000;
// The colour under every view, as the window's own background.
constexpr rgb_color kWindowBackground = {216, 216, 216, 255};

// Visits `view` and its descendants, a view before its children, with their depth below `view`.
void Walk(BView* view, int32 depth, const std::function<void(BView*, int32)>& visit)
{
	// The visit comes before the children are read, so `view` must outlive its own visit. Painting
	// relies on this order too: children land on top of their parent.
	visit(view, depth);
	for (int32 i = 0; i < view->CountChildren(); i++)
		Walk(view->ChildAt(i), depth + 1, visit);
}

// The file that holds the code at `address`, as a full path; empty when none does.
std::string ProgramOf(const void* address)
{
	Dl_info info;
	link_map* map = nullptr;
	if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr)
		return "";
	// The main program's entry names no file.
	const char* name = map->l_name[0] != '\0' ? map->l_name : "/proc/self/exe";
	char resolved[PATH_MAX];
	return realpath(name, resolved) != nullptr ? resolved : "";
}

// find_thread(nullptr) gives the caller's own id. The sign test keeps an error value from counting
// as a match.
bool OnOwnThread(const BLooper* looper)
{
	return looper->Thread() >= 0 && looper->Thread() == find_thread(nullptr);
}

} // namespace

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspaces)
    : BLooper(title), fFrame(frame), fLook(look), fFeel(feel), fFlags(flags), fWorkspaces(workspaces),
      fTitle(title != nullptr ? title : ""), fBuffer(std::make_unique<FrameBuffer>())
{
	fBuffer->Resize(frame.IntegerWidth(), frame.IntegerHeight());
	fRecord = BPrivate::RegisterWindow();
	fRecord->messenger = BMessenger(nullptr, this);
	{
		// The code that called this constructor is the window's program's: a subclass's
		// constructor, or whoever made a plain window.
		std::string program = ProgramOf(__builtin_return_address(0));
		std::lock_guard<std::mutex> guard(fRecord->lock);
		fRecord->info.program = std::move(program);
	}
	fPulse = std::make_unique<BPrivate::PulseTimer>(fRecord->messenger);
	fPulse->SetRate(kDefaultPulseRate);

	fTop = new BView(Bounds(), nullptr, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	fTop->fIsTop = true;
	fTop->SetViewColor(kWindowBackground);
	Lock();
	fTop->AttachTo(this);
	Publish();
	Unlock();
}

BWindow::~BWindow()
{
	// The pulse thread posts to this window; it must be gone before the window is.
	fPulse.reset();
	// Does nothing when Quit has already detached the views; otherwise it fills fDetachedViews for
	// the loop below.
	DetachAll();
	for (BView* child : fDetachedViews)
		delete child;
	fDetachedViews.clear();
	fTop->DetachFrom();
	delete fTop;
	fTop = nullptr;
	InterfaceHost::window_id id = fRecord->id;
	BPrivate::UnregisterWindow(id);
	BPrivate::NotifyWindowListeners(id, WindowEvent::Quit);
}

thread_id BWindow::Run()
{
	// Pulses start only once there is a thread to receive them.
	thread_id thread = BLooper::Run();
	if (thread >= 0)
		fPulse->Start();
	return thread;
}

void BWindow::Show()
{
	if (!Lock())
		return;
	bool start = !fEverShown;
	fEverShown = true;
	if (start && fFocus == nullptr)
		FocusFirstText();
	bool nowShown = --fShowLevel == 0;
	if (nowShown)
		InvalidateRect(Bounds());
	Unlock();
	if (start)
		Run();
	if (!nowShown)
		return;
	if (OnOwnThread(this) && IsLocked()) {
		UpdateIfNeeded();
		Publish();
		Notify(int32(WindowEvent::Shown));
		return;
	}
	BMessage notice(BPrivate::kMsgWindowShowNotice);
	notice.AddBool("shown", true);
	PostMessage(&notice);
}

void BWindow::Hide()
{
	if (!Lock())
		return;
	bool nowHidden = fShowLevel++ == 0;
	Unlock();
	if (!nowHidden)
		return;
	// A window that hides and then quits in the same message must still be seen hiding.
	if (OnOwnThread(this) && IsLocked()) {
		Publish();
		Notify(int32(WindowEvent::Hidden));
		return;
	}
	BMessage notice(BPrivate::kMsgWindowShowNotice);
	notice.AddBool("shown", false);
	PostMessage(&notice);
}

bool BWindow::IsHidden() const
{
	return fShowLevel > 0;
}

void BWindow::Quit()
{
	// Another thread should hold the lock already; taking it again makes sure the views are not
	// detached under a message that is being dispatched. BLooper::Quit lets go of it.
	bool locked = Lock();
	DetachAll();
	if (locked && OnOwnThread(this))
		Unlock();
	BLooper::Quit();
}

bool BWindow::QuitRequested()
{
	return true;
}

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	bool outer = !fDispatching;
	fDispatching = true;
	switch (message->what) {
	case B_PULSE:
		fPulse->Delivered();
		DeliverPulse();
		break;
	case BPrivate::kMsgWindowUpdate:
		fUpdatePosted = false;
		UpdateIfNeeded();
		break;
	case BPrivate::kMsgWindowShowNotice: {
		bool shown = false;
		message->FindBool("shown", &shown);
		// Only a notice that still matches the window's state is told.
		if (shown == !IsHidden()) {
			UpdateIfNeeded();
			fPixelsDirty = true;
			Publish();
			Notify(int32(shown ? WindowEvent::Shown : WindowEvent::Hidden));
		}
		break;
	}
	case B_MOUSE_DOWN:
		DeliverMouse(message, true);
		break;
	case B_MOUSE_UP:
		DeliverMouse(message, false);
		break;
	case B_MOUSE_MOVED:
		DeliverMoved(message);
		break;
	case B_KEY_DOWN:
		if (handler == this || handler == nullptr)
			DeliverKey(message);
		else
			BLooper::DispatchMessage(message, handler);
		break;
	case BPrivate::kMsgHostClick:
		DeliverClick(message);
		break;
	default:
		BLooper::DispatchMessage(message, handler);
		break;
	}
	if (outer) {
		fDispatching = false;
		if (fPixelsDirty)
			PixelsChanged();
		PublishMenus();
	}
}

void BWindow::AddChild(BView* child, BView* before)
{
	if (!Lock())
		return;
	fTop->AddChild(child, before);
	Unlock();
}

bool BWindow::RemoveChild(BView* child)
{
	if (!Lock())
		return false;
	bool removed = fTop->RemoveChild(child);
	Unlock();
	return removed;
}

BView* BWindow::ChildAt(int32 index) const
{
	return fTop->ChildAt(index);
}

int32 BWindow::CountChildren() const
{
	return fTop->CountChildren();
}

BView* BWindow::FindView(const char* name) const
{
	return fTop->FindView(name);
}

BRect BWindow::Bounds() const
{
	// Frame edges are inclusive: a frame of (100, 100, 299, 199) has width 199 and height 99,
	// giving (0, 0, 199, 99).
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::SetTitle(const char* title)
{
	fTitle = title != nullptr ? title : "";
	SetName(title);
	fPixelsDirty = true;
	if (!fDispatching)
		PixelsChanged();
}

void BWindow::SetPulseRate(bigtime_t rate)
{
	fPulse->SetRate(rate);
}

bigtime_t BWindow::PulseRate() const
{
	return fPulse->Rate();
}

void BWindow::UpdateIfNeeded()
{
	if (!fPendingUpdate.IsValid())
		return;
	// Taken and cleared before Redraw, so areas invalidated while drawing gather in a fresh
	// rectangle instead of being wiped afterwards.
	BRect update = fPendingUpdate;
	fPendingUpdate = BRect();
	Redraw(update);
}

void BWindow::ViewAttached(BView* view)
{
	(void)view;
	FlagsChanged();
}

void BWindow::ViewDetached(BView* view)
{
	if (fFocus == view)
		fFocus = nullptr;
	if (fMouseView == view)
		fMouseView = nullptr;
	if (fHoverView == view)
		fHoverView = nullptr;
	FlagsChanged();
}

void BWindow::FlagsChanged()
{
	// The destructor resets fPulse before it detaches the views, so a detach that reports here can
	// find it null.
	if (fTop == nullptr || fPulse == nullptr)
		return;
	bool wanted = false;
	Walk(fTop, 0, [&](BView* view, int32) {
		if (view->fWindow == this && (view->Flags() & B_PULSE_NEEDED) != 0)
			wanted = true;
	});
	fPulse->SetWanted(wanted);
}

void BWindow::Redraw(BRect rect)
{
	rect = rect & Bounds();
	if (!rect.IsValid())
		return;
	Walk(fTop, 0, [&](BView* view, int32) {
		// An empty clip skips this view's painting only; Walk still goes on to its children.
		BRect clip = view->ClipInWindow() & rect;
		if (!clip.IsValid())
			return;
		rgb_color color = view->ViewColor();
		if (color != B_TRANSPARENT_COLOR)
			BPrivate::FillRect(*fBuffer, clip, clip, color, B_OP_COPY);
		if ((view->Flags() & B_WILL_DRAW) == 0)
			return;
		BPoint offset = view->OffsetInWindow();
		view->fUpdateClip = clip;
		view->fInDraw = true;
		// Draw expects the view's own coordinates. With an offset of (20, 30), a window clip of
		// (30, 40, 50, 60) becomes (10, 10, 30, 30).
		view->Draw(clip.OffsetByCopy(-offset.x, -offset.y));
		view->fInDraw = false;
	});
	fPixelsDirty = true;
	if (!fDispatching)
		PixelsChanged();
}

void BWindow::InvalidateRect(BRect rect)
{
	rect = rect & Bounds();
	if (!rect.IsValid())
		return;
	// What made a view ask for a redraw (a control's new text, say) is published with the message
	// that did it, not only after the redraw queued behind it.
	fPixelsDirty = true;
	// The union is one bounding rectangle: (0, 0, 10, 10) and (50, 50, 60, 60) wait as (0, 0, 60,
	// 60), and the space between them is redrawn too.
	fPendingUpdate = fPendingUpdate.IsValid() ? (fPendingUpdate | rect) : rect;
	if (fUpdatePosted)
		return;
	// If the post fails the flag stays false, and the next invalidation tries again.
	fUpdatePosted = PostMessage(BPrivate::kMsgWindowUpdate) == B_OK;
}

void BWindow::PixelsChanged()
{
	fPixelsDirty = true;
	if (fDispatching)
		return;
	fPixelsDirty = false;
	Publish();
	Notify(int32(WindowEvent::PixelsChanged));
}

void BWindow::Publish()
{
	// Gathered before the record's lock is taken, so that no view code runs under it and it is
	// held only for the assignments.
	std::vector<InterfaceHost::ViewInfo> views;
	if (fTop != nullptr) {
		// Starting below fTop leaves the window's own top view out of the list and gives the views
		// added by the program depth 0.
		for (BView* child : fTop->fChildren) {
			Walk(child, 0, [&](BView* view, int32 depth) {
				InterfaceHost::ViewInfo info;
				view->DescribeForHost(&info);
				info.depth = depth;
				views.push_back(std::move(info));
			});
		}
	}
	std::lock_guard<std::mutex> guard(fRecord->lock);
	InterfaceHost::WindowInfo& info = fRecord->info;
	info.frame = fFrame;
	info.title = fTitle;
	info.look = fLook;
	info.feel = fFeel;
	info.flags = fFlags;
	info.hidden = IsHidden();
	fRecord->pixels.width = fBuffer->width;
	fRecord->pixels.height = fBuffer->height;
	fRecord->pixels.bits = fBuffer->bits;
	fRecord->views = std::move(views);
}

void BWindow::PublishMenus()
{
	uint64 changes = BPrivate::MenuChanges();
	if (changes == fMenuChangesSeen || fTop == nullptr)
		return;
	fMenuChangesSeen = changes;
	std::map<int32, std::vector<BPopUpMenu*>> owned;
	BPrivate::VisitPopUps([&](BPopUpMenu* menu) {
		if (menu->OwnerToken() >= 0)
			owned[menu->OwnerToken()].push_back(menu);
	});
	std::vector<MenuStamp> stamps;
	std::vector<std::pair<BView*, BPopUpMenu*>> found;
	for (BView* child : fTop->fChildren) {
		Walk(child, 0, [&](BView* view, int32) {
			auto menus = owned.find(view->Token());
			if (menus == owned.end())
				return;
			BPoint offset = view->OffsetInWindow();
			BRect frame = view->Bounds().OffsetByCopy(offset.x, offset.y);
			for (BPopUpMenu* menu : menus->second) {
				// Another window's view may have had this token before: only a menu of a view
				// of this window is read here, on the thread that changes it.
				stamps.push_back(MenuStamp{menu, menu->Revision(), frame});
				found.emplace_back(view, menu);
			}
		});
	}
	if (stamps == fMenuStamps)
		return;
	fMenuStamps = stamps;
	std::vector<InterfaceHost::ViewMenu> menus;
	for (size_t i = 0; i < found.size(); i++) {
		auto [view, menu] = found[i];
		InterfaceHost::ViewMenu published;
		published.viewName = view->Name() != nullptr ? view->Name() : "";
		published.frame = stamps[i].frame;
		published.menu.title = menu->Name() != nullptr ? menu->Name() : "";
		published.menu.items = BPrivate::DescribeMenu(menu);
		published.menu.fontSize = menu->FontSize();
		menus.push_back(std::move(published));
	}
	{
		std::lock_guard<std::mutex> guard(fRecord->lock);
		fRecord->menus = std::move(menus);
	}
	Notify(int32(WindowEvent::MenusChanged));
}

void BWindow::Notify(int32 event)
{
	BPrivate::NotifyWindowListeners(fRecord->id, WindowEvent(event));
}

bool BWindow::IsInTree(const BView* view) const
{
	return view != nullptr && view->fWindow == this;
}

// Goes down from fTop, at each level into the topmost child whose clip holds the point, until no
// child does. The result is never null: a point that hits no child yields fTop.
BView* BWindow::ViewAt(BPoint where) const
{
	BView* view = fTop;
	while (true) {
		BView* hit = nullptr;
		// The last added child lies on top.
		for (int32 i = view->CountChildren() - 1; i >= 0 && hit == nullptr; i--) {
			BView* child = view->ChildAt(i);
			if (child->ClipInWindow().Contains(where))
				hit = child;
		}
		if (hit == nullptr)
			return view;
		view = hit;
	}
}

void BWindow::DeliverPulse()
{
	// Views are collected first because Pulse may change the tree, which must not happen in the
	// middle of a Walk.
	std::vector<BView*> pulsing;
	Walk(fTop, 0, [&](BView* view, int32) {
		if ((view->Flags() & B_PULSE_NEEDED) != 0)
			pulsing.push_back(view);
	});
	for (BView* view : pulsing) {
		// An earlier Pulse may have removed (or deleted) a view of the list.
		bool present = false;
		Walk(fTop, 0, [&](BView* candidate, int32) { present = present || candidate == view; });
		// `present` is tested first: a deleted view must not be asked for its flags.
		if (present && (view->Flags() & B_PULSE_NEEDED) != 0)
			view->Pulse();
	}
}

void BWindow::DeliverMouse(BMessage* message, bool down)
{
	BPoint where;
	if (BPrivate::FindPoint(message, "where", &where) != B_OK)
		return;
	int32 buttons = 0;
	message->FindInt32("buttons", &buttons);
	fMouseWhere = where;
	fMouseButtons = uint32(buttons);
	BView* view;
	if (down) {
		view = ViewAt(where);
		fMouseView = view;
	} else {
		// The release goes to the view that took the press, even if the pointer has since left it,
		// so `local` may lie outside that view. If that view has left the tree, the one under the
		// point gets it.
		view = IsInTree(fMouseView) ? fMouseView : ViewAt(where);
		fMouseView = nullptr;
	}
	BPoint local = where - view->OffsetInWindow();
	if (down) {
		int32 origin = 0;
		message->FindInt32(BPrivate::kMouseOriginField, &origin);
		// The origin is set only around MouseDown and put back to 0 afterwards.
		BPrivate::SetCurrentMouseOrigin(origin);
		view->MouseDown(local);
		BPrivate::SetCurrentMouseOrigin(0);
	} else {
		view->MouseUp(local);
	}
}

void BWindow::DeliverMoved(BMessage* message)
{
	BPoint where;
	if (BPrivate::FindPoint(message, "where", &where) != B_OK)
		return;
	int32 buttons = 0;
	message->FindInt32("buttons", &buttons);
	fMouseWhere = where;
	fMouseButtons = uint32(buttons);
	BView* under = ViewAt(where);
	if (IsInTree(fMouseView)) {
		// A drag stays with the view it began in, wherever the pointer goes.
		bool inside = fMouseView->ClipInWindow().Contains(where);
		fMouseView->MouseMoved(where - fMouseView->OffsetInWindow(), inside ? B_INSIDE_VIEW : B_OUTSIDE_VIEW,
		                       nullptr);
		fHoverView = under;
		return;
	}
	if (under != fHoverView) {
		BView* left = IsInTree(fHoverView) ? fHoverView : nullptr;
		fHoverView = under;
		if (left != nullptr)
			left->MouseMoved(where - left->OffsetInWindow(), B_EXITED_VIEW, nullptr);
		// The exit may have taken the new view out of the tree.
		if (IsInTree(under))
			under->MouseMoved(where - under->OffsetInWindow(), B_ENTERED_VIEW, nullptr);
		return;
	}
	under->MouseMoved(where - under->OffsetInWindow(), B_INSIDE_VIEW, nullptr);
}

void BWindow::DeliverKey(BMessage* message)
{
	const char* bytes = nullptr;
	char single[2] = {0, 0};
	if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] == '\0') {
		int8 byte = 0;
		if (message->FindInt8("byte", &byte) != B_OK)
			return;
		single[0] = char(byte);
		bytes = single;
	}
	int32 modifiers = 0;
	message->FindInt32("modifiers", &modifiers);
	if (bytes[0] == B_TAB) {
		MoveFocus((modifiers & B_SHIFT_KEY) != 0);
		return;
	}
	if (fFocus == nullptr)
		return;
	if ((modifiers & B_COMMAND_KEY) != 0 && bytes[1] == '\0') {
		uint32 command = 0;
		switch (bytes[0] | 0x20) {
		case 'a':
			command = B_SELECT_ALL;
			break;
		case 'c':
			command = B_COPY;
			break;
		case 'v':
			command = B_PASTE;
			break;
		case 'x':
			command = B_CUT;
			break;
		default:
			break;
		}
		if (command != 0) {
			BMessage edit(command);
			fFocus->MessageReceived(&edit);
			return;
		}
	}
	fFocus->KeyDown(bytes, int32(std::strlen(bytes)));
}

void BWindow::DeliverClick(BMessage* message)
{
	const char* name = nullptr;
	int32 index = -1;
	bool byName = message->FindString("name", &name) == B_OK;
	if (!byName && message->FindInt32("index", &index) != B_OK)
		return;
	// A name takes precedence over an index. The index counts buttons alone, in Walk order from 0,
	// and the first button that matches is kept.
	BButton* chosen = nullptr;
	int32 seen = 0;
	Walk(fTop, 0, [&](BView* view, int32) {
		BButton* button = dynamic_cast<BButton*>(view);
		if (button == nullptr || chosen != nullptr)
			return;
		if (byName ? (view->Name() != nullptr && std::strcmp(view->Name(), name) == 0) : seen == index)
			chosen = button;
		seen++;
	});
	// Invoked after the walk has ended, because the action may change the tree.
	if (chosen != nullptr)
		chosen->Invoke();
}

void BWindow::MoveFocus(bool backward)
{
	std::vector<BView*> navigable;
	Walk(fTop, 0, [&](BView* view, int32) {
		if ((view->Flags() & B_NAVIGABLE) != 0)
			navigable.push_back(view);
	});
	if (navigable.empty())
		return;
	// The current stop is the focused view or the navigable view that contains it.
	size_t count = navigable.size();
	std::optional<size_t> current;
	for (size_t i = 0; i < count; i++) {
		bool holds = false;
		for (BView* view = fFocus; view != nullptr && !holds; view = view->fParent)
			holds = view == navigable[i];
		if (holds)
			current = i;
	}
	size_t next;
	if (!current)
		next = backward ? count - 1 : 0;
	else
		next = backward ? (*current + count - 1) % count : (*current + 1) % count;
	navigable[next]->MakeFocus(true);
}

void BWindow::FocusFirstText()
{
	BTextView* first = nullptr;
	Walk(fTop, 0, [&](BView* view, int32) {
		auto* text = dynamic_cast<BTextView*>(view);
		if (first == nullptr && text != nullptr && text->IsEditable())
			first = text;
	});
	if (first == nullptr)
		return;
	first->MakeFocus(true);
	// Typing at once goes on from what the field holds, as after a click at its end.
	first->Select(first->TextLength(), first->TextLength());
}

void BWindow::SetFocus(BView* view)
{
	if (view == fFocus)
		return;
	BView* previous = fFocus;
	fFocus = view;
	// A focus ring lies around the view, on its parent's pixels: it is drawn and wiped whole
	// only when the redraw takes in that border too.
	if (previous != nullptr)
		InvalidateRect(previous->ClipInWindow().InsetByCopy(-1, -1));
	if (view != nullptr)
		InvalidateRect(view->ClipInWindow().InsetByCopy(-1, -1));
}

void BWindow::DetachAll()
{
	if (fDetached || fTop == nullptr)
		return;
	fDetached = true;
	// The size is read again on each turn, as detaching a view may change the list.
	for (size_t i = 0; i < fTop->fChildren.size(); i++)
		fTop->fChildren[i]->DetachFrom();
	// Out of the tree, so that messages still queued find no views to route to.
	fDetachedViews.swap(fTop->fChildren);
	for (BView* view : fDetachedViews)
		view->fParent = nullptr;
}

InterfaceHost::window_id InterfaceHost::IdOf(const BWindow* window)
{
	return window != nullptr ? window->fRecord->id : -1;
}
