/*
 * Splits a host event line into words and builds predicates that compare a line's leading words
 * with a given list.
 */
#include "HostLines.h"

#include <HostText.h>

namespace host_lines {

std::vector<std::string> Fields(const std::string& line)
{
	std::vector<DeskbarHost::Word> words;
	std::string error;
	std::vector<std::string> fields;
	// A line that cannot be split yields no fields, so it matches only an empty prefix.
	if (!DeskbarHost::SplitWords(line, &words, &error))
		return fields;
	for (const DeskbarHost::Word& word : words)
		fields.push_back(word.text);
	return fields;
}

std::function<bool(const std::string&)> StartsWith(std::vector<std::string> prefix)
{
	return [prefix = std::move(prefix)](const std::string& line) {
		std::vector<std::string> fields = Fields(line);
		if (fields.size() < prefix.size())
			return false;
		for (size_t i = 0; i < prefix.size(); i++) {
			if (fields[i] != prefix[i])
				return false;
		}
		return true;
	};
}

} // namespace host_lines
