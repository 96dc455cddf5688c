/*
 * Starts a program with its three standard streams on pipes and watches it from threads: one
 * reader for output, one for errors, and one that waits for the exit status. These threads fill
 * the streams and the status under fLock and notify fChanged, on which the waiting methods sleep
 * until their deadline. The destructor kills what still runs before it joins the threads, since
 * they end only when the child and its pipes do.
 */
#include "Subprocess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

Subprocess::Subprocess(const std::vector<std::string>& argv, const SubprocessOptions& options)
{
	// Everything the child needs is prepared before the fork: between fork and exec it may only
	// make system calls.
	std::map<std::string, std::string> environment;
	// Collecting the variables by name lets the options replace an inherited value instead of
	// adding a second entry for it.
	for (char** entry = environ; *entry != nullptr; entry++) {
		std::string text = *entry;
		size_t equals = text.find('=');
		if (equals != std::string::npos)
			environment[text.substr(0, equals)] = text.substr(equals + 1);
	}
	for (const auto& [name, value] : options.environment)
		environment[name] = value;
	std::vector<std::string> environmentTexts;
	for (const auto& [name, value] : environment)
		environmentTexts.push_back(name + "=" + value);
	// These pointers lead into environmentTexts, which must not change or go before execve has
	// used them.
	std::vector<char*> envp;
	for (std::string& text : environmentTexts)
		envp.push_back(text.data());
	envp.push_back(nullptr);
	std::vector<std::string> arguments = argv;
	std::vector<char*> args;
	for (std::string& argument : arguments)
		args.push_back(argument.data());
	args.push_back(nullptr);

	int input[2], output[2], error[2];
	// Close-on-exec removes the original pipe ends from the started program; the copies that dup2
	// makes lack the flag and stay open as its standard streams.
	if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0)
		return;
	fPid = fork();
	if (fPid == 0) {
		dup2(input[0], STDIN_FILENO);
		dup2(output[1], STDOUT_FILENO);
		dup2(options.errorsToOutput ? output[1] : error[1], STDERR_FILENO);
		if (options.ownProcessGroup)
			setpgid(0, 0);
		// The groups must change before the user, because a process that has given up root may no
		// longer change them.
		if (options.group && (setgroups(0, nullptr) != 0 || setgid(*options.group) != 0))
			_exit(126);
		if (options.user && setuid(*options.user) != 0)
			_exit(126);
		execve(args[0], args.data(), envp.data());
		_exit(127);
	}
	// Set on both sides of the fork, so that a signal to the group cannot come before it exists.
	if (fPid > 0 && options.ownProcessGroup) {
		setpgid(fPid, fPid);
		fOwnGroup = true;
	}
	// The parent must drop its copies of the child's ends: while it held a write end, the readers
	// would never see the end of the stream.
	close(input[0]);
	close(output[1]);
	close(error[1]);
	fInput = input[1];
	fOutputReader = std::thread([this, fd = output[0]] { Read(fd, &fOutput); });
	fErrorReader = std::thread([this, fd = error[0]] { Read(fd, &fError); });
	if (fPid > 0) {
		// This thread alone collects the child, so the others learn of its end from fStatus and
		// need no waitpid of their own.
		fWaiter = std::thread([this] {
			int status = 0;
			while (waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
			}
			std::lock_guard<std::mutex> guard(fLock);
			fStatus = status;
			fChanged.notify_all();
		});
	}
}

Subprocess::~Subprocess()
{
	// The programs that a group's leader started hold its pipes as well; should any of them
	// outlive it, the readers below would wait for them without end.
	if (fOwnGroup)
		kill(-fPid, SIGKILL);
	else if (fPid > 0 && !Wait(Clock::duration::zero()))
		kill(fPid, SIGKILL);
	if (fWaiter.joinable())
		fWaiter.join();
	CloseInput();
	if (fOutputReader.joinable())
		fOutputReader.join();
	if (fErrorReader.joinable())
		fErrorReader.join();
}

void Subprocess::Read(int fd, Stream* stream)
{
	char buffer[4096];
	for (;;) {
		ssize_t got = read(fd, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		// The lock is taken only after the read, which may block for as long as the program is
		// silent.
		std::lock_guard<std::mutex> guard(fLock);
		if (got <= 0) {
			// A last line without a newline still counts as a line once the stream ends.
			if (!stream->partial.empty())
				stream->lines.push_back(stream->partial);
			stream->ended = true;
			fChanged.notify_all();
			break;
		}
		stream->text.append(buffer, size_t(got));
		stream->partial.append(buffer, size_t(got));
		size_t end;
		// Lines may span reads: "ab" followed by "c\nd" gives the line "abc" and leaves "d" in
		// partial.
		while ((end = stream->partial.find('\n')) != std::string::npos) {
			stream->lines.push_back(stream->partial.substr(0, end));
			stream->partial.erase(0, end + 1);
		}
		fChanged.notify_all();
	}
	close(fd);
}

bool Subprocess::WriteLine(const std::string& line)
{
	std::string text = line + "\n";
	return fInput >= 0 && write(fInput, text.data(), text.size()) == ssize_t(text.size());
}

void Subprocess::CloseInput()
{
	if (fInput >= 0)
		close(fInput);
	fInput = -1;
}

std::optional<std::string> Subprocess::NextLine(const std::function<bool(const std::string&)>& match,
                                                Clock::duration timeout)
{
	Clock::time_point deadline = Clock::now() + timeout;
	std::unique_lock<std::mutex> guard(fLock);
	for (;;) {
		while (fTaken < fOutput.lines.size()) {
			// fTaken moves past every line looked at, matching or not, so each line is offered to
			// one call only.
			const std::string& line = fOutput.lines[fTaken++];
			if (match(line))
				return line;
		}
		if (fOutput.ended || fChanged.wait_until(guard, deadline) == std::cv_status::timeout) {
			// Lines may have arrived just as the wait timed out; they are looked at before giving
			// up.
			if (fTaken < fOutput.lines.size())
				continue;
			return std::nullopt;
		}
	}
}

std::vector<std::string> Subprocess::OutputLines() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fOutput.lines;
}

std::string Subprocess::ErrorText() const
{
	std::lock_guard<std::mutex> guard(fLock);
	std::string text;
	for (const std::string& line : fError.lines)
		text += line + "\n";
	return text + fError.partial;
}

std::string Subprocess::OutputText() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fOutput.text;
}

bool Subprocess::WaitForStreamsEnd(Clock::duration timeout)
{
	std::unique_lock<std::mutex> guard(fLock);
	// Both streams end only when the last holder of their write ends is gone, which may be a
	// program the child started and left running.
	return fChanged.wait_until(guard, Clock::now() + timeout,
	                           [this] { return fOutput.ended && fError.ended; });
}

bool Subprocess::WaitForError(const std::string& text, Clock::duration timeout)
{
	Clock::time_point deadline = Clock::now() + timeout;
	std::unique_lock<std::mutex> guard(fLock);
	auto found = [&] {
		for (const std::string& line : fError.lines) {
			if (line.find(text) != std::string::npos)
				return true;
		}
		return false;
	};
	// Only completed lines are searched, so text still waiting for its newline is not found until
	// the line or the stream ends. An ended stream stops the wait early, as nothing more can come.
	fChanged.wait_until(guard, deadline, [&] { return found() || fError.ended; });
	return found();
}

void Subprocess::Signal(int signal, bool wholeGroup)
{
	// A child whose status is already recorded gets no signal, since its number may by then belong
	// to another process. A negative number addresses the process group, which exists under that
	// number only if the child was given its own.
	if (fPid > 0 && !Wait(Clock::duration::zero()))
		kill(wholeGroup ? -fPid : fPid, signal);
}

std::optional<int> Subprocess::Wait(Clock::duration timeout)
{
	std::unique_lock<std::mutex> guard(fLock);
	fChanged.wait_until(guard, Clock::now() + timeout, [this] { return fStatus.has_value(); });
	// This is the raw waitpid status, to be read with WIFEXITED and the like, and empty on a
	// timeout. It stays recorded, so later calls return it at once.
	return fStatus;
}
