/*
 * Sweeps the message writes and reads of BIniFile through failing allocations. Each pass builds a
 * new file with Stored() under S/k and a message equal to Previous(), then arms a fault at
 * allocation n around the operation alone. Results are compared as flattened bytes, and a case
 * ends with the first pass whose fault does not fire.
 */
#include <BIniFile.h>

#include <FaultInjection.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

std::string Flat(const BMessage& message)
{
	std::string bytes(static_cast<size_t>(message.FlattenedSize()), '\0');
	EXPECT_EQ(message.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
	return bytes;
}

// Its code and fields differ from those of Previous(), so the flattened bytes tell which of the
// two a key or message holds.
BMessage Stored()
{
	BMessage message('strd');
	message.AddString("name", "stored");
	BMessage inner('innr');
	inner.AddData("raw", B_RAW_TYPE, "abcdefgh", 8);
	message.AddMessage("inner", &inner);
	return message;
}

BMessage Previous()
{
	BMessage message('prev');
	message.AddInt32("old", 7);
	return message;
}

// Every allocation of each operation fails in turn: the exception passes, nothing leaks (the
// sanitizer build checks), the caller's message is untouched and the document stays usable.
TEST(BIniFileFaultTest, AllocationFailuresPassAndReleaseEverything)
{
	struct Case {
		const char* name;
		std::function<void(BIniFile&, BMessage&)> run;
	} cases[] = {
	        {"write to a new section", [](BIniFile& f, BMessage&) { f.WriteMessage("New", "k", Stored()); }},
	        {"write over a stored message",
	         [](BIniFile& f, BMessage&) { f.WriteMessage("S", "k", Previous()); }},
	        {"read with a default", [](BIniFile& f, BMessage& m) { f.ReadMessage("S", "k", m, Previous()); }},
	        {"read in place", [](BIniFile& f, BMessage& m) { f.ReadMessage("S", "k", m); }},
	        {"read a new message",
	         [](BIniFile& f, BMessage&) {
		         delete f.ReadMessage("S", "k", static_cast<const BMessage*>(nullptr));
	         }},
	        {"read a missing key as a new message",
	         [](BIniFile& f, BMessage& m) { delete f.ReadMessage("S", "missing", &m); }},
	};
	const std::string stored = Flat(Stored());
	const std::string previous = Flat(Previous());
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		int failures = 0;
		for (int n = 1;; n++) {
			SCOPED_TRACE(testing::Message() << "allocation " << n);
			// The loop has no end of its own; this bound stops an operation that would go on
			// meeting the fault for ever.
			ASSERT_LT(n, 1000) << "the operation never ran to its end";
			BIniFile file;
			file.WriteMessage("S", "k", Stored());
			BMessage message(Previous());
			bool threw = false;
			bool fired;
			{
				// The block limits the fault to the operation, so that the setup before it and the
				// checks after it allocate undisturbed. Whether it fired must be read before the
				// block ends, while the object exists.
				ScopedFault fault(IniFaults::Point::Allocation, n);
				try {
					c.run(file, message);
				} catch (const IniFile::EInsufficientMemory&) {
					threw = true;
				}
				fired = fault.Fired();
			}
			// This catches both a failure that was swallowed, fired without an exception, and an
			// exception that no fault caused.
			EXPECT_EQ(threw, fired);
			if (!fired)
				break;
			failures++;
			EXPECT_EQ(Flat(message), previous);
			// Still usable: a write and a read succeed, and the stored message is intact
			// unless the failed call was overwriting it.
			ASSERT_TRUE(file.WriteMessage("Check", "k", Stored()));
			std::unique_ptr<BMessage> check(file.ReadMessage("Check", "k", nullptr));
			ASSERT_NE(check, nullptr);
			EXPECT_EQ(Flat(*check), stored);
			std::unique_ptr<BMessage> kept(file.ReadMessage("S", "k", nullptr));
			ASSERT_NE(kept, nullptr);
			// The overwriting case may end with either message under the key, but nothing between
			// the two, such as an empty or cut text.
			if (Flat(*kept) != previous) {
				EXPECT_EQ(Flat(*kept), stored);
			}
		}
		EXPECT_GT(failures, 0);
	}
}

} // namespace
