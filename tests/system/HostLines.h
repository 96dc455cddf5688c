// Reading the Deskbar host's event lines: their fields, and matchers for lines by their first fields.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace system_test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The words of an event line of the Deskbar host, its quoted fields unquoted.
std::vector<std::string> Fields(const std::string& line);
// A matcher for lines whose fields begin with `prefix`.
std::function<bool(const std::string&)> StartsWith(std::vector<std::string> prefix);

} // namespace system_test
