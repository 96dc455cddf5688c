/*
 * Drives BMemoryIO over a read-only and a writable buffer, checking how reads, writes and seeks
 * behave at the edges of the memory.
 */
#include <DataIO.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(DataIOTest, ReadOnlyMemoryIsReadInPlaceAndNeverWritten)
{
	const char bytes[] = "abcdef";
	BMemoryIO stream(static_cast<const void*>(bytes), 6);
	char buffer[8] = {};
	EXPECT_EQ(stream.Read(buffer, 4), 4);
	EXPECT_EQ(std::string(buffer, 4), "abcd");
	EXPECT_EQ(stream.Read(buffer, 4), 2);
	EXPECT_EQ(stream.Read(buffer, 4), 0);
	EXPECT_EQ(stream.Write("z", 1), B_NOT_ALLOWED);
	EXPECT_STREQ(bytes, "abcdef");

	stream.Seek(1, SEEK_SET);
	EXPECT_EQ(stream.ReadExactly(buffer, 5), B_OK);
	// From offset 4 only two of the six bytes remain, so an exact read of 5 fails but still
	// reports 2 in `got`.
	stream.Seek(4, SEEK_SET);
	size_t got = 0;
	EXPECT_EQ(stream.ReadExactly(buffer, 5, &got), B_BAD_DATA);
	EXPECT_EQ(got, 2u);
	EXPECT_EQ(stream.Seek(-1, SEEK_SET), B_BAD_VALUE);
}

TEST(DataIOTest, WritableMemoryStopsAtItsEnd)
{
	char bytes[4] = {};
	BMemoryIO stream(static_cast<void*>(bytes), sizeof(bytes));
	EXPECT_EQ(stream.Write("abcdef", 6), 4);
	EXPECT_EQ(std::string(bytes, 4), "abcd");
	EXPECT_EQ(stream.WriteExactly("x", 1), B_IO_ERROR);
}

} // namespace
