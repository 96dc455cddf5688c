// Drives ncurses' standard screen on a terminal's descriptors. Open sets fScreen and Close clears
// it; the public methods check it before they touch ncurses, so on a closed screen they draw
// nothing and read nothing. A picture is made by Clear, then Text, Frame and Rule, which write
// cells into stdscr between Apply and Plain, then Show, which sends them to the terminal. Read
// turns one waiting ncurses event into a TerminalInput. Suspend saves the terminal modes that
// Resume puts back, so the two go in that order.
#define NCURSES_WIDECHAR 1
#include "TerminalScreen.h"

#include <AppDefs.h>

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace DeskbarHost {

namespace {

// Long enough for the rest of an escape sequence to come over a slow link, short enough that
// Escape alone still feels at once.
constexpr int kEscapeDelay = 50;

constexpr mmask_t kButtons = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED |
                             BUTTON3_PRESSED | BUTTON3_RELEASED;

} // namespace

TerminalScreen::~TerminalScreen()
{
	Close();
}

bool TerminalScreen::Open(int input, int output, std::string* error)
{
	// The characters' encoding is the locale's; the rest of it (numbers, above all) stays as the
	// programs of the process expect it.
	std::setlocale(LC_CTYPE, "");
	fUnicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
	// The streams get copies of the descriptors, because Close ends them with fclose and the
	// caller's own must stay open.
	int in = dup(input);
	int out = dup(output);
	fIn = in >= 0 ? fdopen(in, "r") : nullptr;
	fOut = out >= 0 ? fdopen(out, "w") : nullptr;
	if (fIn == nullptr || fOut == nullptr) {
		*error = std::string("cannot use the terminal: ") + std::strerror(errno);
		Close();
		return false;
	}
	const char* term = std::getenv("TERM");
	fType = term != nullptr ? term : "";
	bool wanted = SaysDirectColour(std::getenv("COLORTERM"));
	std::string direct = DirectVariant(fType);
	if (wanted && !direct.empty()) {
		// The terminal says it takes 24-bit colour; its usual description only counts 256.
		fScreen = newterm(direct.c_str(), fOut, fIn);
		// tigetflag gives 0 for an absent flag and -1 for a name that is no flag, so both count as
		// no direct colour. The screen is then dropped and the usual description tried below.
		if (fScreen != nullptr && tigetflag("RGB") <= 0) {
			endwin();
			delscreen(fScreen);
			fScreen = nullptr;
		}
		if (fScreen != nullptr)
			fType = direct;
	}
	// With no name given, newterm takes the type from $TERM itself.
	if (fScreen == nullptr)
		fScreen = newterm(nullptr, fOut, fIn);
	if (fScreen == nullptr) {
		*error = "ncurses cannot drive the terminal " + (fType.empty() ? std::string("(no TERM)") : fType);
		Close();
		return false;
	}
	cbreak();
	noecho();
	// Without the translation to newline, the Return key comes from Read as the character 13;
	// Key::Enter is for the key ncurses reports as KEY_ENTER.
	nonl();
	keypad(stdscr, TRUE);
	// With nothing waiting, wget_wch returns ERR instead of blocking, which Read passes on as
	// Kind::None.
	nodelay(stdscr, TRUE);
	set_escdelay(kEscapeDelay);
	curs_set(0);
	if (has_colors() && start_color() == OK) {
		// Lets a colour pair hold -1 for the terminal's own colour, which Apply relies on.
		use_default_colors();
		fDepth = DepthFor(COLORS, tigetflag("RGB") > 0, wanted);
	}
	mousemask(kButtons, nullptr);
	// No time is spent joining a press and a release into a click, so each is reported by itself.
	mouseinterval(0);
	return true;
}

void TerminalScreen::Close()
{
	// The screen goes before the streams, as endwin still writes to fOut. The pointers are
	// cleared, so a second Close, such as the destructor's, does nothing.
	if (fScreen != nullptr) {
		endwin();
		delscreen(fScreen);
		fScreen = nullptr;
	}
	if (fIn != nullptr)
		fclose(fIn);
	if (fOut != nullptr)
		fclose(fOut);
	fIn = fOut = nullptr;
}

int TerminalScreen::Rows() const
{
	return fScreen != nullptr ? LINES : 0;
}

int TerminalScreen::Columns() const
{
	return fScreen != nullptr ? COLS : 0;
}

void TerminalScreen::Apply(const CellStyle& style)
{
	attr_t attributes = A_NORMAL;
	if (style.bold)
		attributes |= A_BOLD;
	if (style.reverse)
		attributes |= A_REVERSE;
	if (style.underline)
		attributes |= A_UNDERLINE;
	if (style.dim)
		attributes |= A_DIM;
	int pair = 0;
	if (fDepth != ColourDepth::None && (style.foreground || style.background)) {
		int foreground = style.foreground ? ColourNumber(*style.foreground, fDepth) : -1;
		int background = style.background ? ColourNumber(*style.background, fDepth) : -1;
		// alloc_pair finds the pair already made for these two colours or makes one. When it
		// fails, the text is drawn in pair 0, the default colours.
		pair = alloc_pair(foreground, background);
		if (pair < 0)
			pair = 0;
	}
	// The pair goes by the extension's pointer, as pairs beyond 32767 need.
	wattr_set(stdscr, attributes, 0, &pair);
}

void TerminalScreen::Plain()
{
	int pair = 0;
	wattr_set(stdscr, A_NORMAL, 0, &pair);
}

void TerminalScreen::Text(int row, int column, const std::string& text, const CellStyle& style)
{
	if (fScreen == nullptr || row < 0 || row >= LINES || column >= COLS)
		return;
	std::string shown = text;
	// Cuts what lies left of the screen, a whole UTF-8 character for each column: "héllo" at
	// column -2 loses "h" and the two bytes of "é", and "llo" is drawn at column 0.
	while (column < 0 && !shown.empty()) {
		size_t next = 1;
		while (next < shown.size() && (static_cast<unsigned char>(shown[next]) & 0xc0) == 0x80)
			next++;
		shown.erase(0, next);
		column++;
	}
	shown = FitText(shown, COLS - column, fUnicode, false);
	Apply(style);
	mvwaddnstr(stdscr, row, column, shown.c_str(), -1);
	Plain();
}

void TerminalScreen::Frame(int row, int column, int height, int width, const CellStyle& style)
{
	if (fScreen == nullptr || height < 2 || width < 2)
		return;
	Apply(style);
	// The last row and column belong to the frame: at row 4, column 2, with height 3 and width 10,
	// bottom is 6 and right is 11, and the horizontal lines fill the 8 cells between the corners.
	int bottom = row + height - 1, right = column + width - 1;
	if (fUnicode) {
		// The lines as the characters of the locale, not the terminal's alternate set.
		mvwhline_set(stdscr, row, column + 1, WACS_HLINE, width - 2);
		mvwhline_set(stdscr, bottom, column + 1, WACS_HLINE, width - 2);
		mvwvline_set(stdscr, row + 1, column, WACS_VLINE, height - 2);
		mvwvline_set(stdscr, row + 1, right, WACS_VLINE, height - 2);
		mvwadd_wch(stdscr, row, column, WACS_ULCORNER);
		mvwadd_wch(stdscr, row, right, WACS_URCORNER);
		mvwadd_wch(stdscr, bottom, column, WACS_LLCORNER);
		mvwadd_wch(stdscr, bottom, right, WACS_LRCORNER);
	} else {
		mvwhline(stdscr, row, column + 1, ACS_HLINE, width - 2);
		mvwhline(stdscr, bottom, column + 1, ACS_HLINE, width - 2);
		mvwvline(stdscr, row + 1, column, ACS_VLINE, height - 2);
		mvwvline(stdscr, row + 1, right, ACS_VLINE, height - 2);
		mvwaddch(stdscr, row, column, ACS_ULCORNER);
		mvwaddch(stdscr, row, right, ACS_URCORNER);
		mvwaddch(stdscr, bottom, column, ACS_LLCORNER);
		mvwaddch(stdscr, bottom, right, ACS_LRCORNER);
	}
	Plain();
}

void TerminalScreen::Rule(int row, int column, int width, const CellStyle& style)
{
	if (fScreen == nullptr || width < 2)
		return;
	Apply(style);
	if (fUnicode) {
		mvwhline_set(stdscr, row, column + 1, WACS_HLINE, width - 2);
		// The tees join the sides of a Frame drawn with the same column and width.
		mvwadd_wch(stdscr, row, column, WACS_LTEE);
		mvwadd_wch(stdscr, row, column + width - 1, WACS_RTEE);
	} else {
		mvwhline(stdscr, row, column + 1, ACS_HLINE, width - 2);
		mvwaddch(stdscr, row, column, ACS_LTEE);
		mvwaddch(stdscr, row, column + width - 1, ACS_RTEE);
	}
	Plain();
}

void TerminalScreen::Clear()
{
	if (fScreen != nullptr)
		werase(stdscr);
}

void TerminalScreen::Show(int cursorRow, int cursorColumn)
{
	if (fScreen == nullptr)
		return;
	if (cursorRow >= 0 && cursorColumn >= 0) {
		// Drawing has moved the cursor, so it is placed last, just before the refresh that leaves
		// the terminal's cursor there.
		wmove(stdscr, cursorRow, cursorColumn);
		curs_set(1);
	} else {
		curs_set(0);
	}
	wnoutrefresh(stdscr);
	doupdate();
}

void TerminalScreen::Resize()
{
	if (fScreen == nullptr)
		return;
	winsize size = {};
	// A size of zero or a failed call keeps the old size. resizeterm updates LINES and COLS, which
	// Rows and Columns return.
	if (ioctl(fileno(fOut), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
		resizeterm(size.ws_row, size.ws_col);
	// What the terminal shows is not what ncurses remembers any more.
	clearok(curscr, TRUE);
}

void TerminalScreen::Bell()
{
	if (fScreen != nullptr)
		beep();
}

void TerminalScreen::Suspend()
{
	if (fScreen == nullptr)
		return;
	def_prog_mode();
	endwin();
}

void TerminalScreen::Resume()
{
	if (fScreen == nullptr)
		return;
	// The shell may have set the terminal its own way meanwhile.
	reset_prog_mode();
	clearok(curscr, TRUE);
	// The window may have changed size while the process was stopped.
	Resize();
}

TerminalInput TerminalScreen::Read()
{
	TerminalInput input;
	if (fScreen == nullptr)
		return input;
	wint_t character = 0;
	// OK means a typed character, KEY_CODE_YES a key code or a mouse report, so the two ranges of
	// numbers cannot be confused.
	int got = wget_wch(stdscr, &character);
	if (got == ERR)
		return input;
	if (got == OK) {
		input.kind = TerminalInput::Kind::Character;
		input.character = char32_t(character);
		return input;
	}
	if (character != KEY_MOUSE) {
		input.kind = TerminalInput::Kind::Key;
		switch (character) {
		case KEY_UP:
			input.key = TerminalInput::Key::Up;
			break;
		case KEY_DOWN:
			input.key = TerminalInput::Key::Down;
			break;
		case KEY_LEFT:
			input.key = TerminalInput::Key::Left;
			break;
		case KEY_RIGHT:
			input.key = TerminalInput::Key::Right;
			break;
		case KEY_ENTER:
			input.key = TerminalInput::Key::Enter;
			break;
		case KEY_BACKSPACE:
			input.key = TerminalInput::Key::Backspace;
			break;
		case KEY_F(1):
			input.key = TerminalInput::Key::F1;
			break;
		case KEY_F(6):
			input.key = TerminalInput::Key::F6;
			break;
		// A key not listed stays Key::Other with Kind::Key, so a caller reading until Kind::None
		// does not stop at it.
		default:
			break;
		}
		return input;
	}
	MEVENT event = {};
	if (getmouse(&event) != OK) {
		// A report of nothing we asked for: read on.
		input.kind = TerminalInput::Kind::Key;
		return input;
	}
	input.kind = TerminalInput::Kind::Mouse;
	input.row = event.y;
	input.column = event.x;
	// ncurses numbers the middle button 2 and the right one 3, hence the crossed order.
	if (event.bstate & (BUTTON1_PRESSED | BUTTON1_RELEASED))
		input.button = B_PRIMARY_MOUSE_BUTTON;
	else if (event.bstate & (BUTTON3_PRESSED | BUTTON3_RELEASED))
		input.button = B_SECONDARY_MOUSE_BUTTON;
	else if (event.bstate & (BUTTON2_PRESSED | BUTTON2_RELEASED))
		input.button = B_TERTIARY_MOUSE_BUTTON;
	input.pressed = (event.bstate & (BUTTON1_PRESSED | BUTTON2_PRESSED | BUTTON3_PRESSED)) != 0;
	return input;
}

} // namespace DeskbarHost
