/*
 * Checks that a title remuxed to MP4 on the fly reads like an ordinary seekable file. Reference
 * bytes come from remuxedTitle or from PreparedRemuxer, which reads the whole result in one call;
 * the tests then compare them with windows read through RemuxStream. A RemuxStream either opens a
 * package itself or works on a remuxer that is already set up, and in the second case a head cache
 * and a mutex can be attached to its buffer before reading. FailingSource stands in for a package
 * that breaks off, to tell failures while opening from failures while reading.
 */
#include "DvdPackage.h"

#include "dvd/VornToMP4.h"
#include "playback/RemuxStream.h"
#include "playback/RemuxStreamCache.h"

#include <Poco/Mutex.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/String.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

namespace {

using Mp4Test::remuxedTitle;
using Mp4Test::sampleDisc;
using Mp4Test::SampleDisc;

std::string readAt(std::istream& stream, std::streamoff offset, std::streamsize count)
{
    // Many tests read past the end on purpose. That sets failbit, and the next seekg would be
    // ignored without this.
    stream.clear();
    stream.seekg(offset);
    std::string out(size_t(count), '\0');
    stream.read(&out[0], count);
    out.resize(size_t(stream.gcount()));
    return out;
}

std::streamoff sizeOf(std::istream& stream)
{
    stream.clear();
    stream.seekg(0, std::ios::end);
    return stream.tellg();
}

// Counts the fields of a name regardless of case, which get cannot do because it returns only the
// first match.
size_t entries(const Poco::Net::NameValueCollection& collection, const std::string& name)
{
    size_t n = 0;
    for (const auto& entry : collection)
        n += Poco::icompare(entry.first, name) == 0 ? 1 : 0;
    return n;
}

// A package stream whose reads fail in [failFrom, failTo), as a broken disc
// or a failing download would.
class FailingSource : public std::istream {
public:
    FailingSource(const std::string& bytes, std::streamoff failFrom, std::streamoff failTo, bool* deleted)
        : std::istream(nullptr), buffer(bytes, failFrom, failTo), deleted(deleted)
    {
        // The base class is constructed before the member buffer, so it starts with none and is in
        // a bad state. init attaches the buffer and makes the state good again.
        init(&buffer);
    }
    // Writes through the caller's pointer, so that flag has to outlive the stream.
    ~FailingSource() override { *deleted = true; }

private:
    class Buffer : public std::streambuf {
    public:
        Buffer(const std::string& bytes, std::streamoff failFrom, std::streamoff failTo)
            : bytes(bytes), failFrom(failFrom), failTo(failTo)
        {
        }

    protected:
        // Hands out one byte at a time, so the failure begins exactly at failFrom. Inside the
        // failing range it reports end of file and leaves position alone: reading on fails again
        // until a seek leaves the range.
        int_type underflow() override
        {
            if ((position >= failFrom && position < failTo) || position >= std::streamoff(bytes.size()))
                return traits_type::eof();
            current = bytes[size_t(position)];
            setg(&current, &current, &current + 1);
            ++position;
            return traits_type::to_int_type(current);
        }
        // position is already one past a byte that was fetched but not yet consumed, so a relative
        // seek subtracts what is still held. After a peek at byte 5, position is 6 and held is 1,
        // and tellg gives 5. Dropping the get area forces the next read to fetch from the new
        // position.
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
        {
            const std::streamoff held = egptr() - gptr();
            const std::streamoff base = dir == std::ios_base::beg ? 0
                : dir == std::ios_base::end ? std::streamoff(bytes.size())
                                            : position - held;
            position = base + off;
            setg(nullptr, nullptr, nullptr);
            return pos_type(position);
        }
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
        {
            return seekoff(off_type(pos), std::ios_base::beg, which);
        }

    private:
        std::string bytes;
        std::streamoff failFrom;
        std::streamoff failTo;
        std::streamoff position = 0;
        char current = 0;
    };

    Buffer buffer;
    bool* deleted;
};

class RemuxStreamTest : public ::testing::Test {
protected:
    // Declared before package, which is built from it. A test that changes disc afterwards has to
    // call disc.package() again, as package keeps the old contents.
    SampleDisc disc = sampleDisc();
    std::string package = disc.package();
};

// ---------------------------------------------------------------- a title opened from the package

TEST_F(RemuxStreamTest, readsTheTitleLikeTheRemuxerAtAnyWindow)
{
    const std::string expected = remuxedTitle(package, 1, 1);
    ASSERT_GT(expected.size(), 100000u);
    Zida::RemuxStream stream(new std::istringstream(package), true, 1, 1, 0);
    EXPECT_EQ(sizeOf(stream), std::streamoff(expected.size()));
    // Asks for ten bytes more than the title has, so surplus bytes at the end would show.
    EXPECT_EQ(readAt(stream, 0, std::streamsize(expected.size()) + 10), expected);

    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        // The offset is always inside the title but the window may pass its end; there readAt and
        // substr both shorten the result. The fixed seed makes a failure repeatable.
        const std::streamoff offset = std::streamoff(random() % expected.size());
        const std::streamsize count = 1 + std::streamsize(random() % 70000);
        EXPECT_EQ(readAt(stream, offset, count), expected.substr(size_t(offset), size_t(count))) << offset;
    }
    // Backwards within the buffer, then from the end.
    stream.clear();
    // get moves on to 40001, and two back from there is byte 39999.
    stream.seekg(40000);
    char byte = 0;
    stream.get(byte);
    stream.seekg(-2, std::ios::cur);
    EXPECT_EQ(stream.get(), (unsigned char)expected[39999]);
    stream.seekg(-4, std::ios::end);
    EXPECT_EQ(readAt(stream, stream.tellg(), 10), expected.substr(expected.size() - 4));
    EXPECT_EQ(readAt(stream, std::streamoff(expected.size()), 10), "");
    // Past the 32-bit offsets of the file nothing wraps round to its start.
    EXPECT_EQ(readAt(stream, 0x100000000ll, 10), "");
}

TEST_F(RemuxStreamTest, titleBelowOneAsksForTheMainTitle)
{
    const std::string expected = remuxedTitle(package, 2, 0);
    ASSERT_FALSE(expected.empty());
    // Both values have to select title 2 of the sample disc, as the reference and the title
    // property show.
    for (int title : {0, -1}) {
        Zida::RemuxStream stream(new std::istringstream(package), true, title, 0, 0);
        EXPECT_EQ(readAt(stream, 0, std::streamsize(expected.size()) + 1), expected) << title;
        Poco::Net::NameValueCollection properties;
        stream.rdbuf()->getVideoProperties(properties);
        EXPECT_EQ(properties.get("title"), "2");
    }
}

TEST_F(RemuxStreamTest, theSourceStaysWithTheCallerUnlessHandedOver)
{
    std::istringstream source(package);
    {
        Zida::RemuxStream stream(&source, false, 1, 0, 0);
        EXPECT_GT(sizeOf(stream), 0);
    }
    // Still usable: the stream did not delete it.
    source.clear();
    // The remuxer moved the position of this same stream, so the test goes back to the first byte.
    source.seekg(0);
    EXPECT_EQ(source.get(), 'P');
}

// ---------------------------------------------------------------- video properties

TEST_F(RemuxStreamTest, videoPropertiesOfAFourByThreeTitle)
{
    Zida::RemuxStream stream(new std::istringstream(package), true, 1, 0, 0);
    Poco::Net::NameValueCollection properties;
    // Entries that exist beforehand show which properties replace and which add: title 7 gives way
    // to the real number, while AudioStreamCount 9 stays and gets a second entry behind it.
    properties.add("title", "7");
    properties.add("AudioStreamCount", "9");
    stream.rdbuf()->getVideoProperties(properties);
    EXPECT_FALSE(properties.has("VideoIsWidescreen"));
    EXPECT_EQ(properties.get("VideoTitleCount"), "2");
    EXPECT_EQ(entries(properties, "title"), 1u);
    EXPECT_EQ(properties.get("title"), "1");
    // Added beside the existing entry.
    EXPECT_EQ(entries(properties, "AudioStreamCount"), 2u);
    std::vector<std::string> counts;
    for (const auto& entry : properties)
        if (entry.first == "AudioStreamCount")
            counts.push_back(entry.second);
    EXPECT_EQ(counts, (std::vector<std::string>{"9", "3"}));
    EXPECT_EQ(properties.get("Audio0Lang"), "en");
    EXPECT_EQ(properties.get("Audio1Lang"), "de");
    // Listed by the title set but not available in the title.
    EXPECT_EQ(properties.get("Audio2Lang", "<none>"), "");
    EXPECT_FALSE(properties.has("Audio3Lang"));
}

TEST_F(RemuxStreamTest, aWideTitleSaysSo)
{
    Zida::RemuxStream stream(new std::istringstream(sampleDisc(true).package()), true, 1, 0, 0);
    Poco::Net::NameValueCollection properties;
    stream.rdbuf()->getVideoProperties(properties);
    EXPECT_EQ(properties.get("VideoIsWidescreen", "<none>"), "1");
}

TEST_F(RemuxStreamTest, aTitleWithoutLanguageCodeGivesAnEmptyValue)
{
    // Clears the two bytes that hold the language code of the second audio stream, which is de on
    // the unchanged disc.
    disc.information.titleSets[0].audio[1][2] = 0;
    disc.information.titleSets[0].audio[1][3] = 0;
    Zida::RemuxStream stream(new std::istringstream(disc.package()), true, 1, 0, 0);
    Poco::Net::NameValueCollection properties;
    stream.rdbuf()->getVideoProperties(properties);
    EXPECT_EQ(properties.get("Audio0Lang"), "en");
    // The default tells an entry with an empty value from one that is missing.
    EXPECT_EQ(properties.get("Audio1Lang", "<none>"), "");
}

// ---------------------------------------------------------------- the head cache

// A title whose movie box passes 32 KiB: many samples.
std::string longTitlePackage()
{
    const SampleDisc disc = sampleDisc();
    Mp4Test::TitleSpec titles;
    titles.cells = {Mp4Test::syntheticCell(1, 1, 1500, {0, 1}, 9)};
    return Mp4Test::remuxPackage(disc.information, {{"VTS_01_1", titles}});
}

// A remuxer taken through its required order: open the package, convert the title, set the
// parameters, and only then ask for length, bytes and header sizes. A step that fails skips the
// later ones and leaves ok false, so tests assert ok before using the rest. source is declared
// before remuxer because the remuxer keeps reading from it and must be destroyed first.
struct PreparedRemuxer {
    explicit PreparedRemuxer(const std::string& package) : source(package)
    {
        ok = remuxer.OpenVornFile(&source) && remuxer.ConvertTitle(1, 0) && remuxer.SetParameter(0, 0, 0);
        bytes.resize(size_t(remuxer.GetFileLen()));
        remuxer.Read(reinterpret_cast<unsigned char*>(&bytes[0]), 0, int(bytes.size()));
        remuxer.GetHeaderSizes(prefix, movie, movieEnd, padding);
    }
    std::istringstream source;
    CVornToMP4 remuxer;
    bool ok = false;
    std::string bytes;
    int prefix = 0, movie = 0, movieEnd = 0, padding = 0;
};

TEST(RemuxStreamCache, holdsAsManyBytesAsTheMovieBoxIsLong)
{
    PreparedRemuxer prepared(longTitlePackage());
    ASSERT_TRUE(prepared.ok);
    ASSERT_GE(prepared.movie, 32768);
    Zida::RemuxStreamCache cache(&prepared.remuxer);
    // The length is that of the movie box, but the cached range starts at the beginning of the
    // file, so bytes in front of the box count towards it.
    ASSERT_EQ(cache.headLength(), uint32_t(prepared.movie));
    // The free box is empty once the title is laid out.
    EXPECT_EQ(cache.zeroRangeLength(), 0u);

    const uint32_t head = cache.headLength();
    std::string out(300, '\0');
    EXPECT_TRUE(cache.read(&out[0], 0, 300));
    EXPECT_EQ(out, prepared.bytes.substr(0, 300));
    // Ends at head - 1, the last end that the cache still serves.
    EXPECT_TRUE(cache.read(&out[0], head - 301, 300));
    EXPECT_EQ(out, prepared.bytes.substr(head - 301, 300));
    // Strictly below the head's end: a read that ends on it, or passes it,
    // goes to the remuxer.
    EXPECT_FALSE(cache.read(&out[0], head - 300, 300));
    EXPECT_FALSE(cache.read(&out[0], head - 1, 2));
    // In 32 bits this offset plus 300 wraps round to 284, which would look like a read well inside
    // the head.
    EXPECT_FALSE(cache.read(&out[0], 0xFFFFFFF0u, 300));
    EXPECT_FALSE(cache.read(&out[0], 0, 0));
}

TEST(RemuxStreamCache, aShortMovieBoxIsNotCached)
{
    PreparedRemuxer prepared(sampleDisc().package());
    ASSERT_TRUE(prepared.ok);
    // Below 32768 bytes the cache stays empty, and even a read of the first byte is turned down.
    ASSERT_LT(prepared.movie, 32768);
    Zida::RemuxStreamCache cache(&prepared.remuxer);
    EXPECT_EQ(cache.headLength(), 0u);
    char byte = 0;
    EXPECT_FALSE(cache.read(&byte, 0, 1));
}

TEST(RemuxStreamCache, aRemuxerWithoutTitleHasNothingToCache)
{
    // The title's stream information is missing: the remuxer reserved its
    // header but holds no file.
    std::istringstream source(Mp4Test::remuxPackage(sampleDisc().information, {}));
    CVornToMP4 remuxer;
    ASSERT_TRUE(remuxer.OpenVornFile(&source));
    ASSERT_TRUE(remuxer.ConvertTitle(1, 0));
    ASSERT_FALSE(remuxer.SetParameter(0, 0, 0));
    Zida::RemuxStreamCache cache(&remuxer);
    EXPECT_EQ(cache.headLength(), 0u);
    EXPECT_EQ(cache.zeroRangeLength(), 0u);
    std::string out(100, 'x');
    EXPECT_FALSE(cache.read(&out[0], 1 << 20, 100));

    // This constructor borrows a remuxer that is already set up. Without a title the stream has to
    // be empty, not failed, so seeking to its end still gives 0.
    Zida::RemuxStream stream(&remuxer);
    stream.rdbuf()->headCache = &cache;
    EXPECT_EQ(sizeOf(stream), 0);
    EXPECT_EQ(readAt(stream, 1 << 20, 100), "");
}

TEST(RemuxStreamCache, aStreamWithTheCacheReadsTheSameBytes)
{
    PreparedRemuxer prepared(longTitlePackage());
    ASSERT_TRUE(prepared.ok);
    Zida::RemuxStreamCache cache(&prepared.remuxer);
    Zida::RemuxStream stream(&prepared.remuxer);
    stream.rdbuf()->headCache = &cache;
    EXPECT_EQ(sizeOf(stream), std::streamoff(prepared.bytes.size()));
    const std::streamoff head = cache.headLength();
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        // Windows near the end of the head, across it and anywhere.
        const std::streamoff offset = round % 2 ? head - 40000 + std::streamoff(random() % 80000)
                                                : std::streamoff(random() % prepared.bytes.size());
        // Up to 50000 bytes, so that many windows begin in the cached head and end in what only
        // the remuxer can deliver.
        const std::streamsize count = 1 + std::streamsize(random() % 50000);
        EXPECT_EQ(readAt(stream, offset, count), prepared.bytes.substr(size_t(offset), size_t(count))) << offset;
    }
}

TEST(RemuxStreamCache, readersSharingOneRemuxerUnderItsLockGetTheirOwnBytes)
{
    PreparedRemuxer prepared(longTitlePackage());
    ASSERT_TRUE(prepared.ok);
    Zida::RemuxStreamCache cache(&prepared.remuxer);
    Poco::Mutex lock;
    // The threads only count mismatches; the one expectation is checked after they have been
    // joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        // r is captured by value because the loop changes it while the threads start. Everything
        // else is shared by reference and lives until the joins below.
        readers.emplace_back([&, r] {
            Zida::RemuxStream stream(&prepared.remuxer);
            stream.rdbuf()->headCache = &cache;
            // Each reader has its own stream and position, but the remuxer and its source are
            // shared, so their use has to be serialised. The lock is attached before the first
            // read.
            stream.rdbuf()->mutex = &lock;
            std::mt19937 random(100 + r);
            for (int round = 0; round < 150; ++round) {
                const std::streamoff offset = std::streamoff(random() % prepared.bytes.size());
                const std::streamsize count = 1 + std::streamsize(random() % 40000);
                if (readAt(stream, offset, count) != prepared.bytes.substr(size_t(offset), size_t(count)))
                    ++wrong;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---------------------------------------------------------------- failures

TEST_F(RemuxStreamTest, whatCannotBeRemuxedIsAnEmptyStream)
{
    SampleDisc huge = sampleDisc();
    huge.titles.cells[0] = Mp4Test::syntheticCell(1, 1, 4, {}, 12);
    // The sizes add up to 0x140000000, which is 5 GiB. Kept in 32 bits the sum would be
    // 0x40000000, a plausible 1 GiB, so the limit has to be noticed before it wraps.
    huge.titles.cells[0].videoSizes = {0x60000000u, 0x60000000u, 0x60000000u, 0x20000000u};
    struct Case {
        const char* name;
        std::istream* source;
        int title;
    } cases[] = {
        {"no source", nullptr, 1},
        {"not a package", new std::istringstream(std::string(10000, 'x')), 1},
        {"no such title", new std::istringstream(package), 3},
        {"no stream information", new std::istringstream(Mp4Test::remuxPackage(disc.information, {})), 1},
        {"beyond 4 GiB", new std::istringstream(huge.package()), 1},
    };
    for (const Case& c : cases) {
        // The stream takes over the source, so each case can be used only once. None of these
        // throws: a package that can be read but not remuxed gives length 0, unlike one whose
        // reads fail.
        Zida::RemuxStream stream(c.source, true, c.title, 0, 0);
        EXPECT_EQ(sizeOf(stream), 0) << c.name;
        EXPECT_EQ(readAt(stream, 0, 100), "") << c.name;
        EXPECT_EQ(readAt(stream, 5000, 100), "") << c.name;
    }
}

TEST_F(RemuxStreamTest, aPackageThatFailsWhileOpeningThrowsAndIsReleased)
{
    bool deleted = false;
    // Only the first bytes can be read: the archive's directory cannot.
    EXPECT_THROW(Zida::RemuxStream(new FailingSource(package, 100, std::streamoff(package.size()), &deleted), true, 1,
                                   0, 0),
                 std::ios_base::failure);
    // When a constructor throws, the destructor does not run, so the constructor itself has to
    // release the source it was given.
    EXPECT_TRUE(deleted);
}

TEST_F(RemuxStreamTest, aPackageThatFailsWhileReadingFailsTheStream)
{
    // The middle of the package lies in the title's samples, behind the
    // information files and before the archive's directory.
    bool deleted = false;
    // Declared after deleted, so that the flag still exists if a failed assertion leaves the test
    // and the source is destroyed then.
    std::unique_ptr<Zida::RemuxStream> stream;
    const std::streamoff middle = std::streamoff(package.size() / 2);
    FailingSource* source = new FailingSource(package, middle, middle + 1000, &deleted);
    stream.reset(new Zida::RemuxStream(source, true, 1, 0, 0));
    const std::streamoff size = sizeOf(*stream);
    // Opening and measuring succeed because neither needs the bytes in the failing range.
    ASSERT_GT(size, 0);
    stream->clear();
    stream->seekg(0);
    std::string bytes(size_t(size), '\0');
    stream->read(&bytes[0], size);
    // The source merely reports an early end of file. The stream has to turn that into badbit, so
    // a reader can tell a broken title from a complete one, and gcount shows that it stopped
    // short.
    EXPECT_TRUE(stream->bad());
    EXPECT_LT(stream->gcount(), size);
    stream.reset();
    EXPECT_TRUE(deleted);
}

} // namespace
