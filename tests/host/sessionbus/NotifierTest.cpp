// Texts that reach a notification's body are escaped for the markup that servers read there.
#include "Notifier.h"

#include <gtest/gtest.h>

using namespace DeskbarHost;

namespace {

TEST(NotifierTest, BodyTextIsEscapedForMarkup)
{
	struct Case {
		const char* text;
		const char* want;
	};
	const Case cases[] = {
	        {"3 new", "3 new"},
	        {"<b>Bold</b> & co", "&lt;b&gt;Bold&lt;/b&gt; &amp; co"},
	        {"&amp;", "&amp;amp;"},
	        {"", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(EscapeBodyMarkup(c.text), c.want);
	}
}

} // namespace
