// The terminal as ncurses drives it: opened on the terminal's descriptors with the colours it
// has (24-bit where $COLORTERM asks for them and a direct-colour description of the terminal is
// there, else 256, else 8, else none, ColourDepth), UTF-8 where the locale has it, the mouse
// reported where the terminal reports it, and closed again as it was. It draws what the canvas is
// asked to, shown at the next Show, and reads the keys and the mouse as they come.
//
// Used on one thread, the terminal front end's; ncurses holds its state in the process, so there
// is one screen at a time.
#pragma once

#include <SupportDefs.h>

#include <cstdio>
#include <string>

#include "Canvas.h"
#include "Palette.h"

struct screen;

namespace DeskbarHost {

struct TerminalInput {
	enum class Kind { None, Character, Key, Mouse };
	// The keys that type no character; Other for the rest.
	enum class Key { Other, Up, Down, Left, Right, Enter, Backspace, F1, F6 };
	Kind kind = Kind::None;
	// A typed character (Character), or a key (Key).
	char32_t character = 0;
	Key key = Key::Other;
	// Mouse: the cell, the kit's button (B_PRIMARY_MOUSE_BUTTON ...), pressed or let go.
	int row = 0;
	int column = 0;
	uint32 button = 0;
	bool pressed = false;
};

class TerminalScreen : public Canvas {
public:
	TerminalScreen() = default;
	~TerminalScreen() override;
	TerminalScreen(const TerminalScreen&) = delete;
	TerminalScreen& operator=(const TerminalScreen&) = delete;

	// Takes the terminal at `input` and `output` (kept open by the caller while the screen is)
	// over: its own screen, no echo, keys one at a time (Ctrl-C still a signal), the mouse. False
	// with the reason when ncurses cannot drive it.
	bool Open(int input, int output, std::string* error);
	// Gives the terminal back as it was; nothing when not open.
	void Close();
	bool IsOpen() const { return fScreen != nullptr; }

	ColourDepth Depth() const { return fDepth; }
	// The terminal type ncurses drives (the direct-colour variant when that was taken).
	const std::string& TerminalType() const { return fType; }

	int Rows() const override;
	int Columns() const override;
	bool Unicode() const override { return fUnicode; }
	void Text(int row, int column, const std::string& text, const CellStyle& style) override;
	void Frame(int row, int column, int height, int width, const CellStyle& style) override;
	void Rule(int row, int column, int width, const CellStyle& style) override;

	// Starts a new picture: everything blank.
	void Clear();
	// Shows what was drawn since Clear, the cursor at the cell (hidden for -1).
	void Show(int cursorRow, int cursorColumn);
	// The terminal's size as it is now (after SIGWINCH).
	void Resize();
	// The terminal's bell.
	void Bell();
	// Gives the terminal back for a while (the process is being stopped), and takes it again.
	void Suspend();
	void Resume();
	// The next key, character or mouse report that has come; Kind::None when there is none
	// left. Never waits (but for the rest of an escape sequence).
	TerminalInput Read();

private:
	void Apply(const CellStyle& style);
	void Plain();

	screen* fScreen = nullptr;
	FILE* fIn = nullptr;
	FILE* fOut = nullptr;
	ColourDepth fDepth = ColourDepth::None;
	bool fUnicode = false;
	std::string fType;
};

} // namespace DeskbarHost
