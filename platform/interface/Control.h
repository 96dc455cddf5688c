// A labelled view that sends a message when it is used: the base of buttons and text controls.
#pragma once

#include <Messenger.h>
#include <View.h>

#include <string>

class BControl : public BView {
public:
	// Takes ownership of `message` (which may be null); the label is copied.
	BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
	         uint32 flags);
	~BControl() override;

	// Valid until the label changes or the control is destroyed.
	const char* Label() const { return fLabel.c_str(); }
	virtual void SetLabel(const char* label);
	// Still owned by the control; null when it has none.
	BMessage* Message() const { return fMessage; }
	uint32 Command() const;
	// Replaces (and deletes) the message; takes ownership of the new one.
	void SetMessage(BMessage* message);

	// The control keeps a messenger, never the pointers. Without a target, messages go to the
	// control's window. B_BAD_VALUE for a handler in no looper.
	status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
	status_t SetTarget(BMessenger messenger);

	// Sends a copy of `message` (the control's own when null) to the target without waiting,
	// adding "when" (int64, system_time()) and "source" (pointer, this control). B_BAD_VALUE
	// with no message or no window to fall back on.
	virtual status_t Invoke(BMessage* message = nullptr);

	bool IsEnabled() const { return fEnabled; }
	virtual void SetEnabled(bool enabled);

protected:
	void DescribeForHost(InterfaceHost::ViewInfo* info) const override;

private:
	std::string fLabel;
	BMessage* fMessage;
	BMessenger fTarget;
	bool fHasTarget = false;
	bool fEnabled = true;
};
