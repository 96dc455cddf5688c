// tray-icon-shot: the tray's icon as a desktop panel reads it from the session bus, still and
// blinking, written as PNG files (the README's pictures).
//
//   tray-icon-shot STILL.png BLINKING.png
//
// Waits for a StatusNotifierItem on the bus, clicks it (Activate) so that its view is at rest,
// takes the largest IconPixmap as the still picture, then waits for the first different one,
// which the blink's inversion gives once news arrives. Ends with 1 when either does not come.
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "PngFile.h"

namespace {

using namespace std::chrono_literals;

struct Picture {
	int width = 0;
	int height = 0;
	std::vector<uint8_t> argb;
};

std::string FindItem(sd_bus* bus)
{
	char** names = nullptr;
	std::string found;
	if (sd_bus_list_names(bus, &names, nullptr) < 0)
		return found;
	for (char** name = names; name != nullptr && *name != nullptr; name++) {
		if (found.empty() && std::string(*name).rfind("org.kde.StatusNotifierItem-", 0) == 0)
			found = *name;
		free(*name);
	}
	free(names);
	return found;
}

// The largest of the item's pixmaps; empty when it has none.
Picture Largest(sd_bus* bus, const std::string& item)
{
	Picture best;
	sd_bus_message* reply = nullptr;
	int r = sd_bus_get_property(bus, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
	                            "IconPixmap", nullptr, &reply, "a(iiay)");
	if (r >= 0)
		r = sd_bus_message_enter_container(reply, 'a', "(iiay)");
	while (r >= 0 && (r = sd_bus_message_enter_container(reply, 'r', "iiay")) > 0) {
		Picture picture;
		const void* data = nullptr;
		size_t size = 0;
		r = sd_bus_message_read(reply, "ii", &picture.width, &picture.height);
		if (r >= 0)
			r = sd_bus_message_read_array(reply, 'y', &data, &size);
		if (r >= 0 && picture.width > best.width &&
		    size == size_t(picture.width) * size_t(picture.height) * 4) {
			picture.argb.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
			best = picture;
		}
		if (r >= 0)
			r = sd_bus_message_exit_container(reply);
	}
	sd_bus_message_unref(reply);
	return best;
}

bool Write(const std::string& path, const Picture& picture)
{
	std::vector<uint8_t> rgba;
	for (size_t i = 0; i + 3 < picture.argb.size(); i += 4)
		rgba.insert(rgba.end(),
		            {picture.argb[i + 1], picture.argb[i + 2], picture.argb[i + 3], picture.argb[i]});
	return WritePng(path, picture.width, picture.height, rgba);
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		std::fputs("usage: tray-icon-shot STILL.png BLINKING.png\n", stderr);
		return 2;
	}
	sd_bus* bus = nullptr;
	if (sd_bus_open_user(&bus) < 0) {
		std::fputs("tray-icon-shot: no session bus\n", stderr);
		return 1;
	}
	std::string item;
	for (int tries = 0; item.empty() && tries < 200; tries++) {
		item = FindItem(bus);
		if (item.empty())
			std::this_thread::sleep_for(100ms);
	}
	if (item.empty()) {
		std::fputs("tray-icon-shot: no tray item on the bus\n", stderr);
		return 1;
	}
	sd_bus_call_method(bus, item.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
	                   nullptr, nullptr, "ii", 0, 0);
	// Past the next pulse, so that the view is surely at rest.
	std::this_thread::sleep_for(1500ms);
	Picture still = Largest(bus, item);
	Picture blinking;
	for (int tries = 0; tries < 600; tries++) {
		blinking = Largest(bus, item);
		if (!blinking.argb.empty() && blinking.argb != still.argb)
			break;
		blinking = Picture();
		std::this_thread::sleep_for(100ms);
	}
	sd_bus_unref(bus);
	if (still.argb.empty() || blinking.argb.empty()) {
		std::fputs("tray-icon-shot: the icon did not blink\n", stderr);
		return 1;
	}
	if (!Write(argv[1], still) || !Write(argv[2], blinking)) {
		std::perror("tray-icon-shot");
		return 1;
	}
	return 0;
}
