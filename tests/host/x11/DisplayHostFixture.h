// The whole Deskbar host with the X display front end, on an Xvfb of the test's own, as the
// tests of its windows and its tray icon meet it: the host started with the text lines and the
// display on no session bus, the program adding its replicant against a feed peer with news, the
// stand-in XEmbed tray started and stopped at will, and the icon's window once it is docked.
// Used by the test's thread; everything it starts is stopped when the test ends.
#pragma once

#include <InterfaceHost.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HttpPeer.h"
#include "ReplicantMenu.h"
#include "TrayFixture.h"

// Xlib's macros after every header of ours.
#include "XClient.h"
#include "XvfbServer.h"

namespace display_test {

using namespace system_test;
using x11_test::Geometry;
using x11_test::Image;
using x11_test::XClient;
using x11_test::XvfbServer;

// The items of the feed peer's reply, as the menu names them.
extern const char* const kItems[3];

using x11_test::EntriesOf;

// How many colours a picture has: the bird on the tray's grey has several.
size_t Colours(const Image& image);

// Which pixels of the program's 16 by 16 icon are drawn (true) and which are transparent, rows
// from the top, as its resources hold it.
std::vector<bool> IconMask();

class DisplayHostTest : public TrayFixture {
protected:
	void SetUp() override;
	void TearDown() override;

	// The host with the text lines and the display, on no session bus; `extra` goes to its
	// environment.
	void StartDisplayHost(const std::map<std::string, std::string>& extra = {});
	// Runs the program and waits until the replicant is added and has announced the news.
	void AddReplicant();
	// Starts the stand-in tray with these options (TrayManager.cpp); the window that holds the
	// icons.
	void StartManager(const std::vector<std::string>& options = {});
	// The icon's window and its place on the screen, once the stand-in tray has docked it.
	std::optional<Geometry> AwaitDocked(Subprocess::Clock::duration timeout = std::chrono::seconds(10));

	// Right-clicks at the root point and waits for the menu: its window and its entries.
	std::pair<Window, std::vector<InterfaceHost::MenuEntry>> OpenMenu(int x, int y);
	std::pair<int, int> EntryCenter(Window menu, const std::vector<InterfaceHost::MenuEntry>& entries,
	                                int32 index);

	// With NEWSPERCH_SCREENSHOTS naming a folder, keeps a picture of the window there (`scale`
	// times its size, each pixel a square).
	void Keep(const char* name, const Image& image, int scale = 1);

	std::unique_ptr<XvfbServer> fServer;
	std::unique_ptr<XClient> fClient;
	std::unique_ptr<loopback::HttpPeer> fPeer;
	std::unique_ptr<Subprocess> fManager;
	Window fIcon = 0;
};

} // namespace display_test
