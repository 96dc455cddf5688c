// The message codes that the system sends to itself, and the one it sends to the web browser:
// the replicant, its menu, the feed check and the preferences window all speak with these.
#pragma once

#include <SupportDefs.h>

// Feed check to view: an item of the feed, with the string fields "name" and "be:url".
constexpr uint32 FEED_ITEM_NOTIFICATION = 'mQRW';
// Menu item to view: open the URL in "be:url" in the web browser.
constexpr uint32 OPEN_URL = 'mURL';
// Menu item to view: check the feed now.
constexpr uint32 CHECK_NOW = 'mCKN';
// Menu item to view: open the preferences window.
constexpr uint32 OPEN_PREFERENCES = 'mCFG';
// Preferences window to view, whenever the window closes: reload the poll interval.
constexpr uint32 RELOAD_POLL_INTERVAL = 'mRLS';
// View to web browser: open the page named by "be:url".
constexpr uint32 BROWSER_OPEN_URL = 'NPOP';
// Button to preferences window: open the Sounds preferences.
constexpr uint32 OPEN_SOUNDS_PREFERENCES = 'mSND';
// Button to preferences window: save the settings and close.
constexpr uint32 SAVE_SETTINGS = 'mSST';
