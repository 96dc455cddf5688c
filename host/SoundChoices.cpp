/*
 * Keeps a map from event names to sound ids and moves it to and from a text file in the settings
 * folder. Load passes each line through Set, so ids from the file meet the same rules as ids set
 * by a caller. SoundFor falls back to DefaultFor where the map has no entry, and Save writes only
 * what the map holds.
 */
#include "SoundChoices.h"

#include <FindDirectory.h>
#include <ReadSmallFile.h>
#include <ReplaceFile.h>

#include <limits.h>

#include <algorithm>

namespace DeskbarHost {

namespace {

constexpr size_t kMaxSoundId = 64;
// Far more than the choices of every event a session registers; a larger file is no list of ours.
constexpr size_t kFileLimit = 256 * 1024;

bool ChoicesPath(std::string* path)
{
	char folder[PATH_MAX];
	if (find_directory(B_USER_SETTINGS_DIRECTORY, folder, sizeof(folder), false) != B_OK)
		return false;
	*path = std::string(folder) + "/" + SoundChoices::kFileName;
	return true;
}

} // namespace

SoundChoices SoundChoices::Load()
{
	SoundChoices choices;
	std::string path;
	std::string text;
	if (!ChoicesPath(&path) || ReadSmallFile(path.c_str(), kFileLimit, &text) != ReadResult::Read)
		return choices;
	for (size_t at = 0; at < text.size();) {
		// Without a further line end, find gives npos, the largest size_t, and min turns it into
		// the end of the text.
		size_t end = std::min(text.find('\n', at), text.size());
		std::string line = text.substr(at, end - at);
		at = end + 1;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		size_t tab = line.find('\t');
		// A line that says nothing sensible is passed over; the event keeps its default.
		if (tab == std::string::npos || tab + 1 == line.size())
			continue;
		// The first tab divides the line, so an event name may itself contain tabs. A line that
		// starts with a tab gives an empty id, which is silence. Set ignores an invalid id, and of
		// two lines for one event the later valid one wins.
		choices.Set(line.substr(tab + 1), line.substr(0, tab));
	}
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
	// An empty stored id is returned as it is; replacing it with the default would undo a choice
	// of silence.
	return found != fChoices.end() ? found->second : DefaultFor(event);
}

bool SoundChoices::Set(const std::string& event, const std::string& soundId)
{
	// A line end within the event name would split its entry in the file in two.
	if (!IsValidSoundId(soundId) || event.empty() || event.find_first_of("\r\n") != std::string::npos)
		return false;
	fChoices[event] = soundId;
	return true;
}

bool SoundChoices::Save(std::string* why) const
{
	std::string path;
	if (!ChoicesPath(&path)) {
		*why = "there is no settings folder";
		return false;
	}
	std::string text;
	for (const auto& [event, soundId] : fChoices)
		text += soundId + "\t" + event + "\n";
	return ReplaceFile(
	        path.c_str(), FileAccess::OwnerOnly,
	        [&text](FILE* stream) { return std::fputs(text.c_str(), stream) >= 0; }, why);
}

} // namespace DeskbarHost
