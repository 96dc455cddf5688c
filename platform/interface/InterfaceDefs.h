// Keys and modifiers of the interface kit. (Icon sizes live with the storage kit, in Mime.h.)
#pragma once

#include <SupportDefs.h>

// Bytes of the key events (B_KEY_DOWN carries them in "byte" and "bytes").
enum {
	B_HOME = 0x01,
	B_END = 0x04,
	B_INSERT = 0x05,
	B_BACKSPACE = 0x08,
	B_TAB = 0x09,
	B_ENTER = 0x0a,
	B_RETURN = 0x0a,
	B_PAGE_UP = 0x0b,
	B_PAGE_DOWN = 0x0c,
	B_ESCAPE = 0x1b,
	B_SPACE = 0x20,
	B_DELETE = 0x7f,
	B_LEFT_ARROW = 0x1c,
	B_RIGHT_ARROW = 0x1d,
	B_UP_ARROW = 0x1e,
	B_DOWN_ARROW = 0x1f,
};

// Modifier keys, as in a menu item's shortcut and a key event's "modifiers".
enum : uint32 {
	B_SHIFT_KEY = 0x00000001,
	B_COMMAND_KEY = 0x00000002,
	B_CONTROL_KEY = 0x00000004,
	B_CAPS_LOCK = 0x00000008,
	B_OPTION_KEY = 0x00000040,
	B_MENU_KEY = 0x00000080,
};
