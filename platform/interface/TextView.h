// An editable line of UTF-8 text with a caret and a selection, edited as in any toolkit: typing
// replaces the selection, the arrows, Home and End move the caret (by words with Control, the
// selection growing with Shift), Backspace and Delete erase, a click places the caret, a drag or
// a Shift-click selects, a double click selects a word and a triple click everything; Cut, Copy
// and Paste go through the clipboard, and the middle button pastes the primary selection. The
// text scrolls sideways to keep the caret in view. The caret and the selection never fall inside
// a character.
//
// With typing hidden, the view shows one mask character per character while Text() keeps what
// was typed; it then never gives its text to the clipboard or the primary selection, and its
// words are the whole text. In a BTextControl, Enter sends the control's message.
//
// Offsets are in bytes from the start of Text(). Touch the view on its window's thread or with
// the window locked, as every view.
#pragma once

#include <View.h>

#include <string>

class BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	~BTextView() override;

	// Copies the text (null: empty); the caret goes to its end.
	void SetText(const char* text);
	// The text as typed, never masked. Valid until the text next changes.
	const char* Text() const { return fText.c_str(); }
	int32 TextLength() const { return int32(fText.size()); }
	// Inserts a copy of `text` at the start of the selection (at the caret when nothing is
	// selected); what was selected stays, after it. Bytes of a line end or other control bytes
	// become blanks or go, as the text is one line.
	void Insert(const char* text);
	// Erases the selection; Delete(start, end) erases that range.
	void Delete();
	void Delete(int32 start, int32 end);

	// Selects from `start` to `end` (equal: puts the caret there); both are clamped to the text
	// and moved back to the start of the character they fall in.
	void Select(int32 start, int32 end);
	void GetSelection(int32* start, int32* end) const;
	void SelectAll();

	// The clipboard, through the host (InterfaceHost.h). Paste inserts the text when it comes,
	// which may be after the call returns; Cut and Copy do nothing with typing hidden.
	void Cut();
	void Copy();
	void Paste();

	// The offset of the character boundary nearest to `point` (view coordinates), and the
	// left-top of the line at an offset, as the view shows them now, scrolled.
	int32 OffsetAt(BPoint point) const;
	BPoint PointAt(int32 offset) const;

	// Hides the text behind `mask` (or shows it again). The text itself is unchanged.
	void HideTyping(bool hide, char mask = '*');
	bool IsTypingHidden() const { return fHidden; }
	char MaskCharacter() const { return fMask; }
	// The text as the view shows it: the text, or the mask once per UTF-8 character.
	std::string ShownText() const;
	// `offset` of the text as an offset of ShownText().
	int32 ShownOffset(int32 offset) const;

	// False: the text cannot be typed into (SetText still works).
	void MakeEditable(bool editable = true) { fEditable = editable; }
	bool IsEditable() const { return fEditable; }

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	// Taking the focus selects the whole text, as moving to a field with Tab does in any toolkit;
	// a click then places the caret.
	void MakeFocus(bool focus = true) override;
	// B_CUT, B_COPY, B_PASTE, B_SELECT_ALL and the host's answers with a selection's text.
	void MessageReceived(BMessage* message) override;

protected:
	void DescribeForHost(InterfaceHost::ViewInfo* info) const override;

private:
	int32 SelectionStart() const;
	int32 SelectionEnd() const;
	// Moves the caret (and, without `extend`, the anchor with it) and scrolls it into view.
	void MoveCaret(int32 offset, bool extend);
	// Replaces the selection with `text` (already one line), the caret after it.
	void ReplaceSelection(const std::string& text);
	int32 PreviousCharacter(int32 offset) const;
	int32 NextCharacter(int32 offset) const;
	int32 PreviousWord(int32 offset) const;
	int32 NextWord(int32 offset) const;
	// The boundary of the word (or run of other characters) around `offset`.
	int32 WordStart(int32 offset) const;
	int32 WordEnd(int32 offset) const;
	bool IsWordByte(int32 offset) const;
	// The width of the text before `offset`, as shown.
	float WidthBefore(int32 offset) const;
	void ScrollToCaret();
	// Offers the selection to the primary selection after a person made it.
	void OfferPrimary();
	void Changed();

	std::string fText;
	// The selection runs between the anchor and the caret, either way round.
	int32 fAnchor = 0;
	int32 fCaret = 0;
	// How far the text is scrolled to the left, in pixels.
	float fScroll = 0;
	// A drag of the primary button goes on; by words after a double click, from the word
	// [fDragStart, fDragEnd) it began on.
	bool fDragging = false;
	bool fDragByWords = false;
	int32 fDragStart = 0;
	int32 fDragEnd = 0;
	char fMask = '*';
	bool fHidden = false;
	bool fEditable = true;
};
