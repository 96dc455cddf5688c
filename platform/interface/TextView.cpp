/*
 * Edits, draws and scrolls one line of UTF-8 text. The mouse and key hooks turn input into byte
 * offsets and store them in fAnchor and fCaret; the smaller and the larger of the two bound the
 * selection. Edits and caret moves end in Changed, which scrolls the caret into view and asks for
 * a redraw. A paste has two halves: a request names this view as the receiver, and the text comes
 * back as a message to MessageReceived. Hidden typing changes the measuring, the word steps and
 * what may leave the view, but not the stored text.
 */
#include <TextView.h>

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <InterfaceHost.h>
#include <InterfacePrivate.h>
#include <Message.h>
#include <Messenger.h>
#include <TextControl.h>
#include <TextFace.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

using InterfaceHost::Selection;

namespace {

// Where the text starts, from the view's left edge, when it is not scrolled.
constexpr float kMargin = 2;
const rgb_color kSelectionColor = {170, 200, 255, 255};

bool IsContinuation(unsigned char byte)
{
	// In 0xc3 0xa9 (é) the second byte gives 0x80 under the mask and is a continuation; the lead
	// gives 0xc0 and is not.
	return (byte & 0xc0) == 0x80;
}

// The length of the valid UTF-8 character at `at`, or 0 when none starts there.
size_t CharacterLength(const std::string& text, size_t at)
{
	unsigned char lead = static_cast<unsigned char>(text[at]);
	// 0xc0, 0xc1 and everything from 0xf5 up start no valid character, and 0x80 to 0xbf only
	// continue one, so they all get 0.
	size_t length = lead < 0x80                   ? 1
	                : lead >= 0xc2 && lead < 0xe0 ? 2
	                : lead >= 0xe0 && lead < 0xf0 ? 3
	                : lead >= 0xf0 && lead < 0xf5 ? 4
	                                              : 0;
	// A character cut off by the end of the text counts as broken; the loop below then stays
	// within the text.
	if (length == 0 || at + length > text.size())
		return 0;
	for (size_t i = 1; i < length; i++) {
		if (!IsContinuation(static_cast<unsigned char>(text[at + i])))
			return 0;
	}
	return length;
}

// Text from outside (a paste, a key) as one line of whole characters: line ends and tabs become
// blanks (those at the very end go), other control bytes and broken characters go.
std::string OneLine(std::string text)
{
	while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
		text.pop_back();
	std::string line;
	for (size_t at = 0; at < text.size();) {
		size_t length = CharacterLength(text, at);
		// Only the one bad byte is dropped and the scan goes on at the next, so whole characters
		// after it are kept.
		if (length == 0) {
			at++;
			continue;
		}
		unsigned char first = static_cast<unsigned char>(text[at]);
		// Drops the CR of a CR LF pair and leaves the LF to become the blank, so that "a\r\nb"
		// turns into "a b" with one blank.
		if (first == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
			at++;
			continue;
		}
		if (first == '\n' || first == '\r' || first == '\t')
			line += ' ';
		else if (first >= 0x20 && first != 0x7f)
			line.append(text, at, length);
		at += length;
	}
	return line;
}

} // namespace

BTextView::BTextView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
{
}

BTextView::~BTextView() = default;

void BTextView::SetText(const char* text)
{
	fText = text != nullptr ? text : "";
	fAnchor = fCaret = TextLength();
	fScroll = 0;
	// A drag by words holds offsets into the old text, so it must not go on in the new one.
	fDragging = false;
	Changed();
}

void BTextView::Insert(const char* text)
{
	if (text == nullptr)
		return;
	std::string line = OneLine(text);
	if (line.empty())
		return;
	int32 at = SelectionStart();
	fText.insert(size_t(at), line);
	// Both ends move by the same length, so the same characters stay selected: with 3 to 5
	// selected, inserting two bytes gives 5 to 7.
	fAnchor += int32(line.size());
	fCaret += int32(line.size());
	Changed();
}

void BTextView::Delete()
{
	Delete(SelectionStart(), SelectionEnd());
}

void BTextView::Delete(int32 start, int32 end)
{
	// Select clamps both ends and moves them to character starts. Reading them back also puts them
	// in order, so Delete(5, 2) erases the bytes 2 to 4.
	Select(start, end);
	start = SelectionStart();
	end = SelectionEnd();
	fText.erase(size_t(start), size_t(end - start));
	fAnchor = fCaret = start;
	Changed();
}

void BTextView::Select(int32 start, int32 end)
{
	auto snap = [this](int32 offset) {
		offset = std::clamp(offset, int32(0), TextLength());
		// In "aé" (61 c3 a9) offset 2 falls on a9 and goes back to 1. The end of the text is a
		// boundary already, and no byte is read there.
		while (offset > 0 && offset < TextLength() &&
		       IsContinuation(static_cast<unsigned char>(fText[offset])))
			offset--;
		return offset;
	};
	fAnchor = snap(start);
	fCaret = snap(end);
	Changed();
}

void BTextView::GetSelection(int32* start, int32* end) const
{
	if (start != nullptr)
		*start = SelectionStart();
	if (end != nullptr)
		*end = SelectionEnd();
}

void BTextView::SelectAll()
{
	Select(0, TextLength());
}

void BTextView::Cut()
{
	if (fHidden || SelectionStart() == SelectionEnd())
		return;
	Copy();
	// Text that cannot be edited is still copied; only the erasing is left out.
	if (fEditable)
		Delete();
}

void BTextView::Copy()
{
	if (fHidden || SelectionStart() == SelectionEnd())
		return;
	BPrivate::OfferSelection(Selection::Clipboard, fText.substr(size_t(SelectionStart()),
	                                                            size_t(SelectionEnd() - SelectionStart())));
}

void BTextView::Paste()
{
	// The answer arrives at this view as kMsgSelectionText.
	if (fEditable)
		BPrivate::RequestSelection(Selection::Clipboard, BMessenger(this));
}

int32 BTextView::OffsetAt(BPoint point) const
{
	// Undoes the margin and the scrolling that PointAt applies, which gives a distance along the
	// text.
	float x = point.x + fScroll - kMargin;
	// The face adds advances without kerning, so the widths of the characters add up to the
	// width of the text: one walk along it, however long it is.
	float maskWidth = fHidden ? StringWidth(std::string(1, fMask).c_str()) : 0;
	float before = 0;
	for (int32 offset = 0; offset < TextLength();) {
		int32 next = NextCharacter(offset);
		float width = fHidden ? maskWidth
		                      : StringWidth(fText.substr(size_t(offset), size_t(next - offset)).c_str());
		// The middle of a character decides. With characters 10 wide, x = 4 gives the boundary
		// before the first and x = 5 the one after it.
		if (x < before + width / 2)
			return offset;
		before += width;
		offset = next;
	}
	return TextLength();
}

BPoint BTextView::PointAt(int32 offset) const
{
	offset = std::clamp(offset, int32(0), TextLength());
	return BPoint(kMargin + WidthBefore(offset) - fScroll, 0);
}

void BTextView::HideTyping(bool hide, char mask)
{
	fHidden = hide;
	fMask = mask;
	Changed();
}

std::string BTextView::ShownText() const
{
	if (!fHidden)
		return fText;
	return std::string(size_t(ShownOffset(TextLength())), fMask);
}

int32 BTextView::ShownOffset(int32 offset) const
{
	if (!fHidden)
		return offset;
	// A mask is one byte, so the number of characters before an offset is also the offset in the
	// masked text: in "éa" the end, 3, becomes 2.
	int32 characters = 0;
	for (int32 i = 0; i < offset && i < TextLength(); i++) {
		// Continuation bytes of UTF-8 belong to the character before them.
		if (!IsContinuation(static_cast<unsigned char>(fText[i])))
			characters++;
	}
	return characters;
}

void BTextView::Draw(BRect)
{
	// The view may have changed its width since the caret last moved.
	ScrollToCaret();
	SetDrawingMode(B_OP_COPY);
	std::string shown = ShownText();
	float baseline = BPrivate::CenteredBaseline(Bounds().Height() + 1, FontSize());
	BPrivate::TextMetrics metrics = BPrivate::MetricsOf(FontSize());
	BRect line(0, baseline - metrics.ascent, 0, baseline + metrics.descent - 1);
	bool focused = IsFocus();
	if (focused && SelectionStart() != SelectionEnd()) {
		line.left = std::floor(PointAt(SelectionStart()).x);
		// The edges are widened to whole pixels, and the last column is part of the rect: a
		// selection from 10.4 to 20.2 fills the columns 10 to 20.
		line.right = std::ceil(PointAt(SelectionEnd()).x) - 1;
		SetHighColor(kSelectionColor);
		FillRect(line);
	}
	// Sets the colour of the text and also of the caret, which FillRect paints in the high colour.
	SetHighColor(0, 0, 0);
	DrawString(shown.c_str(), BPoint(kMargin - fScroll, baseline));
	// The caret is held to the last column, so it still shows when the text ends at the right
	// edge.
	if (focused && SelectionStart() == SelectionEnd()) {
		// The caret before the character at its offset, as tall as the line.
		float x = std::min(std::ceil(PointAt(fCaret).x), Bounds().right);
		FillRect(BRect(x, line.top, x, line.bottom));
	}
}

void BTextView::MouseDown(BPoint where)
{
	const BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	// Without a message these defaults act as a single primary click: the check further down
	// refuses only a nonzero value that lacks the primary button.
	int32 buttons = 0, clicks = 1, modifiers = 0;
	if (message != nullptr) {
		message->FindInt32("buttons", &buttons);
		message->FindInt32("clicks", &clicks);
		message->FindInt32("modifiers", &modifiers);
	}
	// Focused by the click, which places the caret instead of selecting everything.
	BView::MakeFocus(true);
	int32 offset = OffsetAt(where);
	if ((buttons & B_TERTIARY_MOUSE_BUTTON) != 0 && (buttons & B_PRIMARY_MOUSE_BUTTON) == 0) {
		if (fEditable) {
			// The text that arrives replaces the selection, so the selection is first made empty
			// at the place of the click.
			MoveCaret(offset, false);
			BPrivate::RequestSelection(Selection::Primary, BMessenger(this));
		}
		return;
	}
	if (buttons != 0 && (buttons & B_PRIMARY_MOUSE_BUTTON) == 0)
		return;
	fDragging = clicks < 3;
	fDragByWords = clicks == 2;
	if (clicks >= 3) {
		fAnchor = 0;
		fCaret = TextLength();
		Changed();
		// A triple click starts no drag, so MouseUp returns early and would not make this offer.
		OfferPrimary();
	} else if (clicks == 2) {
		// The word under the pointer: the character whose box holds the point.
		int32 under = where.x < PointAt(offset).x ? PreviousCharacter(offset) : offset;
		// Past the end, the last character is taken. In an empty text this gives 0, and both word
		// bounds become 0 as well.
		if (under >= TextLength())
			under = PreviousCharacter(TextLength());
		fDragStart = WordStart(under);
		fDragEnd = WordEnd(under);
		fAnchor = fDragStart;
		fCaret = fDragEnd;
		// No offer yet: the selection may still grow by dragging, and MouseUp offers the result.
		Changed();
	} else {
		MoveCaret(offset, (modifiers & B_SHIFT_KEY) != 0);
	}
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fDragging)
		return;
	BPoint ignored;
	uint32 buttons = 0;
	GetMouse(&ignored, &buttons);
	// Ends the drag if the button is already up, even when no MouseUp reached this view.
	if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0) {
		fDragging = false;
		return;
	}
	int32 offset = OffsetAt(where);
	if (!fDragByWords) {
		MoveCaret(offset, true);
		return;
	}
	// The far end of the first word becomes the anchor, so that word stays selected in both
	// directions. With "two" (4 to 7) double-clicked in "one two three", dragging to 1 gives
	// anchor 7 and caret 0, and dragging to 10 gives anchor 4 and caret 13.
	if (offset < fDragStart) {
		fAnchor = fDragEnd;
		fCaret = WordStart(offset);
	} else if (offset > fDragEnd) {
		fAnchor = fDragStart;
		// Looks at the character the pointer has passed. At the end of a word, the character at
		// the offset itself would be the blank after it, and the selection would take in that
		// blank.
		fCaret = WordEnd(PreviousCharacter(offset));
	} else {
		fAnchor = fDragStart;
		fCaret = fDragEnd;
	}
	Changed();
}

void BTextView::MouseUp(BPoint)
{
	if (!fDragging)
		return;
	fDragging = false;
	OfferPrimary();
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
	if (bytes == nullptr || numBytes <= 0)
		return;
	const BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
	int32 modifiers = 0;
	if (message != nullptr)
		message->FindInt32("modifiers", &modifiers);
	bool extend = (modifiers & B_SHIFT_KEY) != 0;
	bool byWord = (modifiers & B_CONTROL_KEY) != 0;
	bool selected = SelectionStart() != SelectionEnd();
	unsigned char first = static_cast<unsigned char>(bytes[0]);
	// The cases that move the caret leave by break and reach the offer at the end; the others
	// return.
	switch (first) {
	case B_ENTER: {
		// The field of a text control sends the control's message.
		auto* control = dynamic_cast<BTextControl*>(Parent());
		// A view directly under the window has a null Parent(), which the cast passes through, so
		// Enter does nothing there.
		if (control != nullptr && control->Message() != nullptr)
			control->Invoke();
		return;
	}
	case B_LEFT_ARROW:
		// A plain arrow only drops the selection and goes to its edge: with 2 to 5 selected, Left
		// puts the caret at 2 and Right at 5.
		if (selected && !extend && !byWord)
			MoveCaret(SelectionStart(), false);
		else
			MoveCaret(byWord ? PreviousWord(fCaret) : PreviousCharacter(fCaret), extend);
		break;
	case B_RIGHT_ARROW:
		if (selected && !extend && !byWord)
			MoveCaret(SelectionEnd(), false);
		else
			MoveCaret(byWord ? NextWord(fCaret) : NextCharacter(fCaret), extend);
		break;
	case B_HOME:
		MoveCaret(0, extend);
		break;
	case B_END:
		MoveCaret(TextLength(), extend);
		break;
	case B_BACKSPACE:
		if (!fEditable)
			return;
		if (selected)
			Delete();
		else
			Delete(byWord ? PreviousWord(fCaret) : PreviousCharacter(fCaret), fCaret);
		return;
	case B_DELETE:
		if (extend && !byWord) {
			// Comes before the check of fEditable because Cut makes its own, and still copies when
			// the text cannot be edited.
			Cut();
			return;
		}
		if (!fEditable)
			return;
		if (selected)
			Delete();
		else
			Delete(fCaret, byWord ? NextWord(fCaret) : NextCharacter(fCaret));
		return;
	case B_INSERT:
		if (extend)
			Paste();
		else if (byWord)
			Copy();
		return;
	default:
		// Control bytes (and DEL) edit nothing here, and neither do shortcuts the window left.
		if (!fEditable || first < 0x20 || first == 0x7f || (modifiers & B_COMMAND_KEY) != 0)
			return;
		ReplaceSelection(OneLine(std::string(bytes, size_t(numBytes))));
		return;
	}
	// Only the keys that move the caret come here.
	if (extend)
		OfferPrimary();
}

void BTextView::MakeFocus(bool focus)
{
	bool had = IsFocus();
	BView::MakeFocus(focus);
	// Compares the focus before and after: a view that already had it keeps its selection, and a
	// view without a window gets no focus at all.
	if (focus && !had && IsFocus())
		SelectAll();
}

void BTextView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case B_CUT:
		Cut();
		break;
	case B_COPY:
		Copy();
		break;
	case B_PASTE:
		Paste();
		break;
	case B_SELECT_ALL:
		SelectAll();
		// SelectAll makes no offer itself, as it also runs when the focus arrives and nobody has
		// chosen any text.
		OfferPrimary();
		break;
	case BPrivate::kMsgSelectionText: {
		const char* text = nullptr;
		// Editing may have been turned off between the request and this answer, so it is checked
		// again.
		if (fEditable && message->FindString("text", &text) == B_OK && text != nullptr)
			ReplaceSelection(OneLine(text));
		break;
	}
	default:
		BView::MessageReceived(message);
		break;
	}
}

void BTextView::DescribeForHost(InterfaceHost::ViewInfo* info) const
{
	BView::DescribeForHost(info);
	info->text = ShownText();
	info->selectionStart = ShownOffset(SelectionStart());
	info->selectionEnd = ShownOffset(SelectionEnd());
}

int32 BTextView::SelectionStart() const
{
	return std::min(fAnchor, fCaret);
}

int32 BTextView::SelectionEnd() const
{
	return std::max(fAnchor, fCaret);
}

void BTextView::MoveCaret(int32 offset, bool extend)
{
	// Stored as given, without clamping: the caller must pass a character boundary within the
	// text, such as OffsetAt and the stepping methods return.
	fCaret = offset;
	if (!extend)
		fAnchor = offset;
	Changed();
}

void BTextView::ReplaceSelection(const std::string& text)
{
	int32 start = SelectionStart();
	// With an empty selection this is a plain insertion at the caret.
	fText.replace(size_t(start), size_t(SelectionEnd() - start), text);
	fAnchor = fCaret = start + int32(text.size());
	Changed();
}

int32 BTextView::PreviousCharacter(int32 offset) const
{
	if (offset <= 0)
		return 0;
	offset--;
	while (offset > 0 && IsContinuation(static_cast<unsigned char>(fText[offset])))
		offset--;
	return offset;
}

int32 BTextView::NextCharacter(int32 offset) const
{
	if (offset >= TextLength())
		return TextLength();
	offset++;
	while (offset < TextLength() && IsContinuation(static_cast<unsigned char>(fText[offset])))
		offset++;
	return offset;
}

int32 BTextView::PreviousWord(int32 offset) const
{
	// First back over what is not a word, then over the word: in "one two " from 8 to 7, then to
	// 4. Hidden text is all one word, so there it goes to 0.
	while (offset > 0 && !IsWordByte(PreviousCharacter(offset)))
		offset = PreviousCharacter(offset);
	while (offset > 0 && IsWordByte(PreviousCharacter(offset)))
		offset = PreviousCharacter(offset);
	return offset;
}

int32 BTextView::NextWord(int32 offset) const
{
	// Stops at the end of a word, not at the start of the next: in "  one two" from 0 over the
	// blanks to 2, then to 5.
	while (offset < TextLength() && !IsWordByte(offset))
		offset = NextCharacter(offset);
	while (offset < TextLength() && IsWordByte(offset))
		offset = NextCharacter(offset);
	return offset;
}

int32 BTextView::WordStart(int32 offset) const
{
	if (offset >= TextLength())
		return TextLength();
	// The kind of the character at the offset decides what the run is made of, so a double click
	// on blanks selects the blanks.
	bool word = IsWordByte(offset);
	while (offset > 0 && IsWordByte(PreviousCharacter(offset)) == word)
		offset = PreviousCharacter(offset);
	return offset;
}

int32 BTextView::WordEnd(int32 offset) const
{
	if (offset >= TextLength())
		return TextLength();
	bool word = IsWordByte(offset);
	while (offset < TextLength() && IsWordByte(offset) == word)
		offset = NextCharacter(offset);
	return offset;
}

bool BTextView::IsWordByte(int32 offset) const
{
	// Hidden text has no words a person could see: it is one.
	if (fHidden)
		return true;
	unsigned char byte = static_cast<unsigned char>(fText[size_t(offset)]);
	// Bytes from 0x80 up count as parts of a word, which keeps words with accented letters whole.
	// Setting the bit 0x20 folds capitals to small letters: 'A' (0x41) becomes 'a' (0x61).
	return byte >= 0x80 || byte == '_' || (byte >= '0' && byte <= '9') ||
	       ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
}

float BTextView::WidthBefore(int32 offset) const
{
	if (fHidden)
		return StringWidth(std::string(size_t(ShownOffset(offset)), fMask).c_str());
	return StringWidth(fText.substr(0, size_t(offset)).c_str());
}

void BTextView::ScrollToCaret()
{
	// The caret stays in view: at the far right it stands on the last column, over the side
	// bearing of the last glyph, so that a text as wide as the view shows whole.
	float right = Bounds().Width() + 1;
	float caret = kMargin + WidthBefore(fCaret);
	// In a view 100 pixels wide, a caret at 130.5 gives a scroll of 31 and stands at 99.5.
	if (caret - fScroll > right)
		fScroll = std::ceil(caret - right);
	if (caret - fScroll < kMargin)
		fScroll = std::floor(caret - kMargin);
	// No blank room past the end while the text is wider than the view.
	float most = std::max(0.0f, std::ceil(kMargin + WidthBefore(TextLength()) - right));
	// When the text fits, the limit is 0, which also undoes a scroll left from a longer text.
	fScroll = std::clamp(fScroll, 0.0f, most);
}

void BTextView::OfferPrimary()
{
	if (fHidden || SelectionStart() == SelectionEnd())
		return;
	BPrivate::OfferSelection(Selection::Primary, fText.substr(size_t(SelectionStart()),
	                                                          size_t(SelectionEnd() - SelectionStart())));
}

void BTextView::Changed()
{
	// Scrolling now, and not only in Draw, lets OffsetAt and PointAt give current answers before
	// the next redraw.
	ScrollToCaret();
	Invalidate();
}
