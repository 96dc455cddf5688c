// The seam by which the program hosting the platform in this process (the Deskbar host, a test)
// hears the sound events that are played, and learns which events are registered.
#pragma once

#include <HostHook.h>

#include <string>
#include <vector>

namespace SoundHost {

// Where system_beep delivers its events: the sink installed last is called with the event's
// name, on the thread that called system_beep. Without a sink, playing succeeds silently.
typedef HostHook<void(const char* eventName)> SinkHook;
SinkHook& Sinks();

// The registered events: those listed in the settings folder, then those of this process alone.
std::vector<std::string> Events();
// Those that this process registered itself, in the order it first did.
std::vector<std::string> OwnEvents();

// Whether add_system_beep_event takes `name`: not null, not empty, at most
// B_BEEP_EVENT_NAME_LENGTH bytes, no line end.
bool IsValidEventName(const char* name);

} // namespace SoundHost
