// Points at which a test build of the engine can be made to fail. Built with
// NEWSPERCH_INI_FAULTS, the engine asks IniFaults::Fail before each allocation, before making a
// temporary file (and one without a name), before each step of output and before taking memory
// for a list's index, and a test supplies that function; in the ordinary build every check is a constant
// false and compiles away.
#pragma once

namespace IniFaults {

enum class Point {
	Allocation,
	TemporaryFile,
	// Making a temporary file without a name, so that a named one is made instead.
	UnnamedFile,
	// Setting the mode of the new file, a write, flush, sync, close or rename of Store.
	Output,
	// Memory for a list's index, whose lack only makes look-ups search the list from its start.
	Index,
};

#ifdef NEWSPERCH_INI_FAULTS
bool Fail(Point point);
#else
constexpr bool Fail(Point)
{
	return false;
}
#endif

} // namespace IniFaults
