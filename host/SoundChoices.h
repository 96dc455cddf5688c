// Which sound of the freedesktop sound theme each sound event plays: "Newsperch" plays
// "message-new-instant" and any other event "bell" until the person chooses otherwise in the
// Sounds window; an empty choice plays nothing. The choices live in the file "deskbar_sounds" of
// the user's settings folder, one "<sound id><TAB><event>" a line, readable by its owner alone and
// replaced whole on every save; a link there is never followed. Nothing is cached: each reader
// loads the file anew.
#pragma once

#include <SupportDefs.h>

#include <map>
#include <string>

namespace DeskbarHost {

class SoundChoices {
public:
	static constexpr const char* kFileName = "deskbar_sounds";

	// What the events play when the file does not say; no file, an unreadable one or one without
	// a settings folder gives the defaults.
	static SoundChoices Load();
	static std::string DefaultFor(const std::string& event);
	// Letters, digits, ".", "-" and "_", at most 64 of them, or nothing (silence): the names of
	// a sound theme, and nothing that could reach outside one.
	static bool IsValidSoundId(const std::string& soundId);

	std::string SoundFor(const std::string& event) const;
	// False (and nothing changed) for an id that is not valid or an event with a line end.
	bool Set(const std::string& event, const std::string& soundId);
	// Replaces the file whole and privately (ReplaceFile.h); false, with the reason in *why and
	// the old file untouched, without a settings folder or when it cannot be replaced.
	bool Save(std::string* why) const;

private:
	// Only the choices that were read or set; others go by DefaultFor.
	std::map<std::string, std::string> fChoices;
};

} // namespace DeskbarHost
