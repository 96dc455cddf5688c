// The replicant's menu as the reference dbusmenu client reads it from the bus
// (dbusmenu-dumper, libdbusmenu-glib), with xfce4-panel's watcher holding the item.
#include "Eventually.h"
#include "MenuDumper.h"
#include "PanelCases.h"

namespace acceptance {
namespace {

class DbusmenuTest : public DesktopTest {
protected:
	void SetUp() override
	{
		StartDesktop({.bus = kXfconf});
		ASSERT_NO_FATAL_FAILURE(StartPanel(StartXfcePanel));
		StartHost();
		ASSERT_TRUE(AwaitIcon()) << "no icon in the panel";
		std::optional<std::string> item = AwaitStatusNotifierItem(*fDesktop);
		ASSERT_TRUE(item) << "no StatusNotifierItem on the bus";
		fItem = *item;
	}

	std::string Dump()
	{
		std::optional<std::string> dump = DumpMenu(*fDesktop, fItem);
		EXPECT_TRUE(dump) << "dbusmenu-dumper failed";
		return dump.value_or("");
	}

	std::string fItem;
};

TEST_F(DbusmenuTest, TheDumperReadsTheViewsMenu)
{
	std::string dump = Dump();
	EXPECT_EQ(DumpedLabels(dump), (std::vector<std::string>{"Options", "Configure", "Check Now",
	                                                        std::string("GoTo ") + SITE_DOMAIN, "Quit"}))
	        << dump;
}

// The layout on the bus follows the view's menu only when a panel sends AboutToShow.
TEST_F(DbusmenuTest, DISABLED_TheDumperReadsANewItemWithoutTheMenuOpened)
{
	std::vector<FeedItem> items = FirstItems();
	ServeNews({items[0]});
	fHost->Await({"sound", "Newsperch"});
	std::string dump;
	EXPECT_TRUE(Eventually(
	        [&] {
		        std::vector<std::string> labels = DumpedLabels(dump = Dump());
		        return std::find(labels.begin(), labels.end(), items[0].Name()) != labels.end();
	        },
	        2s, 100ms))
	        << dump;
}

} // namespace
} // namespace acceptance
