// The host's commands, one per line, as the text front end reads them from standard input and
// the terminal front end's prompt takes them:
//
//   click <item> <buttons> [<choice>]  press mouse buttons on an item's view (and release them);
//                                      with a choice, queue it for the menu that may open
//   menu <choice>                      answer the open pop-up menu, or the next one to open
//   close <window>                     the window's close box
//   type <control> <text>              click into a text control, erase it and type the text
//   press <button>                     click a button, named by its label
//   items | windows                    list the tray's items, or the shown windows
//   quit                               stop the host, as SIGTERM does
//   help
//
// <item> is an item's id (a bare number) or its name; <window> a window's id or its title;
// <buttons> a bare number (1 primary, 2 secondary, 4 tertiary, or their sum) or names joined by
// "+" ("secondary", "primary+secondary"); <choice> a label (searched depth-first, submenus
// included), a bare index into the menu's top level (2 is the first entry below the fixed
// part), or the bare word none. Labels and texts with blanks are quoted.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

#include "HostModel.h"
#include "HostText.h"

namespace DeskbarHost {

struct HostCommand {
	enum class Kind { Click, Menu, Close, Type, Press, Items, Windows, Quit, Help };
	Kind kind = Kind::Help;
	Target target;      // click: the item; close: the window
	uint32 buttons = 0; // click
	bool hasChoice = false;
	MenuPick choice;     // click (when hasChoice), menu
	std::string control; // type: a control's label or view name; press: a button's label
	std::string text;    // type

	bool operator==(const HostCommand& other) const = default;
};

// False with the reason in *error for a line that is no command. An empty line is no command
// either, with an empty reason.
bool ParseCommand(const std::vector<Word>& words, HostCommand* command, std::string* error);

// The help text, one line per command.
const char* CommandHelp();

} // namespace DeskbarHost
