// Editing in text fields as a person does it, through the host's input: keys with modifiers,
// clicks, double and triple clicks, drags, the clipboard and the primary selection; the focus
// a window gives when it opens and the ring it draws around the focused field.
#include "InterfaceTestSupport.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace interface_test;
using InterfaceHost::Selection;

constexpr uint32 kControlFlags = B_WILL_DRAW | B_NAVIGABLE;
constexpr uint32 kControlMode = B_FOLLOW_LEFT | B_FOLLOW_TOP;
// The ring test compares pixels with this for equality, so a blended or slightly different blue
// counts as not drawn.
constexpr rgb_color kRingBlue = {0, 0, 229, 255};

// One key press as the host delivers it: the bytes it produces, which may be a multi-byte UTF-8
// character, and the modifiers held. Key{"X"} leaves the modifiers at 0 and so stands for plain
// typing.
struct Key {
	std::string bytes;
	uint32 modifiers = 0;
};

Key Byte(char byte, uint32 modifiers = 0)
{
	return Key{std::string(1, byte), modifiers};
}

const Key kLeft = Byte(B_LEFT_ARROW);
const Key kRight = Byte(B_RIGHT_ARROW);
const Key kHome = Byte(B_HOME);
const Key kEnd = Byte(B_END);
const Key kBackspace = Byte(B_BACKSPACE);
const Key kDelete = Byte(B_DELETE);
const Key kShiftLeft = Byte(B_LEFT_ARROW, B_SHIFT_KEY);
const Key kShiftHome = Byte(B_HOME, B_SHIFT_KEY);
const Key kShiftEnd = Byte(B_END, B_SHIFT_KEY);
// Both bits are set together, so each shortcut below is posted with control and command held at
// once.
constexpr uint32 kControl = B_CONTROL_KEY | B_COMMAND_KEY;
const Key kWordLeft = Byte(B_LEFT_ARROW, kControl);
const Key kWordRight = Byte(B_RIGHT_ARROW, kControl);
const Key kSelectAll = Byte('a', kControl);
const Key kCopy = Byte('c', kControl);
const Key kCut = Byte('x', kControl);
const Key kPaste = Byte('v', kControl);

// The window of the preferences in little: a server field, a port field 25 pixels wide, and the
// masked credentials.
class TextEditTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new BWindow(BRect(100, 100, 560, 200), "fields", B_FLOATING_WINDOW_LOOK,
		                      B_NORMAL_WINDOW_FEEL, 0);
		fServer = new BTextControl(BRect(200, 10, 400, 20), "Proxy", "Proxy Server", nullptr, nullptr,
		                           kControlMode, kControlFlags);
		fServer->SetDivider(65);
		// The frame is 450 - 405 = 45 pixels wide and the divider takes 20, which leaves 25 for
		// the text. Five digits do not fit there, and the scrolling test depends on that.
		fPort = new BTextControl(BRect(405, 10, 450, 20), "Proxy", "Port", nullptr, nullptr, kControlMode,
		                         kControlFlags);
		fPort->SetDivider(20);
		fAuth = new BTextControl(BRect(200, 40, 450, 20), "Proxy", "Proxy Auth", nullptr, nullptr,
		                         kControlMode, kControlFlags);
		fAuth->SetDivider(65);
		fAuth->TextView()->HideTyping(true, '*');
		// The order of these calls matters to the ring test: the first child has the focus when
		// the window opens, and Tab then goes server, port, credentials and back to server.
		fWindow->AddChild(fServer);
		fWindow->AddChild(fPort);
		fWindow->AddChild(fAuth);
		fWindow->Show();
		fId = InterfaceHost::IdOf(fWindow);
	}

	void TearDown() override { Close(fWindow); }

	// Whatever was posted has been handled, and so has the redraw it asked for.
	void Settle()
	{
		// The first pass lets the window handle the posted input, which may queue a redraw behind
		// it; the second pass waits for that redraw.
		Sync(fWindow);
		Sync(fWindow);
	}

	// Posts the keys without waiting for them to be handled. They go to whichever field has the
	// focus when the window reaches them, so results are read through TextOf or SelectionOf, which
	// settle first. A failed post ends this helper but not the calling test.
	void Press(const std::vector<Key>& keys)
	{
		for (const Key& key : keys)
			ASSERT_EQ(InterfaceHost::PostKey(fId, key.bytes.c_str(), key.modifiers), B_OK);
	}

	// Gives the field the focus and the text, once what was posted before has been handled.
	void Set(BTextControl* field, const char* text)
	{
		// Keys posted earlier must reach the field that had the focus then. Without this wait, a
		// copy pressed in the server field could still be queued when the focus moves to the port,
		// and would copy from there.
		Settle();
		ASSERT_TRUE(fWindow->Lock());
		field->SetText(text);
		// The focus comes before the Select below because gaining it may select the field's text;
		// the next typed key would then replace the text instead of following it.
		field->MakeFocus(true);
		// A caret at the end, as after typing.
		field->TextView()->Select(field->TextView()->TextLength(), field->TextView()->TextLength());
		fWindow->Unlock();
	}

	// Returns the text after all posted input has been handled. The string is copied while the
	// window is locked, since the pointer from Text() belongs to the field. EXPECT is used because
	// ASSERT cannot stand in a function that returns a value.
	std::string TextOf(BTextControl* field)
	{
		Settle();
		EXPECT_TRUE(fWindow->Lock());
		std::string text = field->Text();
		fWindow->Unlock();
		return text;
	}

	// The selection as byte offsets, start before end; equal offsets mean a bare caret. The -1
	// values cannot be mistaken for a real offset if the call leaves them untouched.
	std::pair<int32, int32> SelectionOf(BTextControl* field)
	{
		Settle();
		int32 start = -1, end = -1;
		EXPECT_TRUE(fWindow->Lock());
		field->TextView()->GetSelection(&start, &end);
		fWindow->Unlock();
		return {start, end};
	}

	// The window point of the boundary before `offset`, half way down the line.
	BPoint At(BTextControl* field, int32 offset)
	{
		// Goes through screen coordinates to get from the text view's system to the window's,
		// which the posted mouse events use. The point reflects the layout at this moment: after a
		// key that may scroll the field, call Settle first. The 0.4 keeps the point just right of
		// the boundary, nearer to it than to the next one.
		EXPECT_TRUE(fWindow->Lock());
		BTextView* view = field->TextView();
		BPoint point = view->ConvertToScreen(view->PointAt(offset)) - fWindow->Frame().LeftTop();
		fWindow->Unlock();
		return point + BPoint(0.4f, 8);
	}

	// Posts one press and one release. `clicks` is the count the press reports, not the number of
	// presses, so a double click as a person makes it is Click(p) followed by Click(p, 2).
	void Click(BPoint where, int32 clicks = 1, uint32 buttons = B_PRIMARY_MOUSE_BUTTON, uint32 modifiers = 0)
	{
		InterfaceHost::MousePress press;
		press.buttons = buttons;
		press.clicks = clicks;
		press.modifiers = modifiers;
		ASSERT_EQ(InterfaceHost::PostMouseDown(fId, where, press), B_OK);
		ASSERT_EQ(InterfaceHost::PostMouseUp(fId, where), B_OK);
	}

	// The window owns the three fields once they are added, so these pointers are valid only until
	// TearDown closes it.
	BWindow* fWindow = nullptr;
	BTextControl* fServer = nullptr;
	BTextControl* fPort = nullptr;
	BTextControl* fAuth = nullptr;
	InterfaceHost::window_id fId = -1;
};

TEST_F(TextEditTest, KeysMoveTheCaretSelectAndEditByCharactersAndWords)
{
	struct Case {
		const char* what;
		const char* text;
		// These start from the caret Set leaves at the end. For "8080", left puts it at 3,
		// shift+home selects 0 to 3, and "9" replaces those three characters: "90" with the caret
		// at 1.
		std::vector<Key> keys;
		const char* want;
		// Offsets count bytes, not characters: in "a€" the euro sign takes bytes 1 to 4, so
		// shift+left from the end gives 1 and 4. In "proxy.example.org" control+right from the
		// start stops at 5, then at 13.
		int32 selectionStart;
		int32 selectionEnd;
	} cases[] = {
	        {"left, then typing inserts there", "ab", {kLeft, Key{"X"}}, "aXb", 2, 2},
	        {"home and end", "ab", {kHome, Key{"<"}, kEnd, Key{">"}}, "<ab>", 4, 4},
	        {"right at the end stays", "ab", {kRight, kRight}, "ab", 2, 2},
	        {"left at the start stays", "ab", {kHome, kLeft, kBackspace}, "ab", 0, 0},
	        {"delete takes the character after the caret", "abc", {kHome, kDelete}, "bc", 0, 0},
	        {"shift+home selects to the start, typing replaces it",
	         "8080",
	         {kLeft, kShiftHome, Key{"9"}},
	         "90",
	         1,
	         1},
	        {"shift+left twice, backspace erases both",
	         "abcd",
	         {kShiftLeft, kShiftLeft, kBackspace},
	         "ab",
	         2,
	         2},
	        {"shift+end from the start selects all", "abc", {kHome, kShiftEnd}, "abc", 0, 3},
	        {"left ends a selection at its start",
	         "abcd",
	         {kShiftLeft, kShiftLeft, kLeft, Key{"|"}},
	         "ab|cd",
	         3,
	         3},
	        {"right ends a selection at its end",
	         "abcd",
	         {kHome, kShiftEnd, kRight, Key{"|"}},
	         "abcd|",
	         5,
	         5},
	        {"control+a selects everything", "600", {kSelectAll, Key{"3"}}, "3", 1, 1},
	        {"control+left goes to the word's start",
	         "proxy.example.org",
	         {kWordLeft, kWordLeft, Key{"_"}},
	         "proxy._example.org",
	         7,
	         7},
	        {"control+right goes past the next word",
	         "proxy.example.org",
	         {kHome, kWordRight, kWordRight},
	         "proxy.example.org",
	         13,
	         13},
	        {"control+backspace erases a word",
	         "proxy.example.org",
	         {Byte(B_BACKSPACE, kControl)},
	         "proxy.example.",
	         14,
	         14},
	        {"control+delete erases the next word",
	         "proxy.example.org",
	         {kHome, Byte(B_DELETE, kControl)},
	         ".example.org",
	         0,
	         0},
	        // é and € are two and three bytes in UTF-8: the caret steps over each whole.
	        {"left steps over a whole character", "a\xc3\xa9", {kLeft, Key{"X"}}, "aX\xc3\xa9", 2, 2},
	        {"backspace erases a whole character",
	         "\xe2\x82\xac\xc3\xa9",
	         {kBackspace},
	         "\xe2\x82\xac",
	         3,
	         3},
	        {"shift+left selects a whole character", "a\xe2\x82\xac", {kShiftLeft}, "a\xe2\x82\xac", 1, 4},
	        {"a key of two bytes inserts whole",
	         "ab",
	         {kLeft, Key{"\xc3\xa9"}},
	         "a\xc3\xa9"
	         "b",
	         3,
	         3},
	        {"control with a letter types nothing",
	         "ab",
	         {Byte('b', kControl), Byte('q', kControl)},
	         "ab",
	         2,
	         2},
	        {"control bytes type nothing", "ab", {Byte(B_ESCAPE), Byte(0x01 + 1)}, "ab", 2, 2},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// All cases share one window, so each starts by replacing the text and collapsing the
		// selection the previous case left.
		Set(fServer, c.text);
		Press(c.keys);
		EXPECT_EQ(TextOf(fServer), c.want);
		EXPECT_EQ(SelectionOf(fServer), std::make_pair(c.selectionStart, c.selectionEnd));
	}
}

TEST_F(TextEditTest, ClicksPlaceTheCaretAndDragsAndMultipleClicksSelect)
{
	const char* text = "proxy.example.org";
	struct Case {
		const char* what;
		// Kept as a function so that the points are computed when the case runs, after Set has
		// laid out its text, and not while the table is being built.
		std::function<void()> act;
		int32 selectionStart;
		int32 selectionEnd;
	} cases[] = {
	        {"a click between two characters", [&] { Click(At(fServer, 3)); }, 3, 3},
	        {"a click right of the text", [&] { Click(At(fServer, 17) + BPoint(40, 0)); }, 17, 17},
	        {"a click left of the text", [&] { Click(At(fServer, 0) - BPoint(1, 0)); }, 0, 0},
	        {"a double click selects the word",
	         [&] {
		         // A plain click comes first, as from a real mouse, and the second press reports a
		         // count of 2. Offset 8 lies inside "example", which spans 6 to 13.
		         Click(At(fServer, 8));
		         Click(At(fServer, 8), 2);
	         },
	         6, 13},
	        {"a double click on a dot selects the dot", [&] { Click(At(fServer, 5) + BPoint(1, 0), 2); }, 5,
	         6},
	        {"a triple click selects the line", [&] { Click(At(fServer, 8), 3); }, 0, 17},
	        {"shift+click extends from the caret",
	         [&] {
		         // The plain click sets the anchor at 2; the shifted one moves just the other end,
		         // to 9.
		         Click(At(fServer, 2));
		         Click(At(fServer, 9), 1, B_PRIMARY_MOUSE_BUTTON, B_SHIFT_KEY);
	         },
	         2, 9},
	        {"a drag selects from the press to the pointer",
	         [&] {
		         InterfaceHost::PostMouseDown(fId, At(fServer, 1), B_PRIMARY_MOUSE_BUTTON);
		         // A stop on the way: the final selection must follow the last pointer position,
		         // not the first move.
		         InterfaceHost::PostMouseMoved(fId, At(fServer, 4), B_PRIMARY_MOUSE_BUTTON);
		         InterfaceHost::PostMouseMoved(fId, At(fServer, 11), B_PRIMARY_MOUSE_BUTTON);
		         InterfaceHost::PostMouseUp(fId, At(fServer, 11));
	         },
	         1, 11},
	        {"a drag leftwards, beyond the field",
	         [&] {
		         InterfaceHost::PostMouseDown(fId, At(fServer, 6), B_PRIMARY_MOUSE_BUTTON);
		         // The pointer is 30 pixels left of the text, so the moving end stops at offset 0
		         // while the anchor stays at 6. The selection is still reported in ascending
		         // order, 0 and 6.
		         InterfaceHost::PostMouseMoved(fId, At(fServer, 0) - BPoint(30, 0), B_PRIMARY_MOUSE_BUTTON);
		         InterfaceHost::PostMouseUp(fId, At(fServer, 0) - BPoint(30, 0));
	         },
	         0, 6},
	        {"a drag after a double click grows by words",
	         [&] {
		         Click(At(fServer, 2));
		         InterfaceHost::MousePress press;
		         press.clicks = 2;
		         // The press with a count of 2 selects "proxy", 0 to 5, and the button stays down.
		         // Moving to offset 9, inside "example", takes in that whole word, so the end
		         // lands at 13 and not at 9.
		         InterfaceHost::PostMouseDown(fId, At(fServer, 2), press);
		         InterfaceHost::PostMouseMoved(fId, At(fServer, 9), B_PRIMARY_MOUSE_BUTTON);
		         InterfaceHost::PostMouseUp(fId, At(fServer, 9));
	         },
	         0, 13},
	        {"moves without a button select nothing",
	         [&] {
		         Click(At(fServer, 4));
		         // The 0 says that no button is held, so the caret set by the click must stay at
		         // 4.
		         InterfaceHost::PostMouseMoved(fId, At(fServer, 10), 0);
	         },
	         4, 4},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		Set(fServer, text);
		// Moves the focus away from the server field, so that the mouse action itself has to bring
		// it back; the IsFocus check below relies on this.
		Set(fPort, "80");
		c.act();
		EXPECT_EQ(SelectionOf(fServer), std::make_pair(c.selectionStart, c.selectionEnd));
		EXPECT_EQ(TextOf(fServer), text);
		Settle();
		ASSERT_TRUE(fWindow->Lock());
		EXPECT_TRUE(fServer->TextView()->IsFocus());
		fWindow->Unlock();
	}
}

TEST_F(TextEditTest, CutCopyAndPasteGoThroughTheClipboardAndTheMiddleButtonPastesThePrimary)
{
	// With no host for the selections the kit keeps them itself.
	Set(fServer, "proxy.example.org");
	// From the end, control+left stops at 14 and shift+end selects 14 to 17, which is "org".
	Press({kWordLeft, kShiftEnd, kCopy});
	Set(fPort, "8080");
	Press({kSelectAll, kPaste});
	EXPECT_EQ(TextOf(fPort), "org");

	Set(fServer, "host:3128");
	// Four steps back from offset 9 select 5 to 9, "3128". The cut leaves that on the clipboard
	// for the rest of this test.
	Press({kShiftLeft, kShiftLeft, kShiftLeft, kShiftLeft, kCut});
	EXPECT_EQ(TextOf(fServer), "host:");
	Set(fPort, "");
	Press({kPaste, kPaste});
	EXPECT_EQ(TextOf(fPort), "31283128");

	// Selecting is enough for the primary selection, which the middle button pastes where it
	// clicks.
	Set(fServer, "proxy.example.org");
	// This puts "example" in the primary selection, while the clipboard keeps "3128". The two are
	// separate, and the checks on the masked field below tell them apart.
	Click(At(fServer, 8), 2);
	Set(fPort, "80");
	Click(At(fPort, 1), 1, B_TERTIARY_MOUSE_BUTTON);
	EXPECT_EQ(TextOf(fPort), "8example0");

	// The masked field gives nothing away, by copying, cutting or selecting, but takes a paste.
	Set(fAuth, "me:secret");
	// The clipboard must still hold "3128" and the primary selection "example" after these keys
	// and the triple click. The port field shows it: a paste gives "3128", then a middle click at
	// its start puts "example" in front.
	Press({kSelectAll, kCopy, kCut});
	Click(At(fAuth, 2), 3);
	EXPECT_EQ(TextOf(fAuth), "me:secret");
	Set(fPort, "");
	Press({kPaste});
	// The paste has to be in the field before At works out where its first character stands.
	Settle();
	Click(At(fPort, 0), 1, B_TERTIARY_MOUSE_BUTTON);
	EXPECT_EQ(TextOf(fPort), "example3128");
	Set(fAuth, "me:");
	Press({kPaste});
	EXPECT_EQ(TextOf(fAuth), "me:3128");
}

TEST_F(TextEditTest, TheHostOwnsTheSelectionsOnceItInstallsForThem)
{
	// Records each offer as a pair of the selection's kind and its text, so that order, kind and
	// content can be compared at once.
	HookRecorder<InterfaceHost::SelectionOwnerHook, std::pair<Selection, std::string>> offers(
	        InterfaceHost::SelectionOwners(),
	        [](Selection selection, const std::string& text) { return std::make_pair(selection, text); });
	// Declared before the reader that captures it by reference, so it is destroyed after the
	// reader.
	Mailbox<InterfaceHost::PasteRequest> requests;
	InterfaceHost::SelectionReaderHook::Scoped reader(
	        InterfaceHost::SelectionReaders(),
	        [&](const InterfaceHost::PasteRequest& request) { requests.Put(request); });

	Set(fServer, "proxy.example.org");
	// Selecting makes the primary offer and copying the clipboard offer, in that order. The same
	// actions in the masked field below must add nothing, since the whole list is compared and a
	// third entry would not match.
	Press({kShiftHome, kCopy});
	Set(fAuth, "me:secret");
	Press({kSelectAll, kCopy});
	Click(At(fAuth, 1), 2);
	Settle();
	EXPECT_TRUE(offers.WaitUntil(
	        [](const auto& seen) {
		        using Offer = std::pair<Selection, std::string>;
		        return seen == std::vector<Offer>{{Selection::Primary, "proxy.example.org"},
		                                          {Selection::Clipboard, "proxy.example.org"}};
	        },
	        kDeadline));

	// A paste asks the host, whose answer may come later; what comes is one line of whole
	// characters.
	Set(fPort, "80");
	Press({kSelectAll, kPaste});
	std::optional<InterfaceHost::PasteRequest> request = requests.Take();
	ASSERT_TRUE(request);
	EXPECT_EQ(request->selection, Selection::Clipboard);
	// Until the answer comes the selected "80" stays in place; the paste replaces it only on
	// arrival.
	EXPECT_EQ(TextOf(fPort), "80");
	// The tab becomes a space, the "\r\n" a single space, and the lone lead byte \xc3 and the
	// final newline are dropped. What remains is "80 81 82", eight bytes, with the caret after it
	// at 8.
	ASSERT_EQ(InterfaceHost::AnswerSelection(*request, "80\t81\r\n82\xc3\n"), B_OK);
	EXPECT_EQ(TextOf(fPort), "80 81 82");
	EXPECT_EQ(SelectionOf(fPort), std::make_pair(8, 8));

	// The start of the text scrolls back into view, where the middle button pastes.
	Press({kHome});
	// At needs the position after Home has scrolled the field; computed earlier, the point could
	// lie left of the visible text.
	Settle();
	Click(At(fPort, 0), 1, B_TERTIARY_MOUSE_BUTTON);
	request = requests.Take();
	ASSERT_TRUE(request);
	EXPECT_EQ(request->selection, Selection::Primary);
	ASSERT_EQ(InterfaceHost::AnswerSelection(*request, "\xe2\x82\xac"), B_OK);
	EXPECT_EQ(TextOf(fPort), "\xe2\x82\xac"
	                         "80 81 82");
}

TEST_F(TextEditTest, TheTextScrollsToKeepTheCaretInView)
{
	// Finds the caret in the drawn pixels, not by asking the view, and returns its distance from
	// the field's left edge, or nothing when no caret is visible.
	auto caretColumn = [&]() -> std::optional<int> {
		Settle();
		std::vector<InterfaceHost::ViewInfo> views;
		EXPECT_EQ(InterfaceHost::GetViews(fId, &views), B_OK);
		BRect frame;
		// The text view is listed right after its control, hence the frame at i + 1. Writing the
		// bound as i + 1 < size also holds for an empty list, where size - 1 would wrap around.
		for (size_t i = 0; i + 1 < views.size(); i++) {
			if (views[i].label == "Port")
				frame = views[i + 1].frame;
		}
		// The caret: a black column as tall as a line, inside the field.
		InterfaceHost::Pixels pixels = PixelsOf(fWindow);
		for (int x = int(frame.left); x <= int(frame.right); x++) {
			int run = 0, longest = 0;
			for (int y = int(frame.top); y <= int(frame.bottom); y++) {
				rgb_color c = pixels.At(x, y);
				// Counts black pixels in a row down the column and starts over at any other
				// colour.
				run = c.red == 0 && c.green == 0 && c.blue == 0 ? run + 1 : 0;
				longest = std::max(longest, run);
			}
			// Nine in a row is taken as the caret; shorter black strokes are passed over. The
			// leftmost such column is returned.
			if (longest >= 9)
				return x - int(frame.left);
		}
		return std::nullopt;
	};
	Set(fPort, "");
	ASSERT_EQ(InterfaceHost::PostText(fId, "65535"), B_OK);
	std::optional<int> atEnd = caretColumn();
	ASSERT_TRUE(atEnd) << "the caret is out of sight";
	// The field is 25 pixels wide, so a caret at 15 or beyond stands towards its right end, after
	// the last digit.
	EXPECT_GE(*atEnd, 15);
	EXPECT_EQ(TextOf(fPort), "65535");
	Press({kHome});
	std::optional<int> atStart = caretColumn();
	ASSERT_TRUE(atStart);
	EXPECT_LE(*atStart, 3);
	// Erasing from the end brings the whole text back into view.
	Press({kEnd, kBackspace, kBackspace});
	Settle();
	ASSERT_TRUE(fWindow->Lock());
	// "655" is left. Its first character stands 2 pixels from the left, so the text is no longer
	// shifted out of view.
	EXPECT_EQ(fPort->TextView()->PointAt(0).x, 2);
	fWindow->Unlock();
}

TEST_F(TextEditTest, TheFocusRingIsDrawnAndWipedWhole)
{
	// Counts the blue pixels of the ring around a field and all the pixels of that ring. Equal
	// counts mean the ring is whole; a blue count of 0 means it is wiped.
	auto ringOf = [&](BTextControl* field) {
		Settle();
		std::vector<InterfaceHost::ViewInfo> views;
		EXPECT_EQ(InterfaceHost::GetViews(fId, &views), B_OK);
		BRect text;
		for (size_t i = 0; i + 1 < views.size(); i++) {
			if (views[i].label == field->Label())
				text = views[i + 1].frame;
		}
		// A negative inset grows the frame by one pixel on each side, since the ring lies just
		// outside the text view.
		BRect ring = text.InsetByCopy(-1, -1);
		InterfaceHost::Pixels pixels = PixelsOf(fWindow);
		// How many of the ring's pixels are blue, of how many.
		int blue = 0, all = 0;
		for (int x = int(ring.left); x <= int(ring.right); x++) {
			for (int y = int(ring.top); y <= int(ring.bottom); y++) {
				// Skips the inside, so that just the four edges are counted, each corner once.
				if (x != int(ring.left) && x != int(ring.right) && y != int(ring.top) &&
				    y != int(ring.bottom))
					continue;
				all++;
				blue += pixels.At(x, y) == kRingBlue;
			}
		}
		return std::make_pair(blue, all);
	};
	// The window opened with the first field focused.
	auto [blue, all] = ringOf(fServer);
	EXPECT_EQ(blue, all);
	// The server field has the focus on entry, so one Tab per round visits the port, the
	// credentials and, wrapping round, the server again.
	for (BTextControl* next : {fPort, fAuth, fServer}) {
		BTextControl* previous = next == fPort ? fServer : next == fAuth ? fPort : fAuth;
		SCOPED_TRACE(next->Label());
		ASSERT_EQ(InterfaceHost::PostKey(fId, B_TAB), B_OK);
		auto [nowBlue, nowAll] = ringOf(next);
		EXPECT_EQ(nowBlue, nowAll) << "the new ring is not drawn whole";
		EXPECT_EQ(ringOf(previous).first, 0) << "the old ring keeps some blue";
	}
	// Shift+Tab goes back.
	ASSERT_EQ(InterfaceHost::PostKey(fId, std::string(1, B_TAB).c_str(), B_SHIFT_KEY), B_OK);
	// The loop ended on the server field, so going back wraps to the last field, the credentials.
	EXPECT_EQ(ringOf(fAuth).first, ringOf(fAuth).second);
}

// A window whose code chooses the focus before it shows keeps that choice.
class ChosenFocusWindow : public BWindow {
public:
	ChosenFocusWindow()
	    : BWindow(BRect(100, 100, 400, 200), "chosen", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0)
	{
		auto* first = new BTextControl(BRect(10, 10, 200, 20), "first", "First", "1", nullptr);
		fSecond = new BTextControl(BRect(10, 40, 200, 20), "second", "Second", "2", nullptr);
		AddChild(first);
		AddChild(fSecond);
	}
	// Public so that the test can give this field the focus; the window owns it as a child.
	BTextControl* fSecond;
};

TEST(WindowFocusTest, AWindowFirstShownFocusesItsFirstTextFieldUnlessItChoseAnother)
{
	for (bool choose : {false, true}) {
		SCOPED_TRACE(choose ? "chosen by the window" : "left to the kit");
		auto* window = new ChosenFocusWindow;
		// This has to come before Show, because the kit picks the first text field at the first
		// showing if nothing has the focus yet.
		if (choose)
			window->fSecond->MakeFocus(true);
		window->Show();
		InterfaceHost::window_id id = InterfaceHost::IdOf(window);
		// Typing at once goes into the focused field: after what the first holds, or in place of
		// what the window's own choice selected when it gave the focus.
		ASSERT_EQ(InterfaceHost::PostText(id, "typed"), B_OK);
		Sync(window);
		std::vector<InterfaceHost::ViewInfo> views;
		ASSERT_EQ(InterfaceHost::GetViews(id, &views), B_OK);
		std::vector<std::string> texts;
		for (const InterfaceHost::ViewInfo& view : views) {
			// Keeps the controls alone, in the order they were added; the text views inside them
			// are listed too and would add extra entries.
			if (view.className == "BTextControl")
				texts.push_back(view.text);
		}
		std::vector<std::string> want = {"1typed", "2"};
		if (choose)
			want = {"1", "typed"};
		EXPECT_EQ(texts, want);
		Close(window);
	}
}

} // namespace
