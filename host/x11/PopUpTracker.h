// A pop-up menu on the display: one override-redirect window per open level, drawn by the kit's
// menu painter at the menu's font size, tracked with the pointer and the keys while it holds the
// pointer and keyboard grabs. Moving over an entry highlights it and opens its submenu to the
// side; releasing on an entry, or Return, chooses it; Up and Down move, Right opens and Left
// closes a submenu; Escape, or a press outside every level, closes it choosing nothing. A
// release of the button that opened it, before it was moved onto an entry, leaves it open.
// Owned and used by the display's thread alone. The answer is given exactly once: the choice,
// or no choice when the tracker goes without one.
#pragma once

#include <InterfaceHost.h>
#include <MenuPainter.h>

#include <functional>
#include <optional>
#include <vector>

#include "XConnection.h"

namespace DeskbarHost {

class PopUpTracker {
public:
	typedef std::function<void(const InterfaceHost::MenuChoice&)> Answer;

	// Opens the menu with its top left corner at `where` (root coordinates; moved to stay on
	// the screen). `clickToOpen` is in root coordinates.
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
	};

	void OpenLevel(const std::vector<InterfaceHost::MenuEntry>& entries, int left, int top, int parentLeft);
	void CloseLevelsAfter(size_t level);
	void Paint(size_t level);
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
	std::vector<Level> fLevels;
	bool fAnswered = false;
	bool fGrabbed = false;
	// False until the button that opened the menu has been let go of.
	bool fOpeningReleased = true;
};

} // namespace DeskbarHost
