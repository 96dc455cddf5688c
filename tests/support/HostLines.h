// Reading the Deskbar host's event lines, as its text front end writes them: their fields, and
// matchers for lines by their first fields. For tests that link the host's library
// (test_host_support).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host_lines {

// The words of an event line of the Deskbar host, its quoted fields unquoted.
std::vector<std::string> Fields(const std::string& line);
// A matcher for lines whose fields begin with `prefix`.
std::function<bool(const std::string&)> StartsWith(std::vector<std::string> prefix);

} // namespace host_lines
