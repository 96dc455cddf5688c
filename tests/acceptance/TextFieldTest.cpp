// The preferences window's fields as a person edits them on a real desktop under openbox: the
// window opened from the replicant's menu, driven by xdotool, with xsel on the other side of the
// CLIPBOARD and PRIMARY selections. What a field holds is read from the host's "window changed"
// lines, what it shows from the screen's pixels.
#include <optional>
#include <string>
#include <vector>

#include "DesktopTest.h"
#include "Eventually.h"
#include "HostLines.h"
#include "RunProcess.h"

// Xlib's macros after every header of ours.
#include <X11/Xlib.h>

namespace acceptance {
namespace {

using host_lines::Fields;

const char kTitle[] = "Newsperch Prefrences";
const char kPoll[] = "Polling Interval (in seconds)";
const char kServer[] = "Proxy Server";
const char kAuth[] = "Proxy Auth";
const char kPort[] = "Port";

// Where each field's text lies in the window, by the window's own layout: from the divider to
// the right edge, inside the one-pixel frame.
struct Box {
	int left, top, right, bottom;
	// A point on the line of text, `x` pixels from where the text starts.
	std::pair<int, int> At(int x) const { return {left + 2 + x, top + 8}; }
};

Box BoxOf(const std::string& label)
{
	if (label == kPoll)
		return {141, 41, 179, 57};
	if (label == kServer)
		return {266, 11, 399, 27};
	if (label == kAuth)
		return {266, 41, 449, 57};
	return {426, 11, 449, 27};
}

bool IsUtf8(const std::string& text)
{
	for (size_t at = 0; at < text.size();) {
		unsigned char lead = static_cast<unsigned char>(text[at]);
		size_t length = lead < 0x80                   ? 1
		                : lead >= 0xc2 && lead < 0xe0 ? 2
		                : lead >= 0xe0 && lead < 0xf0 ? 3
		                                              : 4;
		if (lead >= 0x80 && (lead < 0xc2 || lead >= 0xf5))
			return false;
		if (at + length > text.size())
			return false;
		for (size_t i = 1; i < length; i++) {
			if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80)
				return false;
		}
		at += length;
	}
	return true;
}

class TextFieldTest : public DesktopTest {
protected:
	void SetUp() override
	{
		StartDesktop();
		// The checks fetch nothing new: the fields keep what the settings hold.
		StartHost();
		fHost->Command("click 1 secondary Configure");
		fHost->Await({"window", "shown"});
		std::optional<WindowId> window = fScreen->AwaitTitle(kTitle);
		ASSERT_TRUE(window) << "the preferences window is not on the screen";
		fWindow = *window;
		fDisplay = XOpenDisplay(fDesktop->Display().c_str());
		ASSERT_NE(fDisplay, nullptr);
		// openbox gives a new window the keyboard.
		ASSERT_TRUE(Eventually(
		        [&] {
			        ::Window focus = 0;
			        int revert = 0;
			        XGetInputFocus(fDisplay, &focus, &revert);
			        return focus == fWindow;
		        },
		        10s, 10ms))
		        << "the window never had the keyboard";
	}

	void TearDown() override
	{
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
		fDisplay = nullptr;
	}

	SubprocessOptions OnDisplay() const
	{
		SubprocessOptions options;
		options.environment = {{"DISPLAY", fDesktop->Display()}};
		options.errorsToOutput = true;
		return options;
	}

	void Xdotool(std::vector<std::string> arguments)
	{
		arguments.insert(arguments.begin(), XDOTOOL);
		ProcessResult result = RunProcess(arguments, OnDisplay());
		ASSERT_TRUE(result.ExitedWith(0)) << testing::PrintToString(arguments) << ": " << result.output;
	}

	void Keys(const std::vector<std::string>& keys)
	{
		std::vector<std::string> arguments = {"key", "--delay", "20"};
		arguments.insert(arguments.end(), keys.begin(), keys.end());
		Xdotool(arguments);
	}

	void Type(const std::string& text) { Xdotool({"type", "--delay", "20", text}); }

	// Clicks `count` times with `button` at a point of the window.
	void Click(std::pair<int, int> at, int button = 1, int count = 1)
	{
		Xdotool({"mousemove", "--window", std::to_string(fWindow), std::to_string(at.first),
		         std::to_string(at.second), "click", "--repeat", std::to_string(count), "--delay", "60",
		         std::to_string(button)});
	}

	void Drag(std::pair<int, int> from, std::pair<int, int> to)
	{
		std::string window = std::to_string(fWindow);
		Xdotool({"mousemove", "--window", window, std::to_string(from.first), std::to_string(from.second),
		         "mousedown", "1", "mousemove", "--window", window,
		         std::to_string((from.first + to.first) / 2), std::to_string(to.second), "mousemove",
		         "--window", window, std::to_string(to.first), std::to_string(to.second), "mouseup", "1"});
	}

	// What the host's latest window line says a field holds (as shown: masked for the
	// credentials).
	std::optional<std::string> Shown(const std::string& label) const
	{
		std::vector<std::string> lines = fHost->Process().OutputLines();
		for (auto line = lines.rbegin(); line != lines.rend(); line++) {
			std::vector<std::string> fields = Fields(*line);
			if (fields.size() < 2 || fields[0] != "window" ||
			    (fields[1] != "changed" && fields[1] != "shown"))
				continue;
			for (size_t i = 0; i + 2 < fields.size(); i++) {
				if (fields[i] == "text" && fields[i + 1] == label)
					return fields[i + 2];
			}
		}
		return std::nullopt;
	}

	// Waits until the field holds `want`; false, with what it held, when it never did.
	testing::AssertionResult Holds(const std::string& label, const std::string& want)
	{
		if (Eventually([&] { return Shown(label) == want; }, 10s, 10ms))
			return testing::AssertionSuccess();
		return testing::AssertionFailure() << label << " holds " << testing::PrintToString(Shown(label))
		                                   << ", not " << testing::PrintToString(want);
	}

	// Erases the field and types `text` into it by the host's own command.
	void Put(const std::string& label, const std::string& text)
	{
		fHost->Command("type \"" + label + "\" \"" + text + "\"");
		ASSERT_TRUE(Holds(label, label == kAuth ? std::string(text.size(), '*') : text));
	}

	// A selection's text as another client reads it ("--clipboard" or "--primary").
	std::string Read(const char* selection)
	{
		ProcessResult result = RunProcess({XSEL, selection, "--output"}, OnDisplay());
		EXPECT_TRUE(result.finished);
		return result.output;
	}

	// Another client takes the selection with `text` (and a line end) and serves it until it goes.
	std::unique_ptr<Subprocess> Offer(const char* selection, const std::string& text)
	{
		Atom atom =
		        XInternAtom(fDisplay, selection == std::string("--primary") ? "PRIMARY" : "CLIPBOARD", False);
		Window before = XGetSelectionOwner(fDisplay, atom);
		SubprocessOptions options = OnDisplay();
		options.ownProcessGroup = true;
		auto xsel = std::make_unique<Subprocess>(
		        std::vector<std::string>{XSEL, selection, "--input", "--nodetach"}, options);
		xsel->WriteLine(text);
		xsel->CloseInput();
		EXPECT_TRUE(Eventually(
		        [&] {
			        Window owner = XGetSelectionOwner(fDisplay, atom);
			        return owner != 0 && owner != before;
		        },
		        10s, 10ms))
		        << "xsel did not take the selection";
		return xsel;
	}

	// The field's text and its one-pixel frame, from the screen.
	Picture FieldPixels(const std::string& label)
	{
		Box box = BoxOf(label);
		std::optional<Rect> at = fScreen->Viewable(fWindow);
		EXPECT_TRUE(at);
		Rect area{at.value_or(Rect{}).x + box.left - 1, at.value_or(Rect{}).y + box.top - 1,
		          box.right - box.left + 3, box.bottom - box.top + 3};
		return fScreen->Shot(area);
	}

	WindowId fWindow = 0;
	::Display* fDisplay = nullptr;
};

TEST_F(TextFieldTest, KeysClicksAndDragsEditAsInAnyToolkit)
{
	struct Case {
		const char* what;
		const char* field;
		const char* before;
		std::function<void()> edit;
		const char* want;
	} cases[] = {
	        {"left, then typing inserts before the last character", kPort, "",
	         [&] {
		         Type("ab");
		         Keys({"Left"});
		         Type("X");
	         },
	         "aXb"},
	        {"home and end", kPort, "8080",
	         [&] {
		         Keys({"Home"});
		         Type("1");
		         Keys({"End"});
		         Type("2");
	         },
	         "180802"},
	        {"shift+home selects to the start, typing replaces it", kServer, "proxy.example",
	         [&] {
		         Keys({"Left", "shift+Home"});
		         Type("host");
	         },
	         "hoste"},
	        {"control+a selects everything", kServer, "proxy.example",
	         [&] {
		         Keys({"ctrl+a"});
		         Type("cache");
	         },
	         "cache"},
	        {"delete erases forwards, backspace backwards", kServer, "abcdef",
	         [&] {
		         Keys({"Home", "Right", "Delete", "End", "BackSpace"});
	         },
	         "acde"},
	        {"control+left and control+backspace go by words", kServer, "proxy.example.org",
	         [&] {
		         Keys({"ctrl+Left", "ctrl+Left", "ctrl+BackSpace"});
	         },
	         "example.org"},
	        {"a click puts the caret where it lands", kPort, "12",
	         [&] {
		         Click(BoxOf(kPort).At(0));
		         Type("9");
	         },
	         "912"},
	        {"a double click selects a word", kServer, "proxy.example.org",
	         [&] {
		         Click(BoxOf(kServer).At(40), 1, 2);
		         Type("cache");
	         },
	         "proxy.cache.org"},
	        {"a drag selects what it passes", kServer, "proxy.example.org",
	         [&] {
		         Drag(BoxOf(kServer).At(0), BoxOf(kServer).At(120));
		         Type("z");
	         },
	         "z"},
	        {"a character of two bytes is one to the caret", kServer, "",
	         [&] {
		         Type("pr\xc3\xbc"
		              "f");
		         Keys({"Left", "Left", "BackSpace"});
	         },
	         "p\xc3\xbc"
	         "f"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Put(c.field, c.before);
		c.edit();
		EXPECT_TRUE(Holds(c.field, c.want));
	}
	// No line ever showed half a character.
	for (const std::string& line : fHost->Process().OutputLines())
		EXPECT_TRUE(IsUtf8(line)) << line;
}

TEST_F(TextFieldTest, CutCopyAndPasteGoThroughTheXSelections)
{
	// Control+V pastes what another program put on the clipboard, its line end left out.
	std::unique_ptr<Subprocess> clipboard = Offer("--clipboard", "3128");
	Click(BoxOf(kPort).At(5));
	Keys({"ctrl+a", "ctrl+v"});
	EXPECT_TRUE(Holds(kPort, "3128"));

	// Control+C and Control+X put ours there, for other programs to read.
	Put(kServer, "proxy.example.org");
	Keys({"shift+Home", "ctrl+c"});
	EXPECT_TRUE(Eventually([&] { return Read("--clipboard") == "proxy.example.org"; }, 10s, 20ms))
	        << Read("--clipboard");
	Keys({"End", "ctrl+shift+Left", "ctrl+x"});
	EXPECT_TRUE(Holds(kServer, "proxy.example."));
	EXPECT_TRUE(Eventually([&] { return Read("--clipboard") == "org"; }, 10s, 20ms)) << Read("--clipboard");

	// Selecting is enough for the primary selection; the middle button pastes it where it clicks.
	Click(BoxOf(kServer).At(40), 1, 2);
	EXPECT_TRUE(Eventually([&] { return Read("--primary") == "example"; }, 10s, 20ms)) << Read("--primary");
	Put(kPoll, "36");
	Click(BoxOf(kPoll).At(5), 2);
	EXPECT_TRUE(Holds(kPoll, "3example6"));
	std::unique_ptr<Subprocess> primary = Offer("--primary", "00");
	// Home scrolls the start of the text back into view, where the middle button pastes.
	Keys({"Home"});
	Click(BoxOf(kPoll).At(0), 2);
	EXPECT_TRUE(Holds(kPoll, "003example6"));

	// The credentials give their clear text to neither selection.
	clipboard = Offer("--clipboard", "kept");
	Put(kAuth, "user:secret");
	Keys({"ctrl+a", "ctrl+c", "ctrl+x"});
	Click(BoxOf(kAuth).At(10), 1, 3);
	EXPECT_TRUE(Holds(kAuth, "***********"));
	EXPECT_EQ(Read("--clipboard"), "kept\n");
	EXPECT_EQ(Read("--primary"), "00\n");
	// But they take a paste.
	Keys({"ctrl+v"});
	EXPECT_TRUE(Holds(kAuth, "****"));

	// A text too large for one request goes in parts (INCR), both ways.
	std::string large(400000, 'x');
	large += "end";
	clipboard = Offer("--clipboard", large);
	Put(kServer, "");
	Keys({"ctrl+v"});
	EXPECT_TRUE(Eventually([&] { return Shown(kServer).value_or("").size() == large.size(); }, 20s, 50ms));
	Keys({"ctrl+a", "ctrl+c"});
	EXPECT_TRUE(Eventually([&] { return Read("--clipboard") == large; }, 20s, 50ms));
}

TEST_F(TextFieldTest, TheFirstFieldHasTheFocusAtOnceItsRingIsWholeAndThePortShowsItsCaret)
{
	// Typing straight away goes into the first field, after what it holds.
	Type("42");
	EXPECT_TRUE(Holds(kPoll, "360042"));

	auto ringBlue = [&](const std::string& label) {
		Picture shown = FieldPixels(label);
		int blue = 0, all = 0;
		for (int x = 0; x < shown.area.width; x++) {
			for (int y = 0; y < shown.area.height; y++) {
				if (x != 0 && y != 0 && x != shown.area.width - 1 && y != shown.area.height - 1)
					continue;
				all++;
				blue += shown.At(x, y) == 0x0000e5;
			}
		}
		return std::make_pair(blue, all);
	};
	// Tab walks on in the window's order: the server, the credentials, the port.
	Keys({"Tab", "Tab", "Tab"});
	EXPECT_TRUE(Eventually(
	        [&] {
		        auto [blue, all] = ringBlue(kPort);
		        return blue == all && ringBlue(kAuth).first == 0 && ringBlue(kPoll).first == 0 &&
		               ringBlue(kServer).first == 0;
	        },
	        10s, 20ms))
	        << "port ring " << ringBlue(kPort).first << " of " << ringBlue(kPort).second << ", credentials "
	        << ringBlue(kAuth).first;

	// Shift+Tab walks back, and forth again.
	Keys({"shift+Tab"});
	EXPECT_TRUE(Eventually(
	        [&] { return ringBlue(kAuth).first == ringBlue(kAuth).second && ringBlue(kPort).first == 0; },
	        10s, 20ms));
	Keys({"Tab"});

	// Five digits are wider than the port field: the text scrolls to keep the caret in view, at
	// the end after typing and at the start after Home.
	auto caretColumn = [&]() -> std::optional<int> {
		Picture shown = FieldPixels(kPort);
		for (int x = 1; x + 1 < shown.area.width; x++) {
			int run = 0, longest = 0;
			for (int y = 1; y + 1 < shown.area.height; y++) {
				run = shown.At(x, y) == 0 ? run + 1 : 0;
				longest = std::max(longest, run);
			}
			if (longest >= 9)
				return x;
		}
		return std::nullopt;
	};
	Type("65535");
	EXPECT_TRUE(Holds(kPort, "65535"));
	EXPECT_TRUE(Eventually([&] { return caretColumn().value_or(0) >= 18; }, 10s, 20ms))
	        << "the caret is at " << caretColumn().value_or(-1);
	Keys({"Home"});
	EXPECT_TRUE(Eventually([&] { return caretColumn().value_or(99) <= 4; }, 10s, 20ms))
	        << "the caret is at " << caretColumn().value_or(-1);
}

} // namespace
} // namespace acceptance
