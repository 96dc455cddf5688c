// For host processes: where system_beep delivers its events, and which events are registered.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Called with the event name, on the thread that called system_beep, without any lock held,
// so a sink may call back into the beep functions.
typedef std::function<void(const char* eventName)> beep_sink;

// Installs `sink` for the whole process, replacing the previous one; an empty function removes
// it. Returns the previous sink, so that a test can put it back.
beep_sink set_system_beep_sink(beep_sink sink);

// Whether add_system_beep_event takes `name`: not null, not empty, at most
// B_BEEP_EVENT_NAME_LENGTH bytes, no line end.
bool is_valid_beep_event_name(const char* name);

// The registered events: those listed in the settings folder, then those of this process alone.
std::vector<std::string> system_beep_events();
// Those that this process registered itself, in the order it first did.
std::vector<std::string> own_system_beep_events();
