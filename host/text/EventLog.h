// The host's event lines: each line goes out whole, in one write, whatever thread prints it, so
// lines of different threads never mix.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace DeskbarHost {

class EventLog {
public:
	// Writes to `fd`, which the caller keeps open for the log's lifetime.
	explicit EventLog(int fd) : fFd(fd) {}
	EventLog(const EventLog&) = delete;
	EventLog& operator=(const EventLog&) = delete;

	// `line` without its line end; with none, only the prelude's lines. A failed write (the
	// reader went away) is dropped: the host keeps serving its desktop without an audience.
	void Print(const std::optional<std::string>& line);

	// Lines that must go out before each printed line, asked for under the log's lock so that
	// no other line can come between. Set it before the log is shared between threads.
	void SetPrelude(std::function<std::vector<std::string>()> prelude) { fPrelude = std::move(prelude); }

private:
	void Write(const std::string& line);

	std::mutex fLock;
	int fFd;
	std::function<std::vector<std::string>()> fPrelude;
};

// Builds one line: a fixed word, then fields separated by single blanks.
class EventLine {
public:
	explicit EventLine(const char* word) : fText(word) {}

	EventLine& Word(const std::string& word);
	EventLine& Quoted(const std::string& text);
	EventLine& Number(int64 number);
	const std::string& Text() const { return fText; }

private:
	std::string fText;
};

} // namespace DeskbarHost
