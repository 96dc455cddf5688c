// Starting the program opens no window: it registers the sound event, asks the Deskbar to load
// the replicant from this very file, and ends. Everything else runs inside the Deskbar.
// --help and --version answer and end without touching the Deskbar.
#include <AppResources.h>
#include <Beep.h>
#include <Resources.h>
#include <Roster.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "DeskbarView.h"
#include "SiteConstants.h"

namespace {

void PrintUsage(FILE* stream)
{
	std::fprintf(stream,
	             "usage: newsperch [--help | --version]\n"
	             "\n"
	             "Puts the Newsperch replicant into the Deskbar of this desktop session and ends. The\n"
	             "Deskbar host (deskbar) loads it from this program's file and shows it in its tray,\n"
	             "where it watches the feed of recent items of %s.\n"
	             "\n"
	             "  --help     this text\n"
	             "  --version  the version that this program's file carries\n",
	             SITE_DOMAIN);
}

// The program file's version resource as "1.1.0", with the variety after it when it is not a
// final version ("1.2.0 beta 3"); empty when the file or the resource cannot be read.
std::string ResourceVersion()
{
	entry_ref ref;
	BResources resources;
	if (be_roster->FindApp(GLOBAL_APP_SIG, &ref) != B_OK || resources.SetTo(&ref) != B_OK)
		return "";
	size_t length = 0;
	const void* data = resources.LoadResource(B_VERSION_INFO_TYPE, B_APP_VERSION_RESOURCE, &length);
	if (data == nullptr || length < sizeof(version_info))
		return "";
	version_info version;
	std::memcpy(&version, data, sizeof(version));
	static const char* const kVarieties[] = {"development", "alpha", "beta", "gamma", "golden master"};
	std::string text = std::to_string(version.major) + "." + std::to_string(version.middle) + "." +
	                   std::to_string(version.minor);
	if (version.variety < B_APPV_FINAL)
		text += std::string(" ") + kVarieties[version.variety] + " " + std::to_string(version.internal);
	return text;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc > 1) {
		if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
			PrintUsage(stdout);
			return 0;
		}
		if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
			std::string version = ResourceVersion();
			if (version.empty()) {
				std::fputs("newsperch: this program's file carries no readable version\n", stderr);
				return 1;
			}
			std::printf("newsperch %s\n", version.c_str());
			return 0;
		}
		PrintUsage(stderr);
		return 2;
	}
	add_system_beep_event(SOUND_EVENT_NAME, 0);
	DeskbarView::AddToDeskbar();
	return 0;
}
