// dunst 1.9 as a desktop's notification server: started from a configuration the test writes,
// ready once it owns org.freedesktop.Notifications on the desktop's bus (owned by the desktop),
// and read through dunstctl as a person's scripts read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Desktop.h"
#include "ServerNotifications.h"

namespace acceptance {

testing::AssertionResult StartDunst(Desktop& desktop);

// The notifications on the screen now.
std::optional<int> DunstDisplayed(const Desktop& desktop);
// What dunst received and has put away (closed, or gone by timeout), newest first.
std::vector<ServerNotification> DunstHistory(const Desktop& desktop);
// A person's click on the newest bubble (its default action), and closing every bubble.
testing::AssertionResult DunstDefaultAction(const Desktop& desktop);
testing::AssertionResult DunstCloseAll(const Desktop& desktop);

} // namespace acceptance
