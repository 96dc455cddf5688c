// The roster: finding programs by their signature and starting the few that this platform can
// start. One roster serves the whole process; `be_roster` is never null.
#pragma once

#include <Entry.h>
#include <SupportDefs.h>

class BMessage;

// Launch flags, kept in a program's B_APP_FLAGS_RESOURCE (AppResources.h). The low two bits say
// how many copies of the program may run.
enum : uint32 {
	B_SINGLE_LAUNCH = 0x0,
	B_MULTIPLE_LAUNCH = 0x1,
	B_EXCLUSIVE_LAUNCH = 0x2,
	B_LAUNCH_MASK = 0x3,
	B_BACKGROUND_APP = 0x4,
	B_ARGV_ONLY = 0x8,
};

// The programs that Launch knows how to start.
inline constexpr char B_WEB_BROWSER_SIGNATURE[] = "application/x-vnd.Be-NPOS";
inline constexpr char B_SOUNDS_PREFERENCES_SIGNATURE[] = "application/x-vnd.Be.SoundsPrefs";

class BRoster {
public:
	BRoster() = default;
	BRoster(const BRoster&) = delete;
	BRoster& operator=(const BRoster&) = delete;

	// Finds the file whose resources carry `signature` (compared without regard to case) among
	// the files loaded into this process: the main program's file first, then every loaded
	// add-on and library. B_OK with `*ref` naming it; B_BAD_VALUE for null arguments;
	// B_NAME_NOT_FOUND when no loaded file has the signature, leaving `*ref` empty.
	status_t FindApp(const char* signature, entry_ref* ref) const;

	// Starts the program with `signature`, handing it `initialMessage` (kept by the caller, only
	// read during the call). `*team`, when given, receives the started process's id, or -1 when
	// no process of its own was started (a host hook served the launch) or on failure.
	//
	// B_WEB_BROWSER_SIGNATURE: opens the message's string field "be:url" with the user's browser
	// ($BROWSER when set and not empty, taken as one program name, else xdg-open), started
	// without a shell with the URL as its only argument, in a session of its own, with standard
	// input and output on /dev/null; the call never waits for it and no zombie is left behind.
	// The URL goes without the C0 controls and spaces before and after it, as browsers read
	// one; then only http:// and https:// URLs with something after the "//" and without blanks
	// or control characters are handed over: a null message, a missing field and every other
	// URL give B_BAD_VALUE, start nothing and reach the refusal hook (RosterHost.h), when one is
	// installed. B_LAUNCH_FAILED when the browser cannot be started. With a browser hook
	// installed the hook is called instead.
	//
	// B_SOUNDS_PREFERENCES_SIGNATURE: calls the sounds preferences hook (RosterHost.h) and
	// returns its result; B_LAUNCH_FAILED when no host has installed one.
	//
	// Every other signature: B_LAUNCH_FAILED when FindApp knows it (this platform does not start
	// programs by their files), else B_NAME_NOT_FOUND; B_BAD_VALUE for a null signature.
	status_t Launch(const char* signature, BMessage* initialMessage = nullptr, team_id* team = nullptr) const;
};

// The process's one roster, never null. Inline, so that an add-on which carries its own copy of
// the platform (a program add-on) and the host that loads it share one object.
namespace roster_detail {
inline BRoster sRoster;
} // namespace roster_detail
inline BRoster* const be_roster = &roster_detail::sRoster;
