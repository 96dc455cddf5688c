/*
 * Draws a push button and turns mouse and key input into BControl::Invoke. A mouse-down only arms
 * fPressed and asks for a redraw; the mouse-up disarms it and invokes if the point is still
 * inside, while a key invokes at once without the pressed look.
 */
#include <Button.h>

#include <InterfaceDefs.h>
#include <TextFace.h>

namespace {

BRect NaturalFrame(BRect frame)
{
	// Edges are inclusive, hence the 1: top 10 gives bottom 33, which is 24 rows.
	frame.bottom = frame.top + BButton::kHeight - 1;
	return frame;
}

} // namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
                 uint32 flags)
    : BControl(NaturalFrame(frame), name, label, message, resizingMode, flags)
{
	SetViewColor(216, 216, 216);
}

BButton::~BButton() = default;

void BButton::Draw(BRect)
{
	BRect bounds = Bounds();
	SetDrawingMode(B_OP_COPY);
	SetHighColor(fPressed ? make_color(96, 96, 96) : make_color(232, 232, 232));
	FillRect(bounds.InsetByCopy(1, 1));
	SetHighColor(IsFocus() ? make_color(0, 0, 229) : make_color(96, 96, 96));
	StrokeRect(bounds);
	SetHighColor(fPressed ? make_color(255, 255, 255) : make_color(0, 0, 0));
	float x = (bounds.Width() - StringWidth(Label())) / 2;
	// Centres the label, but one too wide for the button starts at 2 so that its beginning stays
	// visible.
	DrawString(Label(), BPoint(x > 2 ? x : 2, BPrivate::CenteredBaseline(bounds.Height() + 1, FontSize())));
}

void BButton::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	fPressed = true;
	Invalidate();
}

void BButton::MouseUp(BPoint where)
{
	if (!fPressed)
		return;
	fPressed = false;
	Invalidate();
	if (Bounds().Contains(where))
		Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled())
		Invoke();
}
