// The commands that the host reads.
#include <AppDefs.h>
#include <HostCommand.h>

#include <gtest/gtest.h>

using namespace DeskbarHost;

namespace {

// Sets the kind alone; the other fields stay at their defaults, which is what a parsed "quit" or
// "items" is compared with.
HostCommand Make(HostCommand::Kind kind)
{
	HostCommand command;
	command.kind = kind;
	return command;
}

HostCommand Click(Target target, uint32 buttons)
{
	HostCommand command = Make(HostCommand::Kind::Click);
	command.target = target;
	command.buttons = buttons;
	return command;
}

// hasChoice is set even for kNone: "click 1 2 none" carries a choice of nothing, "click 1 2" no
// choice at all.
HostCommand WithChoice(HostCommand command, MenuPick choice)
{
	command.hasChoice = true;
	command.choice = choice;
	return command;
}

// A bare 1 on the line means this; a quoted "1" is a name and gives ByName("1").
Target ById(int32 id)
{
	return Target{true, id, ""};
}

Target ByName(const char* name)
{
	return Target{false, -1, name};
}

MenuPick Label(const char* label)
{
	return MenuPick{MenuPick::Kind::Label, label, -1};
}

MenuPick Index(int32 index)
{
	return MenuPick{MenuPick::Kind::Index, "", index};
}

const MenuPick kNone{MenuPick::Kind::None, "", -1};

// A line with broken quotes fails in SplitWords and never reaches ParseCommand, so the error can
// come from either stage.
bool Parse(const std::string& line, HostCommand* command, std::string* error)
{
	std::vector<Word> words;
	if (!SplitWords(line, &words, error))
		return false;
	return ParseCommand(words, command, error);
}

TEST(HostCommandTest, CommandsAndTheirArguments)
{
	HostCommand type = Make(HostCommand::Kind::Type);
	type.control = "Polling Interval (in seconds)";
	type.text = "30";
	HostCommand press = Make(HostCommand::Kind::Press);
	press.control = "Save Settings";
	HostCommand close = Make(HostCommand::Kind::Close);
	close.target = ByName("Newsperch Prefrences");

	struct Case {
		const char* line;
		HostCommand want;
	};
	// Quoting decides the reading: after "click 1 2" a bare 2 is an index and a bare none is
	// kNone, while the quoted "2" and "none" of the menu lines are labels. Buttons form a mask, so
	// primary+secondary is 1 | 2 = 3.
	const Case cases[] = {
	        {"click 1 2", Click(ById(1), B_SECONDARY_MOUSE_BUTTON)},
	        {"click \"Newsperch View\" secondary", Click(ByName("Newsperch View"), B_SECONDARY_MOUSE_BUTTON)},
	        {"click \"1\" 4", Click(ByName("1"), B_TERTIARY_MOUSE_BUTTON)},
	        {"click 1 primary+secondary", Click(ById(1), B_PRIMARY_MOUSE_BUTTON | B_SECONDARY_MOUSE_BUTTON)},
	        {"click 1 2 Configure", WithChoice(Click(ById(1), 2), Label("Configure"))},
	        {"click 1 2 2", WithChoice(Click(ById(1), 2), Index(2))},
	        {"click 1 2 none", WithChoice(Click(ById(1), 2), kNone)},
	        {"menu \"GoTo Wendra.example\"",
	         WithChoice(Make(HostCommand::Kind::Menu), Label("GoTo Wendra.example"))},
	        {"menu \"none\"", WithChoice(Make(HostCommand::Kind::Menu), Label("none"))},
	        {"menu \"2\"", WithChoice(Make(HostCommand::Kind::Menu), Label("2"))},
	        {"close \"Newsperch Prefrences\"", close},
	        {"type \"Polling Interval (in seconds)\" 30", type},
	        {"press \"Save Settings\"", press},
	        {"items", Make(HostCommand::Kind::Items)},
	        {"windows", Make(HostCommand::Kind::Windows)},
	        {"quit", Make(HostCommand::Kind::Quit)},
	        {"help", Make(HostCommand::Kind::Help)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.line);
		HostCommand command;
		std::string error;
		ASSERT_TRUE(Parse(c.line, &command, &error)) << error;
		EXPECT_EQ(command, c.want);
	}
}

TEST(HostCommandTest, LinesThatAreNoCommands)
{
	// The three button bits add up to 7, so 0 and 8 lie just outside. "secondary+" has no name
	// after its plus, and "type Port" lacks the text to type.
	const char* cases[] = {
	        "clack 1 2",     // unknown
	        "\"click\" 1 2", // a quoted word is never a command
	        "click 1",       // too few
	        "click 1 2 3 4", // too many
	        "click 1 0",     // no button
	        "click 1 8",     // beyond the three buttons
	        "click 1 left",  // no such button name
	        "click 1 secondary+",
	        "click 1 \"2\"",
	        "quit now",
	        "type Port",
	};
	for (const char* line : cases) {
		SCOPED_TRACE(line);
		HostCommand command;
		std::string error;
		EXPECT_FALSE(Parse(line, &command, &error));
		EXPECT_FALSE(error.empty());
	}
	HostCommand command;
	// A blank line splits into no words and is refused without a reason. The stale text proves
	// that the error is cleared, not merely left alone.
	std::string error = "stale";
	EXPECT_FALSE(Parse("   ", &command, &error));
	EXPECT_TRUE(error.empty());
}

} // namespace
