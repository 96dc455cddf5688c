#include "PopUpTracker.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

namespace DeskbarHost {

using InterfaceHost::MenuEntry;

namespace {

constexpr long kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// The start of a span of `length` moved into [low, high) as far as it fits; at `low` when it
// does not fit at all.
int Slide(int start, int length, int low, int high)
{
	return std::max(low, std::min(start, high - length));
}

bool Overlap(int start, int length, int otherStart, int otherLength)
{
	return start < otherStart + otherLength && otherStart < start + length;
}

std::vector<long> RootCardinals(XConnection& x, const char* property)
{
	Atom type = None;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	std::vector<long> values;
	if (XGetWindowProperty(x.display(), x.Root(), x.atom(property), 0, 1024, False, XA_CARDINAL, &type,
	                       &format, &count, &after, &data) == Success &&
	    data != nullptr) {
		if (format == 32) {
			const long* items = reinterpret_cast<const long*>(data);
			values.assign(items, items + count);
		}
		XFree(data);
	}
	return values;
}

// The part of the screen that the window manager leaves to windows: the current desktop's
// entry of _NET_WORKAREA, within the screen; the whole screen where it says nothing usable.
ScreenBox WorkArea(XConnection& x)
{
	ScreenBox screen{0, 0, x.ScreenWidth(), x.ScreenHeight()};
	std::vector<long> areas = RootCardinals(x, "_NET_WORKAREA");
	std::vector<long> current = RootCardinals(x, "_NET_CURRENT_DESKTOP");
	size_t desktop = current.empty() ? 0 : size_t(current[0]);
	if (areas.size() < 4 * (desktop + 1))
		desktop = 0;
	if (areas.size() < 4)
		return screen;
	const long* area = areas.data() + 4 * desktop;
	int left = std::max(0, int(area[0]));
	int top = std::max(0, int(area[1]));
	int right = std::min(screen.width, int(area[0] + area[2]));
	int bottom = std::min(screen.height, int(area[1] + area[3]));
	if (right <= left || bottom <= top)
		return screen;
	return ScreenBox{left, top, right - left, bottom - top};
}

ScreenBox BoxOf(BRect rect)
{
	int left = int(std::floor(rect.left));
	int top = int(std::floor(rect.top));
	return ScreenBox{left, top, int(std::lround(rect.right - rect.left)) + 1,
	                 int(std::lround(rect.bottom - rect.top)) + 1};
}

} // namespace

ScreenPoint PlaceMenu(ScreenPoint at, std::optional<ScreenBox> clickToOpen, int width, int height,
                      ScreenBox area)
{
	ScreenPoint place;
	// On the right of the point, or on its left, whichever the work area has room for.
	int right = std::max(at.x, area.x);
	int left = std::min(at.x, area.Right()) - width;
	if (right + width <= area.Right())
		place.x = right;
	else if (left >= area.x)
		place.x = left;
	else
		place.x = Slide(right, width, area.x, area.Right());

	// Below the point or above it, pushed further away from what was clicked when the menu's
	// column crosses it, and into the work area; both only move it away from the point.
	int below = std::max(at.y, area.y);
	int above = std::min(at.y - height, area.Bottom() - height);
	bool crosses = clickToOpen && Overlap(place.x, width, clickToOpen->x, clickToOpen->width);
	if (crosses) {
		below = std::max(below, clickToOpen->Bottom());
		above = std::min(above, clickToOpen->y - height);
	}
	if (below + height <= area.Bottom()) {
		place.y = below;
		return place;
	}
	if (above >= area.y) {
		place.y = above;
		return place;
	}
	if (crosses) {
		// No room below or above what was clicked (a tall menu, a tall view): beside it.
		int top = Slide(at.y, height, area.y, area.Bottom());
		int beyond = std::max(clickToOpen->Right(), area.x);
		if (beyond + width <= area.Right())
			return ScreenPoint{beyond, top};
		int before = std::min(clickToOpen->x, area.Right()) - width;
		if (before >= area.x)
			return ScreenPoint{before, top};
	}
	// Taller than any room it has: on the side with more room, as much of it in sight as fits.
	bool down = area.Bottom() - below >= above + height - area.y;
	place.y = Slide(down ? below : above, height, area.y, area.Bottom());
	return place;
}

ScreenPoint PlaceSubmenu(ScreenBox parent, int top, int width, int height, ScreenBox area)
{
	ScreenPoint place;
	int right = parent.Right() - 1;
	int left = parent.x - width + 1;
	if (right + width <= area.Right())
		place.x = right;
	else if (left >= area.x)
		place.x = left;
	else
		place.x =
		        Slide(area.Right() - right >= parent.x - area.x ? right : left, width, area.x, area.Right());
	place.y = Slide(top, height, area.y, area.Bottom());
	return place;
}

PopUpTracker::PopUpTracker(XConnection& x, const InterfaceHost::MenuDescription& menu, BPoint where,
                           std::optional<BRect> clickToOpen, Answer answer)
    : fX(x), fMenu(menu), fClickToOpen(clickToOpen), fAnswer(std::move(answer))
{
	if (fX.Lost() || fMenu.items.empty()) {
		Finish({});
		return;
	}
	Display* display = fX.display();
	::Window root, child;
	int rootX = 0, rootY = 0, x0 = 0, y0 = 0;
	unsigned int mask = 0;
	XQueryPointer(display, fX.Root(), &root, &child, &rootX, &rootY, &x0, &y0, &mask);
	fOpeningReleased = (mask & (Button1Mask | Button2Mask | Button3Mask)) == 0;

	fWorkArea = WorkArea(fX);
	OpenLevel(fMenu.items, where);
	// The pointer and the keys belong to the menu until it closes; a press anywhere else on the
	// screen then reaches it too, and closes it.
	::Window top = fLevels.front().window;
	fGrabbed = XGrabPointer(display, top, False, kPointerEvents, GrabModeAsync, GrabModeAsync, None, None,
	                        CurrentTime) == GrabSuccess;
	XGrabKeyboard(display, top, False, GrabModeAsync, GrabModeAsync, CurrentTime);
	XFlush(display);
}

PopUpTracker::~PopUpTracker()
{
	Finish({});
}

std::vector<::Window> PopUpTracker::Windows() const
{
	std::vector<::Window> windows;
	for (const Level& level : fLevels)
		windows.push_back(level.window);
	return windows;
}

void PopUpTracker::OpenLevel(const std::vector<MenuEntry>& entries, BPoint where)
{
	Level level;
	level.entries = &entries;
	level.layout = BPrivate::LayOutMenu(entries, fMenu.fontSize);
	std::optional<ScreenBox> clickToOpen;
	if (fClickToOpen)
		clickToOpen = BoxOf(*fClickToOpen);
	ScreenPoint at{int(std::lround(where.x)), int(std::lround(where.y))};
	ScreenPoint place = PlaceMenu(at, clickToOpen, level.layout.width, level.layout.height, fWorkArea);
	level.left = place.x;
	level.top = place.y;
	ShowLevel(std::move(level));
}

void PopUpTracker::OpenSubmenu(const std::vector<MenuEntry>& entries, int top)
{
	const Level& parent = fLevels.back();
	Level level;
	level.entries = &entries;
	level.layout = BPrivate::LayOutMenu(entries, fMenu.fontSize);
	ScreenBox parentBox{parent.left, parent.top, parent.layout.width, parent.layout.height};
	ScreenPoint place = PlaceSubmenu(parentBox, top, level.layout.width, level.layout.height, fWorkArea);
	level.left = place.x;
	level.top = place.y;
	ShowLevel(std::move(level));
}

void PopUpTracker::ShowLevel(Level level)
{
	int width = level.layout.width;
	int height = level.layout.height;
	Display* display = fX.display();
	XSetWindowAttributes attributes = {};
	attributes.override_redirect = True;
	attributes.save_under = True;
	attributes.event_mask = ExposureMask | kPointerEvents | KeyPressMask;
	level.window = XCreateWindow(display, fX.Root(), level.left, level.top, unsigned(width), unsigned(height),
	                             0, fX.Depth(), InputOutput, fX.visual(),
	                             CWOverrideRedirect | CWSaveUnder | CWEventMask, &attributes);
	const char* type[] = {"_NET_WM_WINDOW_TYPE_POPUP_MENU"};
	fX.SetAtoms(level.window, "_NET_WM_WINDOW_TYPE", type, 1);
	fX.SetText(level.window, "_NET_WM_NAME", fMenu.title);
	XMapRaised(display, level.window);
	level.image = std::make_unique<SharedImage>(fX, width, height);
	fLevels.push_back(std::move(level));
	Paint(fLevels.size() - 1);
}

void PopUpTracker::CloseLevelsAfter(size_t level)
{
	while (fLevels.size() > level + 1) {
		if (!fX.Lost())
			XDestroyWindow(fX.display(), fLevels.back().window);
		fLevels.pop_back();
	}
}

void PopUpTracker::Paint(size_t index)
{
	Level& level = fLevels[index];
	level.picture = BPrivate::PaintMenu(*level.entries, level.layout, level.highlighted);
	Put(index, {{0, 0, level.picture.width, level.picture.height}});
}

void PopUpTracker::Put(size_t index, const std::vector<ImageArea>& areas)
{
	Level& level = fLevels[index];
	level.image->Put(level.window, level.picture.bits.data(), level.picture.width * 4, areas);
}

void PopUpTracker::Highlight(size_t index, int32 entry)
{
	Level& level = fLevels[index];
	if (entry >= 0 && !BPrivate::IsMenuEntryChoosable((*level.entries)[size_t(entry)]))
		entry = -1;
	if (level.highlighted == entry)
		return;
	int32 left = level.highlighted;
	level.highlighted = entry;
	CloseLevelsAfter(index);
	std::vector<ImageArea> areas;
	for (int32 changed : {left, entry}) {
		if (changed < 0)
			continue;
		BPrivate::PaintMenuEntry(level.picture, *level.entries, level.layout, changed, entry);
		BRect rect = level.layout.entries[size_t(changed)];
		areas.push_back({int(rect.left), int(rect.top), rect.IntegerWidth(), rect.IntegerHeight()});
	}
	Put(index, areas);
}

std::pair<int, int32> PopUpTracker::Hit(int rootX, int rootY) const
{
	// The deepest level lies on top.
	for (int i = int(fLevels.size()) - 1; i >= 0; i--) {
		const Level& level = fLevels[size_t(i)];
		int x = rootX - level.left;
		int y = rootY - level.top;
		if (x >= 0 && y >= 0 && x < level.layout.width && y < level.layout.height)
			return {i, BPrivate::MenuEntryAt(level.layout, BPoint(float(x), float(y)))};
	}
	return {-1, -1};
}

bool PopUpTracker::Handle(const XEvent& event)
{
	if (fAnswered)
		return false;
	switch (event.type) {
	case Expose:
		for (size_t i = 0; i < fLevels.size(); i++) {
			if (fLevels[i].window == event.xexpose.window) {
				const XExposeEvent& exposed = event.xexpose;
				Put(i, {{exposed.x, exposed.y, exposed.width, exposed.height}});
			}
		}
		break;
	case MotionNotify:
		PointerMoved(event.xmotion.x_root, event.xmotion.y_root);
		break;
	case ButtonPress:
		if (event.xbutton.button > Button3)
			break;
		if (Hit(event.xbutton.x_root, event.xbutton.y_root).first < 0) {
			Finish({});
			break;
		}
		PointerMoved(event.xbutton.x_root, event.xbutton.y_root);
		break;
	case ButtonRelease:
		if (event.xbutton.button <= Button3)
			Released(event.xbutton.x_root, event.xbutton.y_root);
		break;
	case KeyPress:
		Key(const_cast<XKeyEvent*>(&event.xkey));
		break;
	default:
		break;
	}
	return !fAnswered;
}

void PopUpTracker::PointerMoved(int rootX, int rootY)
{
	auto [level, entry] = Hit(rootX, rootY);
	if (level < 0)
		return;
	// The way from an entry into its submenu crosses the level's frame: over no entry, an open
	// submenu stays open.
	if (entry < 0 && size_t(level) + 1 < fLevels.size())
		return;
	Highlight(size_t(level), entry);
	if (entry >= 0 && fLevels[size_t(level)].highlighted == entry) {
		// Once on an entry, the next release chooses.
		fOpeningReleased = true;
		if (size_t(level) + 1 == fLevels.size())
			OpenHighlightedSubmenu(false);
	}
}

void PopUpTracker::Released(int rootX, int rootY)
{
	auto [level, entry] = Hit(rootX, rootY);
	bool opening = !fOpeningReleased;
	fOpeningReleased = true;
	if (level >= 0 && entry >= 0) {
		// The menu opened under the pointer while the button was held: the pointer was never
		// moved onto this entry, so its release chooses nothing.
		if (opening)
			return;
		const MenuEntry& chosen = (*fLevels[size_t(level)].entries)[size_t(entry)];
		if (BPrivate::IsMenuEntryChoosable(chosen) && !chosen.hasSubmenu)
			Choose(size_t(level), entry);
		return;
	}
	// Letting go of the button that opened the menu, or letting go over what opened it, leaves
	// it open for a click; letting go elsewhere after a drag closes it.
	bool onOpener = fClickToOpen && fClickToOpen->Contains(BPoint(float(rootX), float(rootY)));
	if (level < 0 && !opening && !onOpener)
		Finish({});
}

void PopUpTracker::Key(XKeyEvent* event)
{
	KeySym symbol = XLookupKeysym(event, 0);
	Level& deepest = fLevels.back();
	switch (symbol) {
	case XK_Escape:
		Finish({});
		break;
	case XK_Up:
	case XK_KP_Up:
		Step(-1);
		break;
	case XK_Down:
	case XK_KP_Down:
		Step(1);
		break;
	case XK_Right:
	case XK_KP_Right:
		OpenHighlightedSubmenu(true);
		break;
	case XK_Left:
	case XK_KP_Left:
		if (fLevels.size() > 1)
			CloseLevelsAfter(fLevels.size() - 2);
		break;
	case XK_Return:
	case XK_KP_Enter:
	case XK_space:
		if (deepest.highlighted >= 0) {
			if ((*deepest.entries)[size_t(deepest.highlighted)].hasSubmenu)
				OpenHighlightedSubmenu(true);
			else
				Choose(fLevels.size() - 1, deepest.highlighted);
		}
		break;
	default:
		break;
	}
}

void PopUpTracker::Step(int direction)
{
	size_t index = fLevels.size() - 1;
	Level& level = fLevels[index];
	int32 count = int32(level.entries->size());
	int32 at = level.highlighted;
	for (int32 tried = 0; tried < count; tried++) {
		at = at < 0 ? (direction > 0 ? 0 : count - 1) : (at + direction + count) % count;
		if (BPrivate::IsMenuEntryChoosable((*level.entries)[size_t(at)])) {
			Highlight(index, at);
			return;
		}
	}
}

void PopUpTracker::OpenHighlightedSubmenu(bool highlightFirst)
{
	// Only the deepest level opens a new one: a shallower level's submenu is open already.
	Level& level = fLevels.back();
	if (level.highlighted < 0)
		return;
	const MenuEntry& entry = (*level.entries)[size_t(level.highlighted)];
	if (!entry.hasSubmenu || !entry.enabled || entry.submenu.empty())
		return;
	// The submenu's first entry level with this one, its frame just above it.
	BRect item = level.layout.entries[size_t(level.highlighted)];
	OpenSubmenu(entry.submenu, level.top + int(item.top) - 2);
	if (highlightFirst)
		Step(1);
}

void PopUpTracker::Choose(size_t level, int32 entry)
{
	InterfaceHost::MenuChoice choice;
	for (size_t i = 0; i < level; i++)
		choice.push_back(fLevels[i].highlighted);
	choice.push_back(entry);
	Finish(choice);
}

void PopUpTracker::Finish(const InterfaceHost::MenuChoice& choice)
{
	if (fAnswered)
		return;
	fAnswered = true;
	if (!fX.Lost()) {
		Display* display = fX.display();
		if (fGrabbed)
			XUngrabPointer(display, CurrentTime);
		XUngrabKeyboard(display, CurrentTime);
		if (!fLevels.empty())
			CloseLevelsAfter(0);
		if (!fLevels.empty())
			XDestroyWindow(display, fLevels.front().window);
		// The levels' images let go of their segments in requests that go with this flush.
		fLevels.clear();
		XFlush(display);
	}
	fLevels.clear();
	Answer answer = std::move(fAnswer);
	if (answer)
		answer(choice);
}

} // namespace DeskbarHost
