// The seams by which the program hosting the platform in this process (the Deskbar host, a test)
// takes over launches that the roster cannot serve by itself or should not serve for real, and
// hears of the pages it refuses to open. Each is called on the launching thread, with no lock of
// the roster held, so it may itself call the roster; the one installed last answers.
#pragma once

#include <HostHook.h>
#include <SupportDefs.h>

class BMessage;

namespace RosterHost {

// Called in place of starting the user's browser, with a URL that already passed the roster's
// checks and the launch's message (valid during the call only) as the browser would read it: its
// "be:url" without the controls and spaces around it. Its result is Launch's result.
typedef HostHook<status_t(const char* url, const BMessage* message)> BrowserLaunchHook;
BrowserLaunchHook& BrowserLaunches();

// Called when the roster does not hand a URL to the browser, with the URL as it was checked
// (without the controls and spaces around it; null when the message carried none) and the
// reason, a short phrase; both valid during the call only.
typedef HostHook<void(const char* url, const char* reason)> BrowserRefusalHook;
BrowserRefusalHook& BrowserRefusals();

// Called to present the platform's list of sound events; `message` (valid during the call only)
// is the launch's first message and may be null. Its result is Launch's result; without one,
// the launch fails.
typedef HostHook<status_t(const BMessage* message)> SoundsPreferencesHook;
SoundsPreferencesHook& SoundsPreferences();

} // namespace RosterHost
