/*
 * Checks a stream that exposes one window, given by offset and length, of a larger seekable
 * source. Each test lays windows over the fixture's 20000 patterned bytes and compares what comes
 * out with the same slice of data. Fills move the read position of the shared source, so the later
 * tests move it, drive it into failure or attach a second window between reads and expect the
 * delivered bytes to stay the same.
 */
#include "files/NonLinearPartialInputStream.h"

#include "PatternBytes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

namespace {

std::string read(std::istream& in, std::streamsize count)
{
    std::string text(static_cast<std::size_t>(count), '\0');
    in.read(&text[0], count);
    // A read that meets the end delivers fewer bytes than asked, so the zero padding is cut off.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

class NonLinearPartialInputStreamTest : public ::testing::Test {
protected:
    const std::string data = VornTest::patternBytes(20000);
    std::istringstream source{data};
};

TEST_F(NonLinearPartialInputStreamTest, deliversExactlyTheWindowThenEndOfFile)
{
    Zida::NonLinearPartialInputStream window(source, 1000, 100);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(window), std::istreambuf_iterator<char>()),
              data.substr(1000, 100));
    EXPECT_EQ(window.get(), EOF);
    // tellg returns -1 while the fail bit set by get is still there, so the state is cleared
    // first.
    window.clear();
    EXPECT_EQ(window.tellg(), 100);
}

TEST_F(NonLinearPartialInputStreamTest, readingBackwardsGivesTheSameBytesAsForwards)
{
    Zida::NonLinearPartialInputStream window(source, 1000, 100);
    for (std::streamoff at = 90; at >= 0; at -= 10) {
        window.seekg(at);
        EXPECT_EQ(read(window, 10), data.substr(static_cast<std::size_t>(1000 + at), 10)) << "at " << at;
    }
}

TEST_F(NonLinearPartialInputStreamTest, targetsOutsideTheWindowReadNothing)
{
    Zida::NonLinearPartialInputStream window(source, 1000, 100);
    for (std::streamoff at : {-5, 100, 150}) {
        // The fail bit left by the previous round's get would turn seekg into a no-op.
        window.clear();
        window.seekg(at, std::ios::beg);
        EXPECT_EQ(window.get(), EOF) << "at " << at;
        EXPECT_FALSE(window.bad());
    }
}

TEST_F(NonLinearPartialInputStreamTest, fetchesBlocksOf8188BytesFromTheSource)
{
    Zida::NonLinearPartialInputStream window(source, 100, 10000);
    EXPECT_EQ(window.get(), static_cast<unsigned char>(data[100]));
    EXPECT_EQ(source.tellg(), 100 + 8188);
}

TEST_F(NonLinearPartialInputStreamTest, aWindowPastTheSourceEndDeliversWhatTheSourceHas)
{
    // Only 20000 - 19990 = 10 bytes of the source lie inside this window of 100.
    Zida::NonLinearPartialInputStream window(source, 19990, 100);
    EXPECT_EQ(read(window, 100), data.substr(19990));
    EXPECT_TRUE(window.eof());
}

TEST_F(NonLinearPartialInputStreamTest, otherReadersMovingTheSourceBetweenFillsDoNotDisturbTheWindow)
{
    // A small buffer so that the window fills often.
    Zida::NonLinearPartialInputStreamBuf buf(source, 3000, 200, 8 + 4);
    std::istream window(&buf);
    std::string delivered;
    // 40 reads of 5 bytes add up to the 200 bytes of the window.
    for (int i = 0; i < 40; ++i) {
        delivered += read(window, 5);
        source.seekg(i * 397);
        read(source, 7);
        if (i % 10 == 9) {
            // A reader that ran into the end leaves the source failed.
            source.seekg(0, std::ios::end);
            source.get();
        }
    }
    EXPECT_EQ(delivered, data.substr(3000, 200));
}

TEST_F(NonLinearPartialInputStreamTest, twoWindowsOnOneSourceReadAlternatelyEachGetTheirOwnBytes)
{
    Zida::NonLinearPartialInputStream first(source, 0, 9000);
    Zida::NonLinearPartialInputStream second(source, 10000, 9000);
    std::string fromFirst;
    std::string fromSecond;
    // Each window holds 9000 bytes but fetches 8188 at a time, so the ninth round needs a second
    // fetch after the other window has moved the source.
    for (int i = 0; i < 9; ++i) {
        fromFirst += read(first, 1000);
        fromSecond += read(second, 1000);
    }
    EXPECT_EQ(fromFirst, data.substr(0, 9000));
    EXPECT_EQ(fromSecond, data.substr(10000, 9000));
}

} // namespace
