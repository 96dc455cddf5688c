// A program started by a test, with pipes on its standard input, output and error. Its lines are
// collected as they come; every wait takes a deadline, so a program that hangs fails the test
// instead of stalling it. A program still running when the object goes is killed, and with it
// its whole process group when it was given one of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct SubprocessOptions {
	// Added to (or replacing in) the test's own environment.
	std::map<std::string, std::string> environment{};
	// In a process group of its own, so that a signal can reach the program and its children.
	bool ownProcessGroup = false;
	// Run as this user and group (the test must run as root).
	std::optional<uid_t> user{};
	std::optional<gid_t> group{};
	// Standard error goes into the standard output pipe, so that both read as one text in the
	// order they were written.
	bool errorsToOutput = false;
};

class Subprocess {
public:
	using Clock = std::chrono::steady_clock;

	Subprocess(const std::vector<std::string>& argv, const SubprocessOptions& options = {});
	~Subprocess();
	Subprocess(const Subprocess&) = delete;
	Subprocess& operator=(const Subprocess&) = delete;

	pid_t Pid() const { return fPid; }

	// Writes `line` and a line end to the program's standard input.
	bool WriteLine(const std::string& line);
	void CloseInput();

	// Waits for the next line of standard output (after those already taken) that `match`
	// accepts, skipping the others; nullopt when none came by the deadline or the output ended.
	std::optional<std::string> NextLine(const std::function<bool(const std::string&)>& match,
	                                    Clock::duration timeout = std::chrono::seconds(10));
	// Every line of standard output, or of standard error, so far.
	std::vector<std::string> OutputLines() const;
	std::string ErrorText() const;
	// Standard output so far, byte for byte.
	std::string OutputText() const;
	// Waits until standard error holds `text`.
	bool WaitForError(const std::string& text, Clock::duration timeout = std::chrono::seconds(10));
	// Waits until standard output and standard error have ended: the program, and whatever it
	// started with the same pipes, have closed them. True when they ended in time.
	bool WaitForStreamsEnd(Clock::duration timeout = std::chrono::seconds(10));

	void Signal(int signal, bool wholeGroup = false);
	// The exit status (as from waitpid) once the program has ended, or nullopt when it still runs
	// at the deadline.
	std::optional<int> Wait(Clock::duration timeout = std::chrono::seconds(10));

private:
	struct Stream {
		std::string text;
		std::vector<std::string> lines;
		std::string partial;
		bool ended = false;
	};
	void Read(int fd, Stream* stream);

	pid_t fPid = -1;
	bool fOwnGroup = false;
	int fInput = -1;
	std::thread fOutputReader;
	std::thread fErrorReader;
	std::thread fWaiter;

	mutable std::mutex fLock;
	std::condition_variable fChanged;
	// Guarded by fLock.
	Stream fOutput;
	Stream fError;
	size_t fTaken = 0;
	std::optional<int> fStatus;
};
