// One file that is both a program and an add-on. Started, `main` finds the program's own file
// through the roster and prints it; loaded, it exports the functions below.
#include <Entry.h>
#include <Roster.h>

#include <cstdio>
#include <cstring>

namespace {

const char kSignature[] = "application/x-vnd.Tarnwick.Sample";

} // namespace

// Plain C linkage, as an add-on's entry points have. Returns twice `value` plus one.
extern "C" int sample_twice_plus_one(int value)
{
	return 2 * value + 1;
}

// Writes the path of the file that carries this sample's signature into `path`; the roster's
// result.
extern "C" status_t sample_find_own_file(char* path, size_t size)
{
	entry_ref ref;
	status_t status = be_roster->FindApp(kSignature, &ref);
	if (status == B_OK)
		std::snprintf(path, size, "%s", ref.path());
	return status;
}

int main(int argc, char**)
{
	char path[4096] = "";
	status_t status = sample_find_own_file(path, sizeof(path));
	std::printf("main ran with %d arguments; FindApp %s %s\n", argc, status == B_OK ? "found" : "failed",
	            path);
	return status == B_OK ? 0 : 3;
}
