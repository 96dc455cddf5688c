// Hooks by which the program hosting the platform in this process (the Deskbar host, a test)
// takes over launches that the roster cannot serve by itself or should not serve for real.
// Installing and calling are safe from any thread; a hook is called on the launching thread,
// with no lock of the roster held, so it may itself call the roster.
#pragma once

#include <SupportDefs.h>

#include <functional>

class BMessage;

// Called in place of starting the user's browser, with a URL that already passed the roster's
// checks and the launch's message (valid during the call only) as the browser would read it: its
// "be:url" without the controls and spaces around it. Its result is Launch's result.
using browser_launch_hook = std::function<status_t(const char* url, const BMessage* message)>;
// Called when the roster does not hand a URL to the browser, with the URL as it was checked
// (without the controls and spaces around it; null when the message carried none) and the
// reason, a short phrase; both valid during the call only.
using browser_refusal_hook = std::function<void(const char* url, const char* reason)>;
// Called to present the platform's list of sound events; `message` (valid during the call only)
// is the launch's first message and may be null. Its result is Launch's result.
using sounds_preferences_hook = std::function<status_t(const BMessage* message)>;

// Each installs `hook`, or with an empty function goes back to the default, and returns the hook
// that was installed before.
browser_launch_hook set_browser_launch_hook(browser_launch_hook hook);
browser_refusal_hook set_browser_refusal_hook(browser_refusal_hook hook);
sounds_preferences_hook set_sounds_preferences_hook(sounds_preferences_hook hook);
