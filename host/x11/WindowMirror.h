// An X window that shows a part of a kit window's pixels: a whole window as a top-level window
// of the desktop wearing the face of the program that made it, or the tray as the host's own
// Deskbar window (a tray item as an XEmbed icon is a TrayIcon).
// It puts only what changed since the last picture (through shared memory where the server
// offers it) and maps its points back to the kit window's coordinates for input. Owned and used
// by the display's thread alone; the X window goes with it.
#pragma once

#include <InterfaceHost.h>

#include <string>
#include <vector>

#include "SharedImage.h"
#include "XConnection.h"

namespace DeskbarHost {

enum class MirrorKind {
	// A top-level window with the kit window's title, frame and flags.
	Window,
	// The whole tray in an always-on-top dock window in the top right corner of the screen.
	Deskbar,
};

class WindowMirror {
public:
	// Shows `area` (the kit window's coordinates) of the window `info` describes.
	WindowMirror(XConnection& x, MirrorKind kind, const InterfaceHost::WindowInfo& info, BRect area);
	~WindowMirror();
	WindowMirror(const WindowMirror&) = delete;
	WindowMirror& operator=(const WindowMirror&) = delete;

	::Window XWindow() const { return fWindow; }
	InterfaceHost::window_id Source() const { return fSource; }
	MirrorKind Kind() const { return fKind; }
	BRect Area() const { return fArea; }
	// The input context of a window's mirror; null for the others, or without an input method.
	XIC InputContext() const { return fInputContext; }

	void Map();
	void Unmap();
	// Another client destroyed the X window: nothing is left to destroy or draw on.
	void Forget() { fWindow = 0; }
	void SetTitle(const std::string& title);
	// Takes the source window's whole picture and puts the part of the area that changed.
	void Update(const InterfaceHost::Pixels& pixels);
	// Puts the shown picture again where the server lost it.
	void Repaint(int x, int y, int w, int h);
	// A point of the X window in the kit window's coordinates.
	BPoint ToSource(int x, int y) const { return BPoint(fArea.left + float(x), fArea.top + float(y)); }

private:
	void SetProperties(const InterfaceHost::WindowInfo& info);
	void Put(int x, int y, int w, int h);

	XConnection& fX;
	const MirrorKind fKind;
	const InterfaceHost::window_id fSource;
	const BRect fArea;
	const int fWidth;
	const int fHeight;
	::Window fWindow = 0;
	XIC fInputContext = nullptr;
	// The area as last put: B_RGBA32, 4 * fWidth bytes a row.
	std::vector<uint8> fShown;
	bool fHasPicture = false;
	std::string fTitle;
	SharedImage fImage;
};

} // namespace DeskbarHost
