/*
 * Holds one string of UTF-8 bytes and edits it only at its end. KeyDown sorts incoming bytes into
 * Enter, Backspace, ignored control bytes and text to append. Draw and DescribeForHost both read
 * the text through ShownText, so masking happens in one place while fText keeps the typed bytes.
 */
#include <TextView.h>

#include <InterfaceDefs.h>
#include <InterfaceHost.h>
#include <TextControl.h>
#include <TextFace.h>

#include <cmath>

BTextView::BTextView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
{
}

BTextView::~BTextView() = default;

void BTextView::SetText(const char* text)
{
	fText = text != nullptr ? text : "";
	Invalidate();
}

void BTextView::Insert(const char* text)
{
	if (text == nullptr || *text == '\0')
		return;
	fText += text;
	Invalidate();
}

void BTextView::HideTyping(bool hide, char mask)
{
	fHidden = hide;
	fMask = mask;
	Invalidate();
}

std::string BTextView::ShownText() const
{
	if (!fHidden)
		return fText;
	std::string shown;
	for (unsigned char c : fText) {
		// Continuation bytes of UTF-8 belong to the character before them.
		if ((c & 0xc0) != 0x80)
			shown += fMask;
	}
	return shown;
}

void BTextView::Draw(BRect)
{
	SetDrawingMode(B_OP_COPY);
	SetHighColor(0, 0, 0);
	std::string shown = ShownText();
	float baseline = BPrivate::CenteredBaseline(Bounds().Height() + 1, FontSize());
	DrawString(shown.c_str(), BPoint(3, baseline));
	if (IsFocus()) {
		// The caret after the last character, as tall as the line.
		BPrivate::TextMetrics metrics = BPrivate::MetricsOf(FontSize());
		float x = std::ceil(3 + StringWidth(shown.c_str()));
		// Edges are inclusive, so the minus one makes the caret exactly ascent + descent rows
		// tall.
		FillRect(BRect(x, baseline - metrics.ascent, x, baseline + metrics.descent - 1));
	}
}

void BTextView::MouseDown(BPoint)
{
	MakeFocus(true);
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
	// This test comes before the one for Enter, so a view that is not editable does not send its
	// control's message either.
	if (!fEditable || bytes == nullptr || numBytes <= 0)
		return;
	unsigned char first = static_cast<unsigned char>(bytes[0]);
	if (first == B_ENTER) {
		// The field of a text control sends the control's message.
		auto* control = dynamic_cast<BTextControl*>(Parent());
		if (control != nullptr && control->Message() != nullptr)
			control->Invoke();
		return;
	}
	if (first == B_BACKSPACE) {
		if (fText.empty())
			return;
		// Steps back over continuation bytes to the byte that starts the last character: for 61 C3
		// A9 the index goes from 2 to 1, and erasing from there leaves 61.
		size_t end = fText.size() - 1;
		while (end > 0 && (static_cast<unsigned char>(fText[end]) & 0xc0) == 0x80)
			end--;
		fText.erase(end);
		Invalidate();
		return;
	}
	// Control bytes (and DEL) edit nothing here.
	if (first < 0x20 || first == 0x7f)
		return;
	// The count bounds the copy, since the bytes need not end in a NUL.
	fText.append(bytes, size_t(numBytes));
	Invalidate();
}

void BTextView::DescribeForHost(InterfaceHost::ViewInfo* info) const
{
	BView::DescribeForHost(info);
	info->text = ShownText();
}
