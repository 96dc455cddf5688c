/*
 * Keeps a control's label, message and target, and sends a stamped copy of the message when the
 * control is used. SetTarget stores a messenger for Invoke; until it has succeeded once, Invoke
 * looks up the window at each call.
 */
#include <Control.h>

#include <InterfaceHost.h>
#include <Message.h>
#include <OS.h>
#include <Window.h>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
                   uint32 flags)
    : BView(frame, name, resizingMode, flags), fLabel(label != nullptr ? label : ""), fMessage(message)
{
}

BControl::~BControl()
{
	delete fMessage;
}

void BControl::SetLabel(const char* label)
{
	fLabel = label != nullptr ? label : "";
	Invalidate();
}

uint32 BControl::Command() const
{
	return fMessage != nullptr ? fMessage->what : 0;
}

void BControl::SetMessage(BMessage* message)
{
	// Without this test, setting the same message again would delete it and keep a dangling
	// pointer.
	if (message == fMessage)
		return;
	delete fMessage;
	fMessage = message;
}

status_t BControl::SetTarget(const BHandler* handler, const BLooper* looper)
{
	status_t status = B_OK;
	BMessenger messenger(handler, looper, &status);
	// A failed look-up leaves the earlier target in force.
	if (status != B_OK)
		return status;
	return SetTarget(messenger);
}

status_t BControl::SetTarget(BMessenger messenger)
{
	fTarget = messenger;
	fHasTarget = true;
	return B_OK;
}

status_t BControl::Invoke(BMessage* message)
{
	const BMessage* source = message != nullptr ? message : fMessage;
	if (source == nullptr)
		return B_BAD_VALUE;
	BMessenger target = fTarget;
	if (!fHasTarget) {
		if (Window() == nullptr)
			return B_BAD_VALUE;
		target = BMessenger(Window());
	}
	// The fields go on a copy, so the source stays unchanged and can be sent again without
	// gathering a second "when" and "source".
	BMessage copy(*source);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	return target.SendMessage(&copy);
}

void BControl::SetEnabled(bool enabled)
{
	fEnabled = enabled;
	Invalidate();
}

void BControl::DescribeForHost(InterfaceHost::ViewInfo* info) const
{
	// The base fills its part first; the label is then set on top.
	BView::DescribeForHost(info);
	info->label = fLabel;
}
