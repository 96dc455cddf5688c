// The Deskbar host with the terminal front end as a person meets it: the real host and program
// in a pane of a tmux server of the test's own, with a feed peer on loopback; keys and mouse
// reports typed into the pane, the screen read back with its colours.
#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Node.h>
#include <NodeInfo.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "Eventually.h"
#include "HttpPeer.h"
#include "TmuxTerminal.h"
#include "TrayFixture.h"

namespace {

using namespace system_test;
using terminal_test::Screen;
using terminal_test::ShownCell;
using terminal_test::ShownColour;
using terminal_test::TmuxTerminal;

const char* const kItems[] = {"Saltbox 2.1 - Keeps your recipes", "Fernsong 0.9 - Internet radio",
                              "Gullwing 1.4 - Arranges windows"};

std::string FeedReply()
{
	std::string body = "%%\n";
	int n = 1;
	for (const char* item : kItems) {
		std::string name = item;
		size_t dash = name.find(" - ");
		body += name.substr(0, dash) + "\n" + name.substr(dash + 3) + "\nhttp://www.wendra.example/app/" +
		        std::to_string(n++) + "\n%%\n";
	}
	return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
	       "\r\n\r\n" + body;
}

std::string Quoted(const std::string& text)
{
	std::string out = "'";
	for (char c : text)
		out += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return out + "'";
}

// The program's mini icon as the view draws it on the tray's transparent background: each
// pixel's colour, or nothing where the icon has none.
std::vector<std::optional<rgb_color>> IconPixels()
{
	std::vector<std::optional<rgb_color>> pixels(256);
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	BNode node(NEWSPERCH_PROGRAM);
	BNodeInfo info(&node);
	EXPECT_EQ(info.GetIcon(&icon, B_MINI_ICON), B_OK);
	const uint8* bits = static_cast<const uint8*>(icon.Bits());
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			uint8 index = bits[y * icon.BytesPerRow() + x];
			if (index != B_TRANSPARENT_MAGIC_CMAP8)
				pixels[size_t(y * 16 + x)] = system_colors()->color_list[index];
		}
	}
	return pixels;
}

enum class Depth { Direct, Palette256, Eight, None };

// xterm's palette, by which a terminal of 256 colours shows an index.
rgb_color PaletteColour(int index)
{
	static const int levels[6] = {0, 95, 135, 175, 215, 255};
	if (index >= 232) {
		uint8 v = uint8(8 + 10 * (index - 232));
		return {v, v, v, 255};
	}
	int cube = index - 16;
	return {uint8(levels[cube / 36]), uint8(levels[(cube / 6) % 6]), uint8(levels[cube % 6]), 255};
}

bool Near(const ShownColour& shown, rgb_color want, Depth depth)
{
	auto close = [](int a, int b, int by) { return std::abs(a - b) <= by; };
	switch (depth) {
	case Depth::Direct:
		return shown.kind == ShownColour::Kind::Rgb && close(shown.red, want.red, 8) &&
		       close(shown.green, want.green, 8) && close(shown.blue, want.blue, 8);
	case Depth::Palette256: {
		if (shown.kind != ShownColour::Kind::Index || shown.index < 16)
			return false;
		rgb_color c = PaletteColour(shown.index);
		return close(c.red, want.red, 48) && close(c.green, want.green, 48) && close(c.blue, want.blue, 48);
	}
	case Depth::Eight:
		return shown.kind == ShownColour::Kind::Index && shown.index < 8;
	case Depth::None:
		return shown.kind == ShownColour::Kind::Default;
	}
	return false;
}

// Whether the strip's first item (16 cells from column 1, rows 0 to 7) shows the icon's pixels,
// inverted or not, each cell two pixels stacked.
bool ShowsIcon(const Screen& screen, const std::vector<std::optional<rgb_color>>& pixels, bool inverted,
               Depth depth)
{
	auto shown = [&](int x, int y) -> std::optional<rgb_color> {
		std::optional<rgb_color> c = pixels[size_t(y * 16 + x)];
		if (c && inverted)
			return rgb_color{uint8(255 - c->red), uint8(255 - c->green), uint8(255 - c->blue), 255};
		return c;
	};
	for (int row = 0; row < 8; row++) {
		for (int x = 0; x < 16; x++) {
			const ShownCell& cell = screen.At(row, 1 + x);
			std::optional<rgb_color> top = shown(x, 2 * row), bottom = shown(x, 2 * row + 1);
			bool ok;
			if (!top && !bottom)
				ok = cell.text == " " && cell.background.kind == ShownColour::Kind::Default;
			else if (!top)
				ok = cell.text == "\u2584" && Near(cell.foreground, *bottom, depth) &&
				     cell.background.kind == ShownColour::Kind::Default;
			else if (!bottom)
				ok = cell.text == "\u2580" && Near(cell.foreground, *top, depth) &&
				     cell.background.kind == ShownColour::Kind::Default;
			else
				ok = cell.text == "\u2580" && Near(cell.foreground, *top, depth) &&
				     Near(cell.background, *bottom, depth);
			if (!ok)
				return false;
		}
	}
	return true;
}

// The page of the menu's entry at `index` (an index into its top level), by the item's name on
// that entry's row.
std::string PageOfEntry(const Screen& menu, int index)
{
	int row = menu.Find("Options").first + index;
	for (size_t i = 0; i < std::size(kItems); i++) {
		std::string name(kItems[i], std::string(kItems[i]).find(' '));
		if (menu.Row(row).find(name) != std::string::npos)
			return "http://www.wendra.example/app/" + std::to_string(i + 1);
	}
	return "(no item on row " + std::to_string(row) + ")";
}

bool Shows(const Screen& screen, const std::string& text)
{
	return screen.Text().find(text) != std::string::npos;
}

class TerminalTrayTest : public TrayFixture {
protected:
	void SetUp() override
	{
		TrayFixture::SetUp();
		fPeer = std::make_unique<loopback::HttpPeer>(FeedReply());
		WriteProxySettings(fPeer->Port(), 3600);
	}

	void TearDown() override
	{
		fTerminal.reset();
		TrayFixture::TearDown();
		fPeer.reset();
	}

	std::string File(const std::string& name) const { return fFolder + "/" + name; }

	// Starts the host in a pane of its own, in the test's environment with these variables of
	// the terminal's, no desktop, and these arguments. The shell around it notes the terminal's
	// settings before and after, the host's pid and how it ended.
	void StartInTerminal(const std::map<std::string, std::string>& variables,
	                     const std::vector<std::string>& arguments = {"--front-end=terminal"},
	                     int columns = 100, int rows = 30)
	{
		std::string environment = "env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u COLORTERM -u LC_ALL";
		std::map<std::string, std::string> all = variables;
		for (const auto& [name, value] : Environment())
			all.emplace(name, value);
		all.emplace("XDG_RUNTIME_DIR", fFolder + "/home");
		all.emplace("LANG", "C.UTF-8");
		for (const auto& [name, value] : all)
			environment += " " + Quoted(name + "=" + value);
		std::string host = Quoted(DESKBAR_HOST);
		for (const std::string& argument : arguments)
			host += " " + Quoted(argument);
		std::string command = "trap : INT TERM; stty -g >before; " + environment +
		                      " sh -c 'echo $$ >pid; exec \"$0\" \"$@\" --record-launches 2>err' " + host +
		                      "; echo $? >status; stty -g >after; exec sleep 600";
		fTerminal = std::make_unique<TmuxTerminal>(fFolder, columns, rows, command);
		ASSERT_TRUE(fTerminal->Ok());
		ASSERT_TRUE(Eventually([&] { return !ReadFile(File("pid")).empty(); }));
		ASSERT_TRUE(fTerminal->Await([](const Screen& s) { return Shows(s, "? keys"); }, "the status line"))
		        << ReadFile(File("err"));
	}

	// After a host has ended: the next one starts as from nothing, without the items this one
	// remembered (which it would add by itself, before the program asks).
	void ForgetHost()
	{
		fTerminal.reset();
		for (const char* name : {"after", "pid", "status", "settings/newsperch-deskbar-items"})
			std::remove(File(name).c_str());
	}

	pid_t HostPid() const { return pid_t(std::atoi(ReadFile(File("pid")).c_str())); }

	// The host's exit status as its shell saw it, once it has ended.
	std::optional<int> AwaitExit()
	{
		if (!Eventually([&] { return !ReadFile(File("after")).empty(); }))
			return std::nullopt;
		return std::atoi(ReadFile(File("status")).c_str());
	}

	void AddReplicant()
	{
		RunProgram();
		ASSERT_TRUE(fTerminal->Await([](const Screen& s) { return Shows(s, "3 new"); }, "the news"))
		        << ReadFile(File("err"));
	}

	std::optional<Screen> Await(const std::string& text)
	{
		return fTerminal->Await([&](const Screen& s) { return Shows(s, text); }, "\"" + text + "\"");
	}
	std::optional<Screen> AwaitGone(const std::string& text)
	{
		return fTerminal->Await([&](const Screen& s) { return !Shows(s, text); }, "no \"" + text + "\"");
	}

	std::unique_ptr<loopback::HttpPeer> fPeer;
	std::unique_ptr<TmuxTerminal> fTerminal;
};

TEST_F(TerminalTrayTest, TheIconsCellsAreTheViewsPixelsAndBlinkAsItDoes)
{
	struct Case {
		const char* what;
		std::map<std::string, std::string> variables;
		Depth depth;
	} cases[] = {
	        {"24-bit colour", {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}, Depth::Direct},
	        {"256 colours", {{"TERM", "xterm-256color"}}, Depth::Palette256},
	        {"8 colours", {{"TERM", "xterm"}}, Depth::Eight},
	};
	std::vector<std::optional<rgb_color>> pixels = IconPixels();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		StartInTerminal(c.variables);
		AddReplicant();
		// The view blinks while it has news: both pictures come within a few pulses.
		for (bool inverted : {false, true}) {
			EXPECT_TRUE(
			        fTerminal->Await([&](const Screen& s) { return ShowsIcon(s, pixels, inverted, c.depth); },
			                         inverted ? "the inverted icon" : "the icon"));
		}
		fTerminal->Keys({"q"});
		EXPECT_EQ(AwaitExit(), 0);
		ForgetHost();
	}
}

TEST_F(TerminalTrayTest, TheMenuOpensAtTheClickAndOnlyAChosenItemLaunches)
{
	StartInTerminal({{"TERM", "xterm-256color"}});
	AddReplicant();
	// The right button on the icon: the view's menu, its corner at the click.
	fTerminal->Click(3, 5, 2);
	std::optional<Screen> menu = Await(kItems[2]);
	ASSERT_TRUE(menu);
	EXPECT_EQ(menu->Find("\u250c"), std::make_pair(3, 5)) << menu->Text();
	EXPECT_TRUE(Shows(*menu, "Options")) << menu->Text();
	// The separator below the fixed part.
	EXPECT_EQ(menu->At(5, 5).text, "\u251c");
	// Escape, and a click outside every box, choose nothing.
	fTerminal->Keys({"Escape"});
	AwaitGone(kItems[2]);
	fTerminal->Click(3, 5, 2);
	Await(kItems[2]);
	fTerminal->Click(25, 90, 0);
	AwaitGone(kItems[2]);
	EXPECT_EQ(fTerminal->Capture().Find("launch").first, -1);
	// A click on an item launches it; so do the keys.
	fTerminal->Click(3, 5, 2);
	menu = Await(kItems[2]);
	ASSERT_TRUE(menu);
	std::pair<int, int> fernsong = menu->Find("Fernsong");
	fTerminal->Click(fernsong.first, fernsong.second, 0);
	Await("launch http://www.wendra.example/app/2");
	fTerminal->Keys({"Space"});
	menu = Await(kItems[2]);
	ASSERT_TRUE(menu);
	fTerminal->Keys({"Down", "Down", "Enter"});
	Await("launch " + PageOfEntry(*menu, 3));
	// The submenu opens beside its entry; Left closes it again.
	fTerminal->Keys({"Space", "Right"});
	std::optional<Screen> sub = Await("Check Now");
	ASSERT_TRUE(sub);
	EXPECT_GT(sub->Find("Check Now").second, sub->Find("Options").second);
	fTerminal->Keys({"Left"});
	AwaitGone("Check Now");
	fTerminal->Keys({"Escape"});
	AwaitGone(kItems[2]);
}

TEST_F(TerminalTrayTest, ThePreferencesAreTypedIntoMaskedAndSaved)
{
	StartInTerminal({{"TERM", "xterm-256color"}});
	AddReplicant();
	fTerminal->Keys({"Space", "Right", "Enter"});
	std::optional<Screen> window = Await("Newsperch Prefrences");
	ASSERT_TRUE(window);
	// The credentials show as the view masks them.
	EXPECT_TRUE(Shows(*window, "Proxy Auth *********")) << window->Text();
	EXPECT_FALSE(Shows(*window, "demo:demo"));
	// Escape closes it without saving.
	// The first field has the focus from the start.
	fTerminal->Keys({"BSpace", "BSpace", "BSpace", "BSpace", "7"});
	Await("seconds) 7");
	fTerminal->Keys({"Escape"});
	AwaitGone("Proxy Auth");
	EXPECT_NE(ReadSettings().find("PollInterval=3600"), std::string::npos);

	fTerminal->Keys({"Space", "Right", "Enter"});
	// The window's fields, not the status line that still says how the last one closed.
	Await("Proxy Auth");
	fTerminal->Keys({"BSpace", "BSpace", "BSpace", "BSpace", "4", "2"});
	Await("seconds) 42");
	// Through the other fields to Save Settings, which Return presses.
	fTerminal->Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Enter"});
	Await("closed Newsperch Prefrences");
	EXPECT_TRUE(Eventually([&] { return ReadSettings().find("PollInterval=42") != std::string::npos; }))
	        << ReadSettings();
	EXPECT_NE(ReadSettings().find("ProxyAuth=demo:demo"), std::string::npos);
}

TEST_F(TerminalTrayTest, TheBellRingsOnceForABurstUnlessTheSoundIsOff)
{
	struct Case {
		const char* what;
		const char* choices;
		size_t bells;
	} cases[] = {
	        {"the sound as it is", nullptr, 1},
	        {"the sound turned off", "\tNewsperch\n", 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		if (c.choices != nullptr)
			WriteFile(fFolder + "/settings/deskbar_sounds", c.choices);
		std::string recorded = File(std::string("output-") + std::to_string(c.bells));
		StartInTerminal({{"TERM", "xterm-256color"}});
		fTerminal->RecordOutput(recorded);
		AddReplicant();
		// The three items' sounds came at once; what the screen writes after them has come too.
		fTerminal->Keys({"?"});
		Await("this help");
		// The recording comes through a pipe of its own: wait until it has the help too.
		EXPECT_TRUE(Eventually([&] { return ReadFile(recorded).find("this help") != std::string::npos; }));
		std::string bytes = ReadFile(recorded);
		EXPECT_EQ(size_t(std::count(bytes.begin(), bytes.end(), '\a')), c.bells);
		fTerminal->Keys({"Escape", "q"});
		EXPECT_EQ(AwaitExit(), 0);
		ForgetHost();
	}
}

TEST_F(TerminalTrayTest, TheTerminalIsGivenBackHoweverTheHostEnds)
{
	struct Case {
		const char* what;
		std::function<void()> leave;
		// How the host ends; -1 for a crash (however the build reports it: the signal, or a
		// sanitizer's exit).
		int status;
	} cases[] = {
	        {"q", [this] { fTerminal->Keys({"q"}); }, 0},
	        {":quit",
	         [this] {
		         fTerminal->Keys({":", "q", "u", "i", "t", "Enter"});
	         },
	         0},
	        {"Ctrl-C", [this] { fTerminal->Keys({"C-c"}); }, 0},
	        {"SIGTERM", [this] { kill(HostPid(), SIGTERM); }, 0},
	        {"SIGHUP (the connection lost)", [this] { kill(HostPid(), SIGHUP); }, 0},
	        // A crash with a menu open, which holds the tray's thread in the menu.
	        {"a crash",
	         [this] {
		         fTerminal->Keys({"Space"});
		         Await("Options");
		         kill(HostPid(), SIGSEGV);
	         },
	         -1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		StartInTerminal({{"TERM", "xterm-256color"}});
		AddReplicant();
		EXPECT_EQ(fTerminal->Format("#{alternate_on} #{mouse_any_flag}"), "1 1");
		c.leave();
		std::optional<int> status = AwaitExit();
		ASSERT_TRUE(status) << ReadFile(File("err"));
		if (c.status >= 0)
			EXPECT_EQ(*status, c.status) << ReadFile(File("err"));
		else
			EXPECT_NE(*status, 0);
		EXPECT_EQ(ReadFile(File("after")), ReadFile(File("before")));
		EXPECT_EQ(fTerminal->Format("#{alternate_on} #{mouse_any_flag} #{cursor_flag} #{keypad_cursor_flag}"),
		          "0 0 1 0");
		ForgetHost();
	}
}

TEST_F(TerminalTrayTest, AResizeRedrawsAtOnceAndAWindowTooLargeStillGoesByTab)
{
	StartInTerminal({{"TERM", "xterm-256color"}});
	AddReplicant();
	fTerminal->Keys({"Space", "Right", "Enter"});
	Await("Newsperch Prefrences");
	fTerminal->Resize(50, 24);
	std::optional<Screen> small = Await("does not fit");
	ASSERT_TRUE(small);
	// The status line spans the new width, its keys at the right end.
	EXPECT_EQ(small->Find("F1 keys"), std::make_pair(9, 42)) << small->Text();
	// The first field has the focus from the start; Tab goes on to the next.
	Await("Polling Interval");
	fTerminal->Keys({"Tab"});
	Await("Proxy Server");
	AwaitGone("Polling Interval");
	fTerminal->Resize(100, 30);
	Await("Proxy Auth");
	AwaitGone("does not fit");
	fTerminal->Keys({"Escape"});
	AwaitGone("Proxy Auth");
}

TEST_F(TerminalTrayTest, AVt100WithoutUtf8StillGetsAUsableTray)
{
	StartInTerminal({{"TERM", "vt100"}, {"LANG", "C"}});
	AddReplicant();
	// An ASCII icon without colours, whose blink shows as its brightness turning over.
	std::set<std::string> icons;
	EXPECT_TRUE(Eventually(
	        [&] {
		        Screen s = fTerminal->Capture();
		        std::string icon;
		        for (int row = 0; row < 8; row++) {
			        for (int x = 1; x <= 16; x++) {
				        const ShownCell& cell = s.At(row, x);
				        if (cell.text.size() != 1 || cell.foreground.kind != ShownColour::Kind::Default)
					        return false;
				        icon += cell.text;
			        }
		        }
		        icons.insert(icon);
		        return icons.size() >= 2;
	        },
	        std::chrono::seconds(10), std::chrono::milliseconds(100)));
	fTerminal->Keys({"Space"});
	std::optional<Screen> menu = Await("Options");
	ASSERT_TRUE(menu);
	fTerminal->Keys({"Down", "Enter"});
	Await("launch " + PageOfEntry(*menu, 2));
	fTerminal->Keys({"q"});
	EXPECT_EQ(AwaitExit(), 0);
}

TEST_F(TerminalTrayTest, ThePromptTakesTheHostsCommands)
{
	StartInTerminal({{"TERM", "xterm-256color"}});
	AddReplicant();
	auto command = [&](const std::string& line) {
		fTerminal->Keys({":"});
		fTerminal->Literal(line);
		fTerminal->Keys({"Enter"});
	};
	command("items");
	Await("items: 1 \"Newsperch View\"");
	fTerminal->Keys({"Space"});
	std::optional<Screen> menu = Await("Options");
	ASSERT_TRUE(menu);
	fTerminal->Keys({"Escape"});
	AwaitGone("Options");
	command("click 1 secondary 4");
	Await("launch " + PageOfEntry(*menu, 4));
	command("frobnicate");
	Await("unknown command");
	command("click 1 2 Configure");
	Await("Proxy Auth");
	// The window takes the keys as it comes; the prompt belongs to the tray.
	fTerminal->Keys({"F6"});
	command("type \"Polling Interval (in seconds)\" 90");
	Await("seconds) 90");
	command("press \"Save Settings\"");
	EXPECT_TRUE(Eventually([&] { return ReadSettings().find("PollInterval=90") != std::string::npos; }));
}

TEST_F(TerminalTrayTest, WithoutTheOptionATerminalGetsTheTrayAndPipesTheLines)
{
	StartInTerminal({{"TERM", "xterm-256color"}}, {});
	EXPECT_NE(ReadFile(File("err")).find("front end terminal: no desktop"), std::string::npos)
	        << ReadFile(File("err"));
	fTerminal->Keys({"q"});
	EXPECT_EQ(AwaitExit(), 0);

	// The same host on pipes, as scripts run it: the lines, as ever.
	SubprocessOptions options;
	options.environment = Environment();
	options.environment["DISPLAY"] = "";
	options.environment["DBUS_SESSION_BUS_ADDRESS"] = "";
	options.environment["XDG_RUNTIME_DIR"] = fFolder + "/home";
	HostProcess host({DESKBAR_HOST}, options);
	EXPECT_FALSE(host.Await({"ready"}).empty());
	EXPECT_TRUE(host.WaitForError("front end text: no desktop"));
	host.Stop();
}

} // namespace
