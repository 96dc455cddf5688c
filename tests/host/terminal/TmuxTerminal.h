// A terminal of the test's own: a tmux server on a socket of its own (tmux -L) with one pane of
// a given size that runs a command, keys and mouse reports typed into it as a person's, and its
// screen read back cell by cell with the colours and attributes it shows. The server goes with
// the object (kill-server on its own socket); every wait has a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace terminal_test {

// A colour as the pane shows it: the terminal's own, one of its palette, or 24-bit.
struct ShownColour {
	enum class Kind { Default, Index, Rgb };
	Kind kind = Kind::Default;
	int index = 0;
	int red = 0, green = 0, blue = 0;

	bool operator==(const ShownColour& other) const = default;
};

struct ShownCell {
	// One character, UTF-8; a blank for an empty cell.
	std::string text = " ";
	ShownColour foreground;
	ShownColour background;
	bool bold = false;
	bool reverse = false;
	bool underline = false;
};

struct Screen {
	std::vector<std::vector<ShownCell>> rows;

	// The cell, or a blank one outside what was captured.
	const ShownCell& At(int row, int column) const;
	// The text of a row (trailing blanks cut), or of the whole screen, a row a line.
	std::string Row(int row) const;
	std::string Text() const;
	// The first (row, column) where `text` stands, or (-1, -1).
	std::pair<int, int> Find(const std::string& text) const;
};

// Reads `capture-pane -p -e` output: the text with its SGR sequences.
Screen ParseCapture(const std::string& capture);

class TmuxTerminal {
public:
	using Clock = std::chrono::steady_clock;

	// Starts the server and its pane, `columns` by `rows`, running `command` with sh -c in
	// `folder` (which holds the server's socket name too). Ok() says whether it came up.
	TmuxTerminal(const std::string& folder, int columns, int rows, const std::string& command);
	~TmuxTerminal();
	TmuxTerminal(const TmuxTerminal&) = delete;
	TmuxTerminal& operator=(const TmuxTerminal&) = delete;

	bool Ok() const { return fOk; }

	// Keys by tmux's names ("Tab", "Enter", "Escape", "C-c", "Down", "q"), one after another.
	void Keys(const std::vector<std::string>& keys);
	// Bytes typed as they are (send-keys -l).
	void Literal(const std::string& bytes);
	// An xterm SGR mouse report of a press and a release at the cell (0-based): `button` 0
	// left, 1 middle, 2 right.
	void Click(int row, int column, int button);
	void Resize(int columns, int rows);
	// Records every byte the pane's program writes from now on into `file` (pipe-pane -O).
	void RecordOutput(const std::string& file);

	Screen Capture();
	// A tmux format of the pane (display -p), e.g. "#{alternate_on}".
	std::string Format(const std::string& format);

	// Captures until `condition` holds of the screen; the last screen. A failure that shows the
	// screen when it never does by the deadline.
	std::optional<Screen> Await(const std::function<bool(const Screen&)>& condition, const std::string& what,
	                            std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
	std::string Tmux(const std::vector<std::string>& arguments);

	std::string fName;
	bool fOk = false;
};

} // namespace terminal_test
