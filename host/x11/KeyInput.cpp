/*
 * Turns an X key event into the bytes and modifiers that a kit window receives. KeyOf looks up the
 * symbol and text, then tries in order the kit's own key bytes, the plain symbol under Control,
 * the looked-up text, and last, without an input context, the symbol's code point.
 */
#include <InterfaceDefs.h>

#include "KeyInput.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace DeskbarHost {

namespace {

// Gives an empty string from 0x110000 up, past the end of Unicode.
std::string Utf8(unsigned long point)
{
	std::string out;
	if (point < 0x80) {
		out += char(point);
	} else if (point < 0x800) {
		// For 0xe9 these two lines give c3 a9.
		out += char(0xc0 | (point >> 6));
		out += char(0x80 | (point & 0x3f));
	} else if (point < 0x10000) {
		out += char(0xe0 | (point >> 12));
		out += char(0x80 | ((point >> 6) & 0x3f));
		out += char(0x80 | (point & 0x3f));
	} else if (point < 0x110000) {
		out += char(0xf0 | (point >> 18));
		out += char(0x80 | ((point >> 12) & 0x3f));
		out += char(0x80 | ((point >> 6) & 0x3f));
		out += char(0x80 | (point & 0x3f));
	}
	return out;
}

// The code point of symbols that stand for one: Latin-1 ones are their own, and the Unicode
// range is 0x01000000 plus the code point.
unsigned long CodePointOf(KeySym symbol)
{
	if ((symbol >= 0x20 && symbol <= 0x7e) || (symbol >= 0xa0 && symbol <= 0xff))
		return symbol;
	if ((symbol & 0xff000000) == 0x01000000)
		return symbol & 0x00ffffff;
	return 0;
}

// The kit's byte for a key that edits or moves rather than types; 0 for the others.
char KeyByteOf(KeySym symbol)
{
	switch (symbol) {
	case XK_Tab:
	// X commonly sends this symbol for Shift+Tab; the byte stays B_TAB and the Shift shows in the
	// modifiers.
	case XK_ISO_Left_Tab:
	case XK_KP_Tab:
		return B_TAB;
	case XK_BackSpace:
		return B_BACKSPACE;
	case XK_Return:
	case XK_KP_Enter:
		return B_ENTER;
	case XK_Escape:
		return B_ESCAPE;
	case XK_Delete:
	case XK_KP_Delete:
		return B_DELETE;
	case XK_Insert:
	case XK_KP_Insert:
		return B_INSERT;
	case XK_Home:
	case XK_KP_Home:
		return B_HOME;
	case XK_End:
	case XK_KP_End:
		return B_END;
	case XK_Prior:
	case XK_KP_Prior:
		return B_PAGE_UP;
	case XK_Next:
	case XK_KP_Next:
		return B_PAGE_DOWN;
	case XK_Left:
	case XK_KP_Left:
		return B_LEFT_ARROW;
	case XK_Right:
	case XK_KP_Right:
		return B_RIGHT_ARROW;
	case XK_Up:
	case XK_KP_Up:
		return B_UP_ARROW;
	case XK_Down:
	case XK_KP_Down:
		return B_DOWN_ARROW;
	default:
		return 0;
	}
}

} // namespace

uint32 KitModifiers(unsigned int state)
{
	uint32 modifiers = 0;
	if (state & ShiftMask)
		modifiers |= B_SHIFT_KEY;
	if (state & ControlMask)
		modifiers |= B_CONTROL_KEY | B_COMMAND_KEY;
	if (state & Mod1Mask)
		modifiers |= B_OPTION_KEY;
	if (state & LockMask)
		modifiers |= B_CAPS_LOCK;
	return modifiers;
}

KeyStroke KeyOf(XKeyEvent* event, XIC ic)
{
	KeyStroke key;
	key.modifiers = KitModifiers(event->state);
	char text[64];
	KeySym symbol = NoSymbol;
	int length = 0;
	if (ic != nullptr) {
		Status status = 0;
		length = Xutf8LookupString(ic, event, text, int(sizeof(text)), &symbol, &status);
		// With any other status the buffer holds no text to use.
		if (status != XLookupChars && status != XLookupBoth)
			length = 0;
		// The lookup sets no symbol in this case, so none may be matched below.
		if (status == XLookupChars)
			symbol = NoSymbol;
	} else {
		length = XLookupString(event, text, int(sizeof(text)), &symbol, nullptr);
	}
	// Comes before the text, since Tab, Return and Backspace also yield control characters, which
	// the text test below drops.
	if (char byte = KeyByteOf(symbol)) {
		key.bytes = std::string(1, byte);
		return key;
	}
	if ((event->state & ControlMask) != 0) {
		// What Control makes of the key (a control byte) says less than the key's own symbol.
		unsigned long point = CodePointOf(symbol);
		if (point != 0)
			key.bytes = Utf8(point);
		return key;
	}
	// The cast matters where char is signed: UTF-8 bytes from 0x80 up would compare as negative
	// and be dropped.
	if (length > 0 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7f) {
		key.bytes = std::string(text, size_t(length));
		return key;
	}
	// A symbol without text can still name a character: 0x010020ac becomes e2 82 ac.
	if (ic == nullptr) {
		unsigned long point = CodePointOf(symbol);
		if (point != 0)
			key.bytes = Utf8(point);
	}
	return key;
}

} // namespace DeskbarHost
