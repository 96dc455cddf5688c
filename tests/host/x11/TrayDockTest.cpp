// The replicant's icon in an XEmbed tray, as the whole host docks it in the stand-in tray: the
// picture centred in whatever slot the tray gives, the tray's background around it and through
// its transparent pixels (on a parent-relative background, or in a visual with alpha where the
// tray asks for one).
#include "DisplayHostFixture.h"

#include <X11/Xutil.h>

namespace {

using namespace display_test;

constexpr uint32_t kTrayBackground = 0x336699;

class TrayDockTest : public DisplayHostTest {
protected:
	// Gives the docked icons a slot of this size and waits until the stand-in has.
	void SetSlot(int width, int height)
	{
		std::string line = "slot " + std::to_string(width) + " " + std::to_string(height);
		ASSERT_TRUE(fManager->WriteLine(line));
		ASSERT_TRUE(fManager->NextLine([&](const std::string& said) { return said == line; }));
	}

};

// Whether the icon's window shows the program's picture centred in the width by height slot and
// the tray's background everywhere else: the background colour on a parent-relative background,
// alpha 0 in a visual with alpha.
bool Centred(const Image& shown, int width, int height, bool alpha, const std::vector<bool>& mask,
             std::string* why)
{
	if (shown.width != width || shown.height != height) {
		*why = "a slot of " + std::to_string(shown.width) + "x" + std::to_string(shown.height);
		return false;
	}
	int ox = (width - 16) / 2, oy = (height - 16) / 2;
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			int px = x - ox, py = y - oy;
			bool drawn = px >= 0 && py >= 0 && px < 16 && py < 16 && mask[size_t(py * 16 + px)];
			bool background = alpha ? shown.AlphaAt(x, y) == 0 : shown.At(x, y) == kTrayBackground;
			if (drawn == background || (alpha && drawn && shown.AlphaAt(x, y) != 255)) {
				*why = "the pixel at " + std::to_string(x) + "," + std::to_string(y) + " is " +
				       (background ? "the tray's" : "drawn");
				return false;
			}
		}
	}
	return true;
}

TEST_F(TrayDockTest, ThePictureIsCentredInTheSlotOnTheTraysOwnBackground)
{
	std::vector<bool> mask = IconMask();
	ASSERT_EQ(mask.size(), 256u);
	StartDisplayHost();
	AddReplicant();
	struct Case {
		const char* what;
		std::vector<std::string> options;
		bool alpha;
	} cases[] = {
	        {"the default visual, on a background that is the tray's", {}, false},
	        {"the visual with alpha that the tray asks for", {"--argb"}, true},
	};
	const std::pair<int, int> slots[] = {{16, 16}, {22, 22}, {24, 32}, {40, 20}, {12, 12}, {22, 22}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		fManager.reset();
		StartManager(c.options);
		ASSERT_TRUE(AwaitDocked());
		// What GTK and Qt trays size the icon by, and whose icon it is.
		XSizeHints hints;
		long supplied = 0;
		ASSERT_TRUE(XGetWMNormalHints(fClient->display(), fIcon, &hints, &supplied));
		EXPECT_EQ(hints.flags & (PMinSize | PBaseSize), PMinSize | PBaseSize);
		EXPECT_EQ(std::vector<int>({hints.min_width, hints.min_height, hints.base_width, hints.base_height}),
		          std::vector<int>({16, 16, 16, 16}));
		XClassHint classHint;
		ASSERT_TRUE(XGetClassHint(fClient->display(), fIcon, &classHint));
		EXPECT_STREQ(classHint.res_name, "newsperch");
		EXPECT_STREQ(classHint.res_class, "Newsperch");
		XFree(classHint.res_name);
		XFree(classHint.res_class);

		for (auto [width, height] : slots) {
			SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
			SetSlot(width, height);
			std::string why;
			EXPECT_TRUE(fClient->AwaitImage(fIcon, [&](const Image& shown) {
				return Centred(shown, width, height, c.alpha, mask, &why);
			})) << why;
		}
		if (!c.alpha)
			Keep("icon-in-slot.png", fClient->Grab(fIcon), 4);
	}
}

} // namespace
