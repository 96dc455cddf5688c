// An editable line of text. Typed bytes insert at the end, B_BACKSPACE deletes the last
// character; with typing hidden, the view shows one mask character per character while Text()
// keeps what was typed. In a BTextControl, Enter sends the control's message.
#pragma once

#include <View.h>

#include <string>

class BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	~BTextView() override;

	// Copies the text (null: empty).
	void SetText(const char* text);
	// The text as typed, never masked. Valid until the text next changes.
	const char* Text() const { return fText.c_str(); }
	int32 TextLength() const { return int32(fText.size()); }
	// Appends a copy of `text`.
	void Insert(const char* text);

	// Hides the text behind `mask` (or shows it again). The text itself is unchanged.
	void HideTyping(bool hide, char mask = '*');
	bool IsTypingHidden() const { return fHidden; }
	char MaskCharacter() const { return fMask; }
	// The text as the view shows it: the text, or the mask once per UTF-8 character.
	std::string ShownText() const;

	// False: the text cannot be typed into (SetText still works).
	void MakeEditable(bool editable = true) { fEditable = editable; }
	bool IsEditable() const { return fEditable; }

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;

protected:
	void DescribeForHost(InterfaceHost::ViewInfo* info) const override;

private:
	std::string fText;
	char fMask = '*';
	bool fHidden = false;
	bool fEditable = true;
};
