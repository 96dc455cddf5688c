/*
 * Drives a private tmux server as a test's terminal and turns what its pane shows into cells that
 * can be compared. Every action becomes one or more runs of the tmux program against the same
 * socket name, so the object keeps no connection, only that name. Reading goes the other way: a
 * capture is split into lines, escape sequences update a running style, and each character is
 * stored with the style then in force. Waiting is done by capturing again and again until a
 * condition holds or time runs out.
 */
#include "TmuxTerminal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <thread>

#include "RunProcess.h"

namespace terminal_test {

namespace {

// Goes into the socket name beside the process id, so that two terminals of one process get
// separate servers.
int sServers = 0;

// The colour of an SGR sequence's parameters from `at` (38 or 48 already read), moving past them.
ShownColour Extended(const std::vector<int>& parameters, size_t* at)
{
	// Stays Default, with `at` unmoved, when the parameters are cut short. For 38;5;196 `at` ends
	// on the 196, and the caller's own i++ steps past it.
	ShownColour colour;
	if (*at + 1 < parameters.size() && parameters[*at + 1] == 5 && *at + 2 < parameters.size()) {
		colour.kind = ShownColour::Kind::Index;
		colour.index = parameters[*at + 2];
		*at += 2;
	} else if (*at + 1 < parameters.size() && parameters[*at + 1] == 2 && *at + 4 < parameters.size()) {
		colour.kind = ShownColour::Kind::Rgb;
		colour.red = parameters[*at + 2];
		colour.green = parameters[*at + 3];
		colour.blue = parameters[*at + 4];
		*at += 4;
	}
	return colour;
}

void Apply(const std::vector<int>& parameters, ShownCell* style)
{
	// Parameters take effect from left to right, each on top of the last; codes without a branch
	// here change nothing.
	for (size_t i = 0; i < parameters.size(); i++) {
		int p = parameters[i];
		if (p == 0) {
			*style = ShownCell();
		} else if (p == 1) {
			style->bold = true;
		} else if (p == 4) {
			style->underline = true;
		} else if (p == 7) {
			style->reverse = true;
		} else if (p == 22) {
			style->bold = false;
		} else if (p == 24) {
			style->underline = false;
		} else if (p == 27) {
			style->reverse = false;
		} else if (p >= 30 && p <= 37) {
			style->foreground = {ShownColour::Kind::Index, p - 30};
		} else if (p >= 90 && p <= 97) {
			// The bright colours follow the eight plain ones in the palette: 93 gives 93 - 90 + 8
			// = 11.
			style->foreground = {ShownColour::Kind::Index, p - 90 + 8};
		} else if (p == 38) {
			// Passing &i lets the colour's own parameters be skipped; otherwise the 1 in 38;5;1
			// would also turn on bold.
			style->foreground = Extended(parameters, &i);
		} else if (p == 39) {
			style->foreground = ShownColour();
		} else if (p >= 40 && p <= 47) {
			style->background = {ShownColour::Kind::Index, p - 40};
		} else if (p >= 100 && p <= 107) {
			style->background = {ShownColour::Kind::Index, p - 100 + 8};
		} else if (p == 48) {
			style->background = Extended(parameters, &i);
		} else if (p == 49) {
			style->background = ShownColour();
		}
	}
}

} // namespace

const ShownCell& Screen::At(int row, int column) const
{
	// Static because a reference is returned, which must outlive the call.
	static const ShownCell blank;
	// The sign is tested before the cast to size_t, and the column against its own row, as rows
	// may differ in length.
	if (row < 0 || size_t(row) >= rows.size() || column < 0 || size_t(column) >= rows[size_t(row)].size())
		return blank;
	return rows[size_t(row)][size_t(column)];
}

std::string Screen::Row(int row) const
{
	std::string text;
	if (row >= 0 && size_t(row) < rows.size()) {
		for (const ShownCell& cell : rows[size_t(row)])
			text += cell.text;
	}
	while (!text.empty() && text.back() == ' ')
		text.pop_back();
	return text;
}

std::string Screen::Text() const
{
	std::string text;
	for (size_t i = 0; i < rows.size(); i++)
		text += Row(int(i)) + "\n";
	return text;
}

std::pair<int, int> Screen::Find(const std::string& text) const
{
	for (size_t row = 0; row < rows.size(); row++) {
		for (size_t column = 0; column < rows[row].size(); column++) {
			std::string here;
			// Gathers whole cells until there are enough bytes to compare, so the column found
			// counts cells and not bytes. A match never runs on into the next row.
			for (size_t i = column; i < rows[row].size() && here.size() < text.size(); i++)
				here += rows[row][i].text;
			if (here.compare(0, text.size(), text) == 0)
				return {int(row), int(column)};
		}
	}
	return {-1, -1};
}

Screen ParseCapture(const std::string& capture)
{
	Screen screen;
	std::istringstream lines(capture);
	std::string line;
	// Outside the loop, as a style set on one line holds on the next until a sequence changes it.
	ShownCell style;
	while (std::getline(lines, line)) {
		std::vector<ShownCell> row;
		for (size_t i = 0; i < line.size();) {
			unsigned char c = static_cast<unsigned char>(line[i]);
			if (c == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
				size_t end = i + 2;
				// A sequence ends at its first byte from 0x40 to 0x7e. Those that end in anything
				// but 'm' are skipped whole.
				while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7e))
					end++;
				if (end < line.size() && line[end] == 'm') {
					std::vector<int> parameters;
					std::string body = line.substr(i + 2, end - i - 2);
					std::string number;
					// The added ";" flushes the last number: "1;31" gives {1, 31}, and an empty
					// body gives {0}, a reset.
					for (char d : body + ";") {
						if (d == ';' || d == ':') {
							parameters.push_back(number.empty() ? 0 : std::stoi(number));
							number.clear();
						} else {
							number += d;
						}
					}
					Apply(parameters, &style);
				}
				i = end + 1;
				continue;
			}
			if (c == 0x1b) {
				// A charset switch or another short sequence: nothing shown.
				i += i + 2 < line.size() && (line[i + 1] == '(' || line[i + 1] == ')') ? 3 : 2;
				continue;
			}
			// The lead byte tells the length in UTF-8: 0xc3 >> 5 is 6, so two bytes; 0xe2 >> 4 is
			// 14, so three.
			size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
			ShownCell cell = style;
			cell.text = line.substr(i, length);
			row.push_back(cell);
			i += length;
		}
		screen.rows.push_back(row);
	}
	return screen;
}

TmuxTerminal::TmuxTerminal(const std::string& folder, int columns, int rows, const std::string& command)
{
	fName = "np-term-" + std::to_string(getpid()) + "-" + std::to_string(sServers++);
	// With /dev/null as its configuration the server takes no settings from the user's own file;
	// -d starts it without a client attached.
	RunProcess({TMUX_PROGRAM, "-L", fName, "-f", "/dev/null", "new-session", "-d", "-x",
	            std::to_string(columns), "-y", std::to_string(rows), "-c", folder, "sh", "-c", command});
	// A pane id looks like "%0", so an answer that starts with "%" shows that the server runs and
	// has a pane.
	fOk = Format("#{pane_id}").rfind("%", 0) == 0;
	// A window as large as asked, whatever size a client would have.
	Tmux({"set-option", "-g", "window-size", "manual"});
}

TmuxTerminal::~TmuxTerminal()
{
	Tmux({"kill-server"});
}

std::string TmuxTerminal::Tmux(const std::vector<std::string>& arguments)
{
	std::vector<std::string> argv = {TMUX_PROGRAM, "-L", fName};
	argv.insert(argv.end(), arguments.begin(), arguments.end());
	// Only the output goes back: a caller can't tell a failed command from one that prints
	// nothing.
	ProcessResult result = RunProcess(argv, {}, std::chrono::seconds(10));
	return result.output;
}

void TmuxTerminal::Keys(const std::vector<std::string>& keys)
{
	for (const std::string& key : keys)
		Tmux({"send-keys", key});
}

void TmuxTerminal::Literal(const std::string& bytes)
{
	Tmux({"send-keys", "-l", bytes});
}

void TmuxTerminal::Click(int row, int column, int button)
{
	// The report puts the column first and counts from 1: row 4, column 9, button 0 gives
	// "0;10;5". The final M is the press, m the release.
	std::string at =
	        std::to_string(button) + ";" + std::to_string(column + 1) + ";" + std::to_string(row + 1);
	Literal("\033[<" + at + "M");
	Literal("\033[<" + at + "m");
}

void TmuxTerminal::Resize(int columns, int rows)
{
	Tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxTerminal::RecordOutput(const std::string& file)
{
	// Appends, so what the file already holds is kept.
	Tmux({"pipe-pane", "-O", "cat >>" + file});
}

Screen TmuxTerminal::Capture()
{
	return ParseCapture(Tmux({"capture-pane", "-p", "-e"}));
}

std::string TmuxTerminal::Format(const std::string& format)
{
	std::string out = Tmux({"display-message", "-p", format});
	while (!out.empty() && out.back() == '\n')
		out.pop_back();
	return out;
}

std::optional<Screen> TmuxTerminal::Await(const std::function<bool(const Screen&)>& condition,
                                          const std::string& what, std::chrono::milliseconds limit)
{
	const auto end = Clock::now() + limit;
	Screen screen;
	for (;;) {
		screen = Capture();
		// Tested before the deadline, so the condition gets at least one look, even with a limit
		// of zero.
		if (condition(screen))
			return screen;
		if (Clock::now() > end)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	// Doesn't end the test by itself; the caller has to check for the empty result.
	ADD_FAILURE() << "the terminal never showed " << what << "; it shows:\n" << screen.Text();
	return std::nullopt;
}

} // namespace terminal_test
