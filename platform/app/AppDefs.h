// Message codes and mouse buttons of the application kit.
#pragma once

#include <SupportDefs.h>

enum : uint32 {
	B_QUIT_REQUESTED = '_QRQ',
	B_NO_REPLY = '_NRP',
	B_REPLY = '_RPY',
	B_PULSE = '_PUL',
	B_MOUSE_DOWN = '_MDN',
	B_MOUSE_UP = '_MUP',
	B_MOUSE_MOVED = '_MMV',
	B_KEY_DOWN = '_KYD',
	B_KEY_UP = '_KYU',
	B_SIMPLE_DATA = 'DATA',
	// Editing commands that a window sends its focused view (the shortcuts Command+X, C, V, A).
	B_CUT = 'CCUT',
	B_COPY = 'COPY',
	B_PASTE = 'PSTE',
	B_SELECT_ALL = 'SALL',
	B_MESSAGE_NOT_UNDERSTOOD = '_MNU',
};

enum : uint32 {
	B_PRIMARY_MOUSE_BUTTON = 1,
	B_SECONDARY_MOUSE_BUTTON = 2,
	B_TERTIARY_MOUSE_BUTTON = 4,
};
