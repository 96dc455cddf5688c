/*
 * Puts a label and a child text view side by side in one control of fixed height. Text, focus and
 * clicks are passed on to the child, which does the editing, while this class draws the label and
 * the outline. The constructor and SetDivider both set the divider and then call PlaceTextView, so
 * that the child matches it.
 */
#include <TextControl.h>

#include <InterfaceDefs.h>
#include <InterfaceHost.h>
#include <TextFace.h>

namespace {

BRect NaturalFrame(BRect frame)
{
	// Both edges of a rect belong to it: from a top of 10, a height of 19 ends at 28.
	frame.bottom = frame.top + BTextControl::kHeight - 1;
	return frame;
}

} // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
                           BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(NaturalFrame(frame), name, label, message, resizingMode, flags), fTextView(nullptr),
      fDivider(label != nullptr && *label != '\0' ? StringWidth(label) + 6 : 0)
{
	SetViewColor(216, 216, 216);
	fTextView = new BTextView(BRect(0, 0, 0, 0), "_input_", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	fTextView->SetText(text);
	PlaceTextView();
	AddChild(fTextView);
}

BTextControl::~BTextControl() = default;

void BTextControl::SetText(const char* text)
{
	fTextView->SetText(text);
}

const char* BTextControl::Text() const
{
	return fTextView->Text();
}

void BTextControl::SetDivider(float position)
{
	fDivider = position;
	PlaceTextView();
	Invalidate();
}

void BTextControl::PlaceTextView()
{
	BRect bounds = Bounds();
	float left = fDivider < bounds.right ? fDivider : bounds.right;
	fTextView->MoveTo(BPoint(left + 1, 1));
	// With a right edge of 199 and a divider at 50, the child covers 51 to 198, inside the outline
	// that Draw strokes.
	fTextView->ResizeTo(bounds.right - left - 2, bounds.Height() - 2);
}

void BTextControl::Draw(BRect)
{
	SetDrawingMode(B_OP_COPY);
	SetHighColor(0, 0, 0);
	DrawString(Label(), BPoint(1, BPrivate::CenteredBaseline(Bounds().Height() + 1, FontSize())));
	BRect field(fDivider, 0, Bounds().right, Bounds().bottom);
	SetHighColor(fTextView->IsFocus() ? make_color(0, 0, 229) : make_color(96, 96, 96));
	StrokeRect(field);
}

void BTextControl::MouseDown(BPoint)
{
	MakeFocus(true);
}

void BTextControl::MakeFocus(bool focus)
{
	fTextView->MakeFocus(focus);
}

void BTextControl::DescribeForHost(InterfaceHost::ViewInfo* info) const
{
	BControl::DescribeForHost(info);
	int32 start = 0, end = 0;
	fTextView->GetSelection(&start, &end);
	// The shown text may be masks, so the byte offsets are converted to match it.
	info->text = fTextView->ShownText();
	info->selectionStart = fTextView->ShownOffset(start);
	info->selectionEnd = fTextView->ShownOffset(end);
	info->focused = fTextView->IsFocus();
}
