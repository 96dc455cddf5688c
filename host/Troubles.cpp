#include "Troubles.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "HostEvents.h"

namespace DeskbarHost {

namespace {

struct TroubleState {
	std::mutex lock;
	// Guarded by lock.
	std::set<std::string> lasting;
	HostEvents* listener = nullptr;
};

TroubleState& State()
{
	// Never destroyed: threads of the items may still say a trouble while the process ends.
	static TroubleState* state = new TroubleState();
	return *state;
}

void Say(TroubleState& state, const std::string& text)
{
	// One write, so that the lines of several threads never mix.
	std::string line = "deskbar: " + text + "\n";
	std::fputs(line.c_str(), stderr);
	if (state.listener != nullptr)
		state.listener->Trouble(text);
}

} // namespace

void SayTrouble(const std::string& text)
{
	TroubleState& state = State();
	std::lock_guard<std::mutex> guard(state.lock);
	Say(state, text);
}

void StartTrouble(const std::string& subject, const std::string& text)
{
	TroubleState& state = State();
	std::lock_guard<std::mutex> guard(state.lock);
	if (state.lasting.insert(subject).second)
		Say(state, text);
}

void EndTrouble(const std::string& subject, const std::string& text)
{
	TroubleState& state = State();
	std::lock_guard<std::mutex> guard(state.lock);
	if (state.lasting.erase(subject) != 0 && !text.empty())
		Say(state, text);
}

void SetTroubleListener(HostEvents* events)
{
	TroubleState& state = State();
	std::lock_guard<std::mutex> guard(state.lock);
	state.listener = events;
}

} // namespace DeskbarHost
