#include <InterfaceDefs.h>

#include "KeyInput.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace DeskbarHost {

namespace {

std::string Utf8(unsigned long point)
{
	std::string out;
	if (point < 0x80) {
		out += char(point);
	} else if (point < 0x800) {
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

} // namespace

std::string KeyBytes(XKeyEvent* event, XIC ic)
{
	char text[64];
	KeySym symbol = NoSymbol;
	int length = 0;
	if (ic != nullptr) {
		Status status = 0;
		length = Xutf8LookupString(ic, event, text, int(sizeof(text)), &symbol, &status);
		if (status != XLookupChars && status != XLookupBoth)
			length = 0;
		if (status == XLookupChars)
			symbol = NoSymbol;
	} else {
		XLookupString(event, text, int(sizeof(text)), &symbol, nullptr);
	}
	switch (symbol) {
	case XK_Tab:
	case XK_ISO_Left_Tab:
	case XK_KP_Tab:
		return std::string(1, char(B_TAB));
	case XK_BackSpace:
		return std::string(1, char(B_BACKSPACE));
	case XK_Return:
	case XK_KP_Enter:
		return std::string(1, char(B_ENTER));
	case XK_Escape:
		return std::string(1, char(B_ESCAPE));
	case XK_Delete:
	case XK_KP_Delete:
		return std::string(1, char(B_DELETE));
	case XK_Left:
	case XK_KP_Left:
		return std::string(1, char(B_LEFT_ARROW));
	case XK_Right:
	case XK_KP_Right:
		return std::string(1, char(B_RIGHT_ARROW));
	case XK_Up:
	case XK_KP_Up:
		return std::string(1, char(B_UP_ARROW));
	case XK_Down:
	case XK_KP_Down:
		return std::string(1, char(B_DOWN_ARROW));
	default:
		break;
	}
	// A key held with Control types a control byte, which edits nothing in the kit.
	if (length > 0 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7f)
		return std::string(text, size_t(length));
	if (ic != nullptr || (event->state & ControlMask) != 0)
		return "";
	unsigned long point = CodePointOf(symbol);
	return point != 0 ? Utf8(point) : "";
}

} // namespace DeskbarHost
