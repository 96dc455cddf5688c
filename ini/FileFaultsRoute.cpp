// Only in the test builds with fault points: the file library's points are the engine's, so that
// one sweep over a Store fails every step of it, the library's included.
#include "FileFaults.h"
#include "IniFaults.h"

static_assert(int(FileFaults::Point::Allocation) == int(IniFaults::Point::Allocation) &&
              int(FileFaults::Point::TemporaryFile) == int(IniFaults::Point::TemporaryFile) &&
              int(FileFaults::Point::UnnamedFile) == int(IniFaults::Point::UnnamedFile) &&
              int(FileFaults::Point::Output) == int(IniFaults::Point::Output));

bool FileFaults::Fail(FileFaults::Point point)
{
	return IniFaults::Fail(static_cast<IniFaults::Point>(point));
}
