/*
 * Keeps the user's choice of sound for each event and stores it as a text file in the user
 * settings directory. Load reads the file line by line through Set, so stored choices meet the
 * same checks as new ones. SoundFor falls back to DefaultFor when an event has no entry. Changes
 * made by Set stay in memory until Save replaces the whole file.
 */
#include "SoundChoices.h"

#include <FindDirectory.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace DeskbarHost {

namespace {

constexpr size_t kMaxSoundId = 64;

bool ChoicesPath(std::string* path)
{
	char folder[PATH_MAX];
	if (find_directory(B_USER_SETTINGS_DIRECTORY, folder, sizeof(folder), false) != B_OK)
		return false;
	*path = std::string(folder) + "/" + SoundChoices::kFileName;
	return true;
}

bool WriteAll(int fd, const std::string& text)
{
	size_t done = 0;
	while (done < text.size()) {
		ssize_t written = write(fd, text.data() + done, text.size() - done);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return false;
		done += size_t(written);
	}
	return true;
}

status_t FromErrno(int error)
{
	if (error == EACCES || error == EPERM || error == EROFS)
		return B_PERMISSION_DENIED;
	if (error == ENOENT || error == ENOTDIR)
		return B_ENTRY_NOT_FOUND;
	return B_IO_ERROR;
}

} // namespace

SoundChoices SoundChoices::Load()
{
	SoundChoices choices;
	std::string path;
	if (!ChoicesPath(&path))
		return choices;
	// With O_NOFOLLOW a symbolic link at this path fails to open, and the defaults apply as they
	// do for a missing file.
	int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if (fd < 0)
		return choices;
	FILE* file = fdopen(fd, "r");
	if (file == nullptr) {
		close(fd);
		return choices;
	}
	char buffer[1024];
	while (std::fgets(buffer, sizeof(buffer), file) != nullptr) {
		std::string line = buffer;
		while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
			line.pop_back();
		size_t tab = line.find('\t');
		// A line that says nothing sensible is passed over; the event keeps its default.
		if (tab == std::string::npos || tab + 1 == line.size())
			continue;
		// "bell", a tab and "New mail" give tab = 4, hence the id "bell" and the event "New mail".
		// Ids cannot hold a tab, so the first one always ends the id, even if the event's name has
		// tabs. A later line for the same event wins.
		choices.Set(line.substr(tab + 1), line.substr(0, tab));
	}
	std::fclose(file);
	return choices;
}

std::string SoundChoices::DefaultFor(const std::string& event)
{
	return event == "Newsperch" ? "message-new-instant" : "bell";
}

bool SoundChoices::IsValidSoundId(const std::string& soundId)
{
	if (soundId.size() > kMaxSoundId)
		return false;
	for (char c : soundId) {
		bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
		               c == '.' || c == '-' || c == '_';
		if (!allowed)
			return false;
	}
	// "." and ".." name folders, not sounds.
	return soundId.find_first_not_of('.') != std::string::npos || soundId.empty();
}

std::string SoundChoices::SoundFor(const std::string& event) const
{
	auto found = fChoices.find(event);
	// An empty id that was stored is returned as it is; only an event without an entry gets the
	// default.
	return found != fChoices.end() ? found->second : DefaultFor(event);
}

bool SoundChoices::Set(const std::string& event, const std::string& soundId)
{
	// A line break in the event's name would split its entry in two when saved.
	if (!IsValidSoundId(soundId) || event.empty() || event.find_first_of("\r\n") != std::string::npos)
		return false;
	fChoices[event] = soundId;
	return true;
}

status_t SoundChoices::Save() const
{
	std::string path;
	if (!ChoicesPath(&path))
		return B_ENTRY_NOT_FOUND;
	std::string text;
	for (const auto& [event, soundId] : fChoices)
		text += soundId + "\t" + event + "\n";
	// The temporary file sits in the same folder, so rename can replace the old file in one step.
	// Until then the old choices stay intact, and any failure removes the temporary file.
	std::string temporary = path + ".XXXXXX";
	// mkstemp makes the file readable and writable by its owner alone.
	int fd = mkostemp(temporary.data(), O_CLOEXEC);
	if (fd < 0)
		return FromErrno(errno);
	status_t status = B_OK;
	if (!WriteAll(fd, text) || fsync(fd) != 0)
		status = FromErrno(errno);
	// A failed close counts too, but does not hide an earlier error.
	if (close(fd) != 0 && status == B_OK)
		status = FromErrno(errno);
	if (status == B_OK && rename(temporary.c_str(), path.c_str()) != 0)
		status = FromErrno(errno);
	if (status != B_OK)
		unlink(temporary.c_str());
	return status;
}

} // namespace DeskbarHost
