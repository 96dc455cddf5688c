// The symbol by which the host finds a class's Instantiate in an add-on.
#include <AddOnLoader.h>

#include <gtest/gtest.h>

namespace {

TEST(AddOnSymbolTest, ClassNamesGiveTheirInstantiateSymbol)
{
	struct Case {
		const char* className;
		const char* want;
	};
	const Case cases[] = {
	        {"DeskbarView", "_ZN11DeskbarView11InstantiateEP8BMessage"},
	        {"BView", "_ZN5BView11InstantiateEP8BMessage"},
	        {"a::ClockView", "_ZN1a9ClockView11InstantiateEP8BMessage"},
	        {"_Tray2", "_ZN6_Tray211InstantiateEP8BMessage"},
	        // What the view's name puts into "class" beside its class is no class name.
	        {"Newsperch View", ""},
	        {"", ""},
	        {"2View", ""},
	        {"a::", ""},
	        {"::a", ""},
	        {"a:b", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.className);
		EXPECT_EQ(DeskbarHost::InstantiateSymbol(c.className), c.want);
	}
}

} // namespace
