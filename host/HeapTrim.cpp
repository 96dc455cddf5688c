#include "HeapTrim.h"

#include <OS.h>

#include <malloc.h>

namespace DeskbarHost {

HeapTrim::HeapTrim(EventLoop& loop, bigtime_t quiet) : fLoop(loop), fQuiet(quiet) {}

HeapTrim::~HeapTrim()
{
	if (fTimer != 0)
		fLoop.Cancel(fTimer);
}

void HeapTrim::Touch()
{
	fLast = system_time();
	if (fArmed.exchange(true))
		return;
	if (!fLoop.Post([this] { Arm(fQuiet); }))
		fArmed = false;
}

void HeapTrim::Arm(bigtime_t delay)
{
	fTimer = fLoop.After(delay, [this] { Due(); });
}

void HeapTrim::Due()
{
	fTimer = 0;
	bigtime_t since = system_time() - fLast.load();
	if (since < fQuiet) {
		Arm(fQuiet - since);
		return;
	}
	fArmed = false;
	// A Touch between the look above and the flag's fall armed nothing; look once more.
	if (system_time() - fLast.load() < fQuiet && !fArmed.exchange(true)) {
		Arm(fQuiet);
		return;
	}
	malloc_trim(0);
	fTrims++;
}

} // namespace DeskbarHost
