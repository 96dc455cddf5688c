// A sequence of the engine's public calls (400 at most, so that runs stay quick), chosen by the
// input's bytes, on the engine and on a plain model of its lists: any disagreement is a crash.
#include "IndexModel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	size_t at = 0;
	// Each choice takes one byte, two where the bound needs them; past the end the run stops.
	const Chooser choose = [&](uint32_t bound) -> uint32_t {
		uint32_t value = at < size ? data[at++] : 0;
		if (bound > 256)
			value = value << 8 | (at < size ? data[at++] : 0);
		return value % bound;
	};
	const std::string fault = RunAgainstModel(
	        choose, [&] { return at < size; }, 400);
	if (!fault.empty()) {
		std::fprintf(stderr, "%s\n", fault.c_str());
		std::abort();
	}
	return 0;
}
