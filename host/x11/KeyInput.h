// What a key pressed on the display types into a kit window: the kit's key bytes for Tab,
// Backspace, Return, Escape, Delete, Insert, Home, End, the page keys and the arrows, the UTF-8
// text of every other key that types something, and the modifiers held, in the kit's bits.
#pragma once

#include <SupportDefs.h>

#include <string>

#include <X11/Xlib.h>

namespace DeskbarHost {

struct KeyStroke {
	// Empty for a key that types nothing (a modifier alone).
	std::string bytes;
	uint32 modifiers = 0;
};

// `ic` may be null: the key's symbol then gives the text. A key held with Control gives the
// character of its symbol (its shortcut, Control+V say) instead of a control byte.
KeyStroke KeyOf(XKeyEvent* event, XIC ic);

// The kit's modifier bits for the X state of a key or button event. Control is also the kit's
// Command key: the desktop's programs take their shortcuts with it.
uint32 KitModifiers(unsigned int state);

} // namespace DeskbarHost
