// Named system sound events. A program registers the events it plays; playing one hands its
// name to the sound sink that the host process installed (SoundHost.h). Without a sink, playing
// succeeds silently.
#pragma once

#include <SupportDefs.h>

// The longest name of an event, in bytes.
inline constexpr size_t B_BEEP_EVENT_NAME_LENGTH = 255;

// Registers the event `name` (a non-empty text) once; registering it again changes nothing.
// The event is also listed in a small file in the user's settings folder (when that folder
// exists), so that other processes of the user know it. B_BAD_VALUE for a null or empty name, one
// longer than B_BEEP_EVENT_NAME_LENGTH, or one that holds a line end. `flags` is kept for the
// platform's sake and unused.
status_t add_system_beep_event(const char* name, uint32 flags = 0);

// Plays the event `eventName`, registered or not (the sink decides what an unknown event
// sounds like). B_BAD_VALUE for a null name.
status_t system_beep(const char* eventName);
