/*
 * Writes event lines to a file descriptor and builds them field by field. Print holds fLock over
 * the prelude's lines and its own, so no other Print comes between them.
 */
#include "EventLog.h"

#include <unistd.h>

#include <cerrno>

#include "HostText.h"

namespace DeskbarHost {

void EventLog::Print(const std::optional<std::string>& line)
{
	std::lock_guard<std::mutex> guard(fLock);
	// Runs under fLock, so the prelude must not call Print itself.
	if (fPrelude) {
		for (const std::string& before : fPrelude())
			Write(before);
	}
	if (line)
		Write(*line);
}

void EventLog::Write(const std::string& line)
{
	std::string text = line + "\n";
	const char* data = text.data();
	size_t left = text.size();
	while (left > 0) {
		ssize_t written = write(fFd, data, left);
		if (written < 0 && errno == EINTR)
			continue;
		// Gives up the rest of this line only.
		if (written <= 0)
			return;
		data += written;
		left -= size_t(written);
	}
}

EventLine& EventLine::Word(const std::string& word)
{
	fText += ' ';
	fText += word;
	return *this;
}

EventLine& EventLine::Quoted(const std::string& text)
{
	return Word(Quote(text));
}

EventLine& EventLine::Number(int64 number)
{
	return Word(std::to_string(number));
}

} // namespace DeskbarHost
