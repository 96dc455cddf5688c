// deskbar-request: one BDeskbar call from a process of its own, for tests that need a client
// other than themselves (another user, another environment). Prints the status's name, and for
// add the new item's id.
//
//   deskbar-request add <file> | remove <name> | has <name> | count
#include <Deskbar.h>
#include <Entry.h>
#include <HostText.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
	BDeskbar deskbar;
	if (argc == 3 && std::strcmp(argv[1], "add") == 0) {
		entry_ref ref;
		get_ref_for_path(argv[2], &ref);
		int32 id = -1;
		status_t status = deskbar.AddItem(&ref, &id);
		std::printf("%s %d\n", DeskbarHost::StatusName(status).c_str(), int(id));
	} else if (argc == 3 && std::strcmp(argv[1], "remove") == 0) {
		std::printf("%s\n", DeskbarHost::StatusName(deskbar.RemoveItem(argv[2])).c_str());
	} else if (argc == 3 && std::strcmp(argv[1], "has") == 0) {
		std::printf("%s\n", deskbar.HasItem(argv[2]) ? "yes" : "no");
	} else if (argc == 2 && std::strcmp(argv[1], "count") == 0) {
		std::printf("%d\n", int(deskbar.CountItems()));
	} else {
		std::fprintf(stderr, "usage: deskbar-request add <file> | remove <name> | has <name> | count\n");
		return 2;
	}
	return 0;
}
