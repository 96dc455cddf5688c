// A push button: clicked (pressed and released inside it, or the host's click), it sends a copy
// of its message to its target, by default its window.
#pragma once

#include <Control.h>

class BButton : public BControl {
public:
	// Takes ownership of `message`. Whatever the frame's bottom says, the button has the
	// natural height of one line of its label (kHeight); the frame's top, left and right hold.
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
	        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BButton() override;

	static constexpr float kHeight = 24;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	// Space and Enter click a focused button.
	void KeyDown(const char* bytes, int32 numBytes) override;

	bool IsPressed() const { return fPressed; }

private:
	bool fPressed = false;
};
