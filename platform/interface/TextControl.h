// A labelled one-line text field: the label takes the width given by the divider, from the
// control's left edge, and the editable text (a child BTextView, which does the editing) the
// rest, in a frame that turns blue while the text has the focus. Enter in the text sends the
// control's message, when it has one.
//
// To hide typed text (a password), call TextView()->HideTyping(true, mask): the control then
// shows the mask once per character while Text() still gives what was typed.
#pragma once

#include <Control.h>
#include <TextView.h>

class BTextControl : public BControl {
public:
	// Takes ownership of `message` (may be null). Whatever the frame's bottom says (it may even
	// lie above the top), the control has the natural height of one line (kHeight); the
	// frame's top, left and right hold. The divider starts past the label's width.
	BTextControl(BRect frame, const char* name, const char* label, const char* text, BMessage* message,
	             uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BTextControl() override;

	static constexpr float kHeight = 19;

	// The text view is a child of the control and lives as long as the control does.
	BTextView* TextView() const { return fTextView; }
	void SetText(const char* text);
	// The text as typed; valid until the text next changes.
	const char* Text() const;

	void SetDivider(float position);
	float Divider() const { return fDivider; }

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	// The focus goes to the text view (which selects its text); so does a click on the label.
	void MakeFocus(bool focus = true) override;

protected:
	void DescribeForHost(InterfaceHost::ViewInfo* info) const override;

private:
	void PlaceTextView();

	BTextView* fTextView;
	float fDivider;
};
