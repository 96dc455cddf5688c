#include "PopUpTracker.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

namespace DeskbarHost {

using InterfaceHost::MenuEntry;

namespace {

constexpr long kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

} // namespace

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

	OpenLevel(fMenu.items, int(std::lround(where.x)), int(std::lround(where.y)), -1);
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

void PopUpTracker::OpenLevel(const std::vector<MenuEntry>& entries, int left, int top, int parentLeft)
{
	Level level;
	level.entries = &entries;
	level.layout = BPrivate::LayOutMenu(entries, fMenu.fontSize);
	int width = level.layout.width;
	int height = level.layout.height;
	// On the screen: a submenu that would leave it on the right opens on its parent's left.
	if (left + width > fX.ScreenWidth())
		left = parentLeft >= 0 ? parentLeft - width + 1 : fX.ScreenWidth() - width;
	level.left = std::max(0, left);
	level.top = std::max(0, std::min(top, fX.ScreenHeight() - height));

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
	fLevels.push_back(level);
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
	const Level& level = fLevels[index];
	InterfaceHost::Pixels pixels = BPrivate::PaintMenu(*level.entries, level.layout, level.highlighted);
	fX.PutPixels(level.window, pixels.bits.data(), pixels.width * 4, 0, 0, 0, 0, pixels.width, pixels.height);
}

void PopUpTracker::Highlight(size_t index, int32 entry)
{
	Level& level = fLevels[index];
	if (entry >= 0 && !BPrivate::IsMenuEntryChoosable((*level.entries)[size_t(entry)]))
		entry = -1;
	if (level.highlighted == entry)
		return;
	level.highlighted = entry;
	CloseLevelsAfter(index);
	Paint(index);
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
			if (fLevels[i].window == event.xexpose.window && event.xexpose.count == 0)
				Paint(i);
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
	BRect item = level.layout.entries[size_t(level.highlighted)];
	int left = level.left + level.layout.width - 1;
	int top = level.top + int(item.top) - 2;
	OpenLevel(entry.submenu, left, top, level.left);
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
		XFlush(display);
	}
	fLevels.clear();
	Answer answer = std::move(fAnswer);
	if (answer)
		answer(choice);
}

} // namespace DeskbarHost
