// The replicant's menu as the tests of the whole host meet it: the feed that fills it with news
// items, and its entries as the kit lays them out, read back from the host's "menu" line.
#pragma once

#include <InterfaceHost.h>

#include <string>
#include <vector>

namespace x11_test {

// An HTTP reply whose feed lists these items ("Name 1.0 - What it does"), newest first.
std::string FeedReply(const std::vector<std::string>& items);

// The top level of the menu a "menu" line shows, its submenus' entries left out.
std::vector<InterfaceHost::MenuEntry> EntriesOf(const std::vector<std::string>& line);

} // namespace x11_test
