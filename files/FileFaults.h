// Points at which a test build of the file library can be made to fail. Built with
// NEWSPERCH_FILE_FAULTS, the library asks FileFaults::Fail before each allocation, before making
// a temporary file (and one without a name) and before each step of output, and whoever builds it
// so supplies that function; in the ordinary build every check is a constant false and compiles
// away.
#pragma once

namespace FileFaults {

// In the order of the INI engine's own points (IniFaults.h), through which its test builds
// route these.
enum class Point {
	Allocation,
	TemporaryFile,
	// Making a temporary file without a name, so that a named one is made instead.
	UnnamedFile,
	// Setting the mode of the new file, a write, flush, sync, close or rename.
	Output,
};

#ifdef NEWSPERCH_FILE_FAULTS
bool Fail(Point point);
#else
constexpr bool Fail(Point)
{
	return false;
}
#endif

} // namespace FileFaults
