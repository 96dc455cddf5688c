/*
 * Turns a line already split into words into a HostCommand. ParseCommand finds the command in a
 * table that also holds its argument counts and usage, then the helpers read targets, buttons and
 * choices from the words. A quoted word is never taken as a number or keyword, so quoting makes a
 * digit string or "none" an ordinary name or label.
 */
#include "HostCommand.h"

#include <AppDefs.h>

#include <cstdlib>

namespace DeskbarHost {

namespace {

// Leaves *number alone on failure, so a target or pick given by name keeps its id or index of -1.
bool ParseNumber(const Word& word, int32* number)
{
	// Nine digits reach 999999999, which fits int32; a longer digit string counts as text.
	if (word.quoted || word.text.empty() || word.text.size() > 9)
		return false;
	for (char c : word.text) {
		if (c < '0' || c > '9')
			return false;
	}
	*number = int32(std::strtol(word.text.c_str(), nullptr, 10));
	return true;
}

Target ParseTarget(const Word& word)
{
	Target target;
	if (ParseNumber(word, &target.id))
		target.byId = true;
	else
		target.name = word.text;
	return target;
}

bool ParseButtons(const Word& word, uint32* buttons)
{
	int32 number = 0;
	if (ParseNumber(word, &number)) {
		*buttons = uint32(number);
		return number > 0 && number <= 7;
	}
	if (word.quoted)
		return false;
	*buttons = 0;
	size_t start = 0;
	// "primary+secondary" splits at 7 and goes on from 8, giving 1 | 2 = 3. The <= lets the loop
	// see the empty name after a trailing "+", or in an empty word, and refuse it.
	while (start <= word.text.size()) {
		size_t end = word.text.find('+', start);
		std::string name =
		        word.text.substr(start, end == std::string::npos ? std::string::npos : end - start);
		if (name == "primary")
			*buttons |= B_PRIMARY_MOUSE_BUTTON;
		else if (name == "secondary")
			*buttons |= B_SECONDARY_MOUSE_BUTTON;
		else if (name == "tertiary")
			*buttons |= B_TERTIARY_MOUSE_BUTTON;
		else
			return false;
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return *buttons != 0;
}

MenuPick ParseChoice(const Word& word)
{
	MenuPick pick;
	if (!word.quoted && word.text == "none") {
		pick.kind = MenuPick::Kind::None;
	} else if (ParseNumber(word, &pick.index)) {
		pick.kind = MenuPick::Kind::Index;
	} else {
		pick.kind = MenuPick::Kind::Label;
		pick.label = word.text;
	}
	return pick;
}

} // namespace

bool ParseCommand(const std::vector<Word>& words, HostCommand* command, std::string* error)
{
	*command = HostCommand();
	error->clear();
	if (words.empty())
		return false;

	struct Shape {
		const char* name;
		HostCommand::Kind kind;
		size_t least;
		size_t most;
		const char* usage;
	};
	static const Shape kShapes[] = {
	        {"click", HostCommand::Kind::Click, 2, 3, "click <item> <buttons> [<choice>]"},
	        {"menu", HostCommand::Kind::Menu, 1, 1, "menu <label|index|none>"},
	        {"close", HostCommand::Kind::Close, 1, 1, "close <window>"},
	        {"type", HostCommand::Kind::Type, 2, 2, "type <control> <text>"},
	        {"press", HostCommand::Kind::Press, 1, 1, "press <button>"},
	        {"items", HostCommand::Kind::Items, 0, 0, "items"},
	        {"windows", HostCommand::Kind::Windows, 0, 0, "windows"},
	        {"quit", HostCommand::Kind::Quit, 0, 0, "quit"},
	        {"help", HostCommand::Kind::Help, 0, 0, "help"},
	};
	const Shape* shape = nullptr;
	for (const Shape& candidate : kShapes) {
		if (!words[0].quoted && words[0].text == candidate.name)
			shape = &candidate;
	}
	if (shape == nullptr) {
		*error = "unknown command " + Quote(words[0].text) + " (try help)";
		return false;
	}
	size_t arguments = words.size() - 1;
	// Also keeps the indexing below within words: click has at least 2 arguments, so words[2]
	// exists, and words[3] only when a third is given.
	if (arguments < shape->least || arguments > shape->most) {
		*error = std::string("usage: ") + shape->usage;
		return false;
	}

	command->kind = shape->kind;
	switch (shape->kind) {
	case HostCommand::Kind::Click:
		command->target = ParseTarget(words[1]);
		// On failure *command is already partly filled, so only the return value tells whether to
		// use it.
		if (!ParseButtons(words[2], &command->buttons)) {
			*error = "buttons: 1 to 7, or primary, secondary, tertiary joined by +";
			return false;
		}
		// hasChoice tells a click without a choice from a click with "none", whose pick is of kind
		// None as well.
		if (words.size() > 3) {
			command->hasChoice = true;
			command->choice = ParseChoice(words[3]);
		}
		break;
	case HostCommand::Kind::Menu:
		command->hasChoice = true;
		command->choice = ParseChoice(words[1]);
		break;
	case HostCommand::Kind::Close:
		command->target = ParseTarget(words[1]);
		break;
	case HostCommand::Kind::Type:
		command->control = words[1].text;
		command->text = words[2].text;
		break;
	case HostCommand::Kind::Press:
		command->control = words[1].text;
		break;
	default:
		break;
	}
	return true;
}

const char* CommandHelp()
{
	// Written out apart from the usage strings in ParseCommand's table, so a changed command needs
	// both edited.
	return "click <item> <buttons> [<choice>]\n"
	       "menu <label|index|none>\n"
	       "close <window>\n"
	       "type <control> <text>\n"
	       "press <button>\n"
	       "items\n"
	       "windows\n"
	       "quit\n"
	       "help";
}

} // namespace DeskbarHost
