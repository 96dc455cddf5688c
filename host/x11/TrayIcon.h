// One tray item as an XEmbed icon: an X window of its own for the tray manager to embed. The
// tray gives it a slot of the tray's own size; the item's square of the tray window's pixels is
// shown centred in that slot, put again whenever the slot changes, and the rest of the slot (the
// picture's transparent pixels included) is the tray's own background: through the alpha of
// the visual the tray asks for (its _NET_SYSTEM_TRAY_VISUAL), else through a background that
// is the parent's. It also keeps what the server says of its place: embedded or not, mapped or
// not, still there or destroyed. Owned and used by the display's thread alone; the X window goes
// with it.
#pragma once

#include <InterfaceHost.h>

#include <string>
#include <vector>

#include "ProgramFace.h"
#include "XConnection.h"

namespace DeskbarHost {

// A visual with an alpha channel (depth 32) that the tray asks icons to use; a null visual for
// the screen's default one on a parent-relative background.
struct TrayVisual {
	Visual* visual = nullptr;
	int depth = 0;
};

class TrayIcon {
public:
	// Shows `area` (the tray window's coordinates) of the kit window `source`. The window is
	// made on the root, unmapped; the tray maps it once it embeds it.
	TrayIcon(XConnection& x, const TrayVisual& visual, InterfaceHost::window_id source, BRect area,
	         const std::string& title, const ProgramFace& face);
	~TrayIcon();
	TrayIcon(const TrayIcon&) = delete;
	TrayIcon& operator=(const TrayIcon&) = delete;

	::Window XWindow() const { return fWindow; }
	InterfaceHost::window_id Source() const { return fSource; }
	// The point of the kit window that a point of the slot stands for; the margins around the
	// picture stand for its nearest edge, so that a click anywhere on the slot reaches the item.
	BPoint ToSource(int x, int y) const;
	int SlotWidth() const { return fSlotWidth; }
	int SlotHeight() const { return fSlotHeight; }

	// Takes the tray window's whole picture and puts the part of the item's square that changed.
	void Update(const InterfaceHost::Pixels& pixels);
	// Takes the server's events about the icon's window (its size, exposures, its parent, its
	// mapping, its end); false for the events of other windows. Events that a client sent
	// (XSendEvent) are nothing the server said and change nothing, but are still taken.
	bool Handle(const XEvent& event);

	// Whether the server has it in a window other than the root, mapped.
	bool Embedded() const { return !fGone && fParent != 0 && fParent != fX.Root() && fMapped; }
	// Whether it was embedded once and has since come back to the root or been destroyed.
	bool Released() const { return fWasEmbedded && (fGone || fParent == fX.Root()); }
	// Whether another client destroyed the window.
	bool Gone() const { return fGone; }

private:
	// Puts the picture's rectangle (x, y, w, h) where the slot shows it.
	void Paint(int x, int y, int w, int h);
	// The whole slot: the margins around the picture cleared to the background, and the picture.
	void PaintSlot();
	int OffsetX() const { return (fSlotWidth - fWidth) / 2; }
	int OffsetY() const { return (fSlotHeight - fHeight) / 2; }

	XConnection& fX;
	const InterfaceHost::window_id fSource;
	const BRect fArea;
	const int fWidth;
	const int fHeight;
	const bool fAlpha;
	XConnection::Surface fSurface;
	::Window fWindow = 0;
	Colormap fColormap = 0;
	// The picture as last taken: B_RGBA32, 4 * fWidth bytes a row; with alpha, premultiplied.
	std::vector<uint8> fPicture;
	bool fHasPicture = false;
	// What the server last said.
	int fSlotWidth;
	int fSlotHeight;
	::Window fParent = 0;
	bool fMapped = false;
	bool fWasEmbedded = false;
	bool fGone = false;
};

} // namespace DeskbarHost
