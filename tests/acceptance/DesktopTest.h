// The fixture of the acceptance tests: one private desktop a test, with the verbs the tests share
// to start its pieces, find the replicant's icon in the panel as a person does (where the panel's
// pixels change when the item comes) and look at it. Members go in reverse order of their
// declaration: the host first, then the screen's connection, then the desktop with everything it
// started.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Deadlines.h"
#include "Desktop.h"
#include "HostOnDesktop.h"
#include "Panel.h"
#include "Screen.h"
#include "WindowManager.h"

namespace acceptance {

using PanelRecipe = testing::AssertionResult (*)(Desktop&, Screen&, const PanelOptions&, Panel*);

class DesktopTest : public testing::Test {
protected:
	// The desktop, its screen and a window manager; a failure when any cannot start.
	void StartDesktop(DesktopOptions options = {}, WindowManagerKind manager = WindowManagerKind::Openbox);
	// The panel by its recipe, and its pixels once they have settled, as they are before the host.
	void StartPanel(PanelRecipe recipe, PanelOptions options = {});
	// The host and the program, with a feed that has nothing new until a test serves items; the
	// replicant checks every `pollSeconds`.
	void StartHost(std::vector<FeedItem> items = {}, int pollSeconds = 3600);

	// Where the panel first shows the replicant's icon: the pixels of the panel that changed since
	// it started, once they have settled.
	std::optional<Rect> AwaitIcon();
	// Where the panel shows the icon while it blinks: what changes from one look to the next, when
	// that is no larger than an icon. A panel may move its icons as news comes (lxqt-panel lays
	// its tray out anew), so a test that clicks the icon after news finds it this way.
	std::optional<Rect> AwaitBlinkingIcon(std::chrono::milliseconds timeout = kAnswerDeadline);
	// Serves `items` and has the replicant check at once, as "Check Now" in its menu does (a click
	// on the view, which ends the news before these come).
	void ServeNews(const std::vector<FeedItem>& items);
	// Serves `items` and waits for the next check by the replicant's own interval.
	void ServeNewsAtNextCheck(const std::vector<FeedItem>& items);
	// Looks at `area` until it has shown `count` different pictures; those seen.
	std::vector<Picture> AwaitPictures(const Rect& area, size_t count,
	                                   std::chrono::milliseconds timeout = kAnswerDeadline);
	// Right-clicks the middle of `icon` and waits for a pop-up menu to be shown and settle; its
	// window and where it is.
	std::optional<std::pair<WindowId, Rect>> OpenMenu(const Rect& icon);
	// Keeps a picture under the test's name and `what`.
	void KeepShot(const std::string& what, const Picture& picture, int scale = 1);
	// The viewable windows that overlap `area`, as "class type WxH+X+Y" each, for a failure's
	// message.
	std::string WindowsAt(const Rect& area);
	// The tray icons docked on the screen, as "WxH+X+Y" each, for a failure's message.
	std::string DockedIcons();

	std::unique_ptr<Desktop> fDesktop;
	std::unique_ptr<Screen> fScreen;
	Panel fPanel;
	std::optional<Picture> fPanelBefore;
	std::unique_ptr<HostOnDesktop> fHost;
};

} // namespace acceptance
