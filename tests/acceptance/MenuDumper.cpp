/*
 * Finds a tray item's bus name by polling the bus, has an external tool print that item's menu,
 * and picks the labels out of the printed text. The name found by the first step is what DumpMenu
 * takes, and its output is what DumpedLabels takes.
 */
#include "MenuDumper.h"

#include "BusClient.h"
#include "Eventually.h"

namespace acceptance {

std::optional<std::string> AwaitStatusNotifierItem(const Desktop& desktop, std::chrono::milliseconds timeout)
{
	BusClient bus(desktop.BusAddress());
	std::optional<std::string> found;
	Eventually(
	        [&] {
		        for (const std::string& name : bus.Names()) {
			        if (name.rfind("org.kde.StatusNotifierItem-", 0) == 0)
				        found = name;
		        }
		        return found.has_value();
	        },
	        timeout, 50ms);
	return found;
}

std::optional<std::string> DumpMenu(const Desktop& desktop, const std::string& busName)
{
	ProcessResult run =
	        desktop.Run({"/usr/libexec/dbusmenu-dumper", "--dbus-name=" + busName, "--dbus-object=/MenuBar"},
	                    kAnswerDeadline);
	if (!run.ExitedWith(0))
		return std::nullopt;
	return run.output;
}

// Each entry prints its label as `"label": 'TEXT'`, a quote in the text escaped as \'.
std::vector<std::string> DumpedLabels(const std::string& dump)
{
	std::vector<std::string> labels;
	const std::string mark = "\"label\": '";
	// After each label `at` rests on its closing quote, so the next search cannot find the same
	// mark again.
	for (size_t at = dump.find(mark); at != std::string::npos; at = dump.find(mark, at)) {
		std::string label;
		for (at += mark.size(); at < dump.size() && dump[at] != '\''; at++) {
			// Skips the backslash and keeps what follows: Don\'t is read as Don't, and the escaped
			// quote does not end the label.
			if (dump[at] == '\\' && at + 1 < dump.size())
				at++;
			label += dump[at];
		}
		labels.push_back(label);
	}
	return labels;
}

} // namespace acceptance
