// A pop-up menu on the display: one override-redirect window per open level, drawn by the kit's
// menu painter at the menu's font size and put as a SharedImage (a highlight that moves sends
// only the entries it changes), placed as the desktop's own menus are (see PlaceMenu and
// PlaceSubmenu) within the work area the window manager gives (_NET_WORKAREA, else the screen),
// tracked with the pointer and the keys while it holds the pointer and keyboard grabs. Moving
// over an entry highlights it and opens its submenu to the side; releasing on an entry, or
// Return, chooses it; Up and Down move, Right opens and Left closes a submenu; Escape, or a press
// outside every level, closes it choosing nothing. A release of the button that opened it, before
// it was moved onto an entry, leaves it open. Owned and used by the display's thread alone. The
// answer is given exactly once: the choice, or no choice when the tracker goes without one.
#pragma once

#include <InterfaceHost.h>
#include <MenuPainter.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "SharedImage.h"
#include "XConnection.h"

namespace DeskbarHost {

// A rectangle of the screen in whole pixels, in root coordinates; right and bottom lie just
// outside it.
struct ScreenBox {
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;

	int Right() const { return x + width; }
	int Bottom() const { return y + height; }
};

struct ScreenPoint {
	int x = 0;
	int y = 0;

	bool operator==(const ScreenPoint&) const = default;
};

// Where a menu of width by height opens: its top left corner. It opens at the point `at`, to the
// point's left where it would leave the work area on the right, and above the point where it
// would leave it at the bottom. It keeps clear of `clickToOpen` (what the person clicked to open
// it, which stays in sight): over that it opens below or above it instead, or beside it when
// neither fits. A menu too large for any of these is slid into the work area as far as it goes.
ScreenPoint PlaceMenu(ScreenPoint at, std::optional<ScreenBox> clickToOpen, int width, int height,
                      ScreenBox workArea);
// Where a submenu of width by height opens from its parent level, `top` being where its top
// would be level with the entry that opens it: on the right of the parent, overlapping its frame
// by a pixel, or on its left where the right has no room; slid up or down into the work area.
ScreenPoint PlaceSubmenu(ScreenBox parent, int top, int width, int height, ScreenBox workArea);

class PopUpTracker {
public:
	typedef std::function<void(const InterfaceHost::MenuChoice&)> Answer;

	// Opens the menu at `where`, kept clear of `clickToOpen` (both in root coordinates).
	PopUpTracker(XConnection& x, const InterfaceHost::MenuDescription& menu, BPoint where,
	             std::optional<BRect> clickToOpen, Answer answer);
	~PopUpTracker();
	PopUpTracker(const PopUpTracker&) = delete;
	PopUpTracker& operator=(const PopUpTracker&) = delete;

	// Takes the pointer, key and expose events while open; false once the menu has closed.
	bool Handle(const XEvent& event);
	bool IsOpen() const { return !fAnswered; }
	// The level windows, top level first.
	std::vector<::Window> Windows() const;

private:
	struct Level {
		const std::vector<InterfaceHost::MenuEntry>* entries = nullptr;
		BPrivate::MenuLayout layout;
		::Window window = 0;
		int left = 0;
		int top = 0;
		int32 highlighted = -1;
		// What the window shows; a highlight that moves paints and puts only the entries it
		// leaves and reaches.
		InterfaceHost::Pixels picture;
		std::unique_ptr<SharedImage> image;
	};

	// The top level at the point, or a submenu beside the deepest level, `top` level with its
	// entry.
	void OpenLevel(const std::vector<InterfaceHost::MenuEntry>& entries, BPoint where);
	void OpenSubmenu(const std::vector<InterfaceHost::MenuEntry>& entries, int top);
	void ShowLevel(Level level);
	void CloseLevelsAfter(size_t level);
	void Paint(size_t level);
	void Put(size_t level, const std::vector<ImageArea>& areas);
	void Highlight(size_t level, int32 entry);
	// The level and entry under a root point; level -1 outside every level.
	std::pair<int, int32> Hit(int rootX, int rootY) const;
	void PointerMoved(int rootX, int rootY);
	void Released(int rootX, int rootY);
	void Key(XKeyEvent* event);
	void Step(int direction);
	void OpenHighlightedSubmenu(bool highlightFirst);
	void Choose(size_t level, int32 entry);
	void Finish(const InterfaceHost::MenuChoice& choice);

	XConnection& fX;
	InterfaceHost::MenuDescription fMenu;
	std::optional<BRect> fClickToOpen;
	Answer fAnswer;
	ScreenBox fWorkArea;
	std::vector<Level> fLevels;
	bool fAnswered = false;
	bool fGrabbed = false;
	// False until the button that opened the menu has been let go of.
	bool fOpeningReleased = true;
};

} // namespace DeskbarHost
