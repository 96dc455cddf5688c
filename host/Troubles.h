// The host's one way to say a trouble: on standard error after the program's name ("deskbar: "),
// and to the front ends (HostEvents::Trouble), so that a person who watches no terminal learns it
// too. A trouble that lasts is said once when it starts and once when it ends, not each time it
// is met again. Every call is safe on any thread.
#pragma once

#include <string>

namespace DeskbarHost {

class HostEvents;

// Says `text` now.
void SayTrouble(const std::string& text);
// Says `text` unless the trouble `subject` was said and has not ended since.
void StartTrouble(const std::string& subject, const std::string& text);
// Says `text` when the trouble `subject` was said and has not ended since; it ends then. An empty
// text ends it quietly.
void EndTrouble(const std::string& subject, const std::string& text = "");

// Where troubles go besides standard error: the session's front ends from their start to the end
// of the process, which must outlive that; null for none.
void SetTroubleListener(HostEvents* events);

} // namespace DeskbarHost
