/*
 * Checks how a download names, splits and reads back its data files, without a server: each
 * Download is only constructed over files prepared in a temporary folder and then queried. A data
 * file starts with the encoded resume information, whose chunk table maps content chunks to
 * storage slots, and the slots follow it. writeDataFile prepares such a file, and the constructor
 * then loads it, prefers a whole journal lying beside it, and throws when a slot points outside
 * the stored data.
 */
#include "DownloadTestHelpers.h"
#include "support/TempDir.h"

#include "files/Download.h"
#include "files/DownloadResumeInfo.h"

#include <Platform/FileSystem.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using DownloadTest::chunk;
using Zida::Download;
using Zida::DownloadResumeInfo;

namespace {

// Writes resume information (and `dataBytes` of storage behind it) as a
// download's first data file.
DownloadResumeInfo writeDataFile(const std::string& dataFile, Poco::UInt64 totalSize, Poco::Int64 maxDataFileSize,
                                 const std::vector<std::pair<std::size_t, int>>& storedSlots, std::size_t dataBytes)
{
    DownloadResumeInfo info;
    info.chunkSize = chunk;
    info.totalSize = totalSize;
    info.maxDataFileSize = maxDataFileSize;
    info.uri = "http://127.0.0.1:9/content/movie.zip";
    info.contentId = "ITEM-7";
    info.chunks = Zida::buildChunkTable(totalSize, chunk);
    // Each pair is a chunk's index and the slot that holds it; chunks not listed stay as
    // buildChunkTable made them, not loaded.
    for (const auto& stored : storedSlots) {
        info.chunks[stored.first].loaded = 1;
        info.chunks[stored.first].slot = stored.second;
    }
    Poco::FileOutputStream out(dataFile, std::ios::binary | std::ios::trunc);
    // The storage comes straight after the encoded information, so slot 0 starts at info.size(),
    // not at the start of the file.
    const std::string bytes = info.encode() + std::string(dataBytes, 'x');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return info;
}

} // namespace

struct UniqueNameCase {
    const char* name;
    std::vector<std::string> existing;
    const char* path;
    const char* expected;
};

// GoogleTest finds this by argument type and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const UniqueNameCase& c, std::ostream* out)
{
    *out << c.name;
}


class UniqueCacheName : public testing::TestWithParam<UniqueNameCase> {};

TEST_P(UniqueCacheName, SkipsNamesThatExist)
{
    VornTest::TempDir dir;
    for (const auto& name : GetParam().existing)
        dir.write(name, "");
    // The number goes before the extension, so the content keeps its type: with Movie.mp4.dlcache
    // taken, the result is Movie [1].mp4.dlcache.
    EXPECT_EQ(Zida::buildUniqueCacheName(Poco::Path(dir.file(GetParam().path)), "dlcache").toString(),
              dir.file(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, UniqueCacheName,
    testing::Values(UniqueNameCase{"Free", {}, "Movie.mp4", "Movie.mp4.dlcache"},
                    UniqueNameCase{"Taken", {"Movie.mp4.dlcache"}, "Movie.mp4", "Movie [1].mp4.dlcache"},
                    UniqueNameCase{"TakenTwice", {"Movie.mp4.dlcache", "Movie [1].mp4.dlcache"}, "Movie.mp4",
                                   "Movie [2].mp4.dlcache"},
                    UniqueNameCase{"NoExtension", {"Movie.dlcache"}, "Movie", "Movie [1].dlcache"}),
    [](const testing::TestParamInfo<UniqueNameCase>& info) { return info.param.name; });

TEST(DownloadDataFiles, ANewDownloadTakesAFreeNameAndItsContentPathFollows)
{
    VornTest::TempDir dir;
    dir.write("Movie.mp4.dlcache", "");
    dir.write("Movie [1].mp4.dlcache", "");
    Download download(Zida::URI("http://127.0.0.1:9/movie"), dir.file("Movie.mp4"), "ITEM-1");
    EXPECT_EQ(download.getDataFilePath(), dir.file("Movie [2].mp4.dlcache"));
    // The content path is the data file's path without .dlcache, so it carries the same [2] and
    // differs from the path asked for.
    EXPECT_EQ(download.getPath(), dir.file("Movie [2].mp4"));
    EXPECT_EQ(download.getStatus(), Download::STATUS_PAUSED);
    EXPECT_EQ(download.getMaxDataFileSize(), 0);
}

TEST(DownloadDataFiles, AVolumeLimitedToFourGiBSplitsAfterFourGiBLessTwoMiB)
{
    VornTest::TempDir dir;
    // The probe is global to the process, so it is put back right after the constructor, before a
    // check can fail; the download keeps the limit it read.
    Platform::setMaxFileSizeProbe([](const std::string&) { return std::uint64_t(1) << 32; });
    Download download(Zida::URI("http://127.0.0.1:9/movie"), dir.file("Movie.mp4"), "ITEM-1");
    Platform::setMaxFileSizeProbe(nullptr);
    // 4294967296 less 2097152 is 4292870144; the 2 MiB leave room for the resume information in
    // front of the first file's storage.
    EXPECT_EQ(download.getMaxDataFileSize(), 4292870144LL);
}

TEST(DownloadDataFiles, ATenGigabyteDownloadOnSuchAVolumeHasThreeDataFiles)
{
    VornTest::TempDir dir;
    const std::string dataFile = dir.file("X.dlcache");
    // No chunk is marked as stored, so no storage is needed behind the information and the ten
    // gigabytes exist only as a number. 10000000000 / 4292870144 is about 2.3, hence three files.
    const DownloadResumeInfo info = writeDataFile(dataFile, 10000000000ULL, 4292870144LL, {}, 0);
    Download download(Zida::URI(), dir.file("X"), "");
    EXPECT_EQ(download.getContentId(), "ITEM-7");
    EXPECT_EQ(download.getURI().toString(), info.uri);
    EXPECT_EQ(download.getLoadedSize(), 0u);
    EXPECT_EQ(download.getDataFileNames(),
              (std::vector<std::string>{dataFile, dataFile + ".2", dataFile + ".3"}));
    Poco::UInt64 position = 0;
    EXPECT_EQ(download.getDataFileIndex(4292870144ULL, position), 1);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(download.getDataFileIndex(4292870143ULL, position), 0);
    // Only the first file carries the resume information, so positions in it are moved on by
    // info.size(); the later files start with storage at 0.
    EXPECT_EQ(position, 4292870143ULL + info.size());
    EXPECT_EQ(download.getDataFileIndex(2 * 4292870144ULL + 5, position), 2);
    EXPECT_EQ(position, 5u);
    // Three times the limit would be the start of a fourth file, which this size does not have.
    EXPECT_THROW(download.getDataFileIndex(3 * 4292870144ULL, position), Poco::RangeException);
}

struct StoredSlotCase {
    const char* name;
    Poco::Int64 maxDataFileSize;
    // Pairs of chunk index and slot, as writeDataFile takes them.
    std::vector<std::pair<std::size_t, int>> slots;
    std::size_t dataBytes;
};

void PrintTo(const StoredSlotCase& c, std::ostream* out)
{
    *out << c.name;
}


class StoredSlots : public testing::TestWithParam<StoredSlotCase> {};

TEST_P(StoredSlots, OutsideTheDataFilesAreRefused)
{
    VornTest::TempDir dir;
    writeDataFile(dir.file("X.dlcache"), 3ULL * chunk, GetParam().maxDataFileSize, GetParam().slots,
                  GetParam().dataBytes);
    // Caught by hand because EXPECT_THROW would not check the message; FAIL reports a constructor
    // that accepted the file.
    try {
        Download download(Zida::URI(), dir.file("X"), "");
        FAIL() << "loaded";
    } catch (const Poco::Exception& e) {
        EXPECT_EQ(e.message(), "Invalid resume information");
    }
}

// In the second case slot 1 would need storage up to 2 * chunk, but only chunk + 10 bytes are
// there. In the third, slot 1 is the start of the second file, which writeDataFile never creates.
INSTANTIATE_TEST_SUITE_P(
    Slots, StoredSlots,
    testing::Values(
        // One chunk per data file, three files: slot 5 would be in a sixth.
        StoredSlotCase{"PastTheLastSplitFile", chunk, {{0, 5}}, static_cast<std::size_t>(chunk)},
        // The data file ends before the stored chunk does.
        StoredSlotCase{"PastTheEndOfTheFile", 0, {{0, 0}, {1, 1}}, static_cast<std::size_t>(chunk) + 10},
        // A split data file that is missing.
        StoredSlotCase{"InAMissingSplitFile", chunk, {{1, 1}}, static_cast<std::size_t>(chunk)}),
    [](const testing::TestParamInfo<StoredSlotCase>& info) { return info.param.name; });

TEST(DownloadDataFiles, StoredChunksInsideTheDataFileCountAsLoaded)
{
    VornTest::TempDir dir;
    // Slots need not follow content order: chunk 0 lies in the second slot and chunk 2 in the
    // first, while chunk 1 is missing and keeps the download unfinished.
    writeDataFile(dir.file("X.dlcache"), 3ULL * chunk, 0, {{0, 1}, {2, 0}}, 2 * static_cast<std::size_t>(chunk));
    Download download(Zida::URI(), dir.file("X"), "");
    EXPECT_EQ(download.getLoadedSize(), 2ULL * chunk);
    EXPECT_NE(download.getStatus(), Download::STATUS_FINISHED);
    EXPECT_EQ(download.getChunks()[0].slot, 1);
    // A slot of -1 marks a chunk without storage.
    EXPECT_EQ(download.getChunks()[1].slot, -1);
}

struct JournalCase {
    const char* name;
    // The journal beside the data file, made from the newer chunk table.
    std::function<std::string(const std::string& table)> journal;
    // Whether the newer table counts, or the data file's own.
    bool taken;
};

void PrintTo(const JournalCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChunkJournal : public testing::TestWithParam<JournalCase> {};

// The data file's table holds no chunk; the journal's newer table one.
TEST_P(ChunkJournal, WinsOverTheTableInTheFileOnlyWhenWhole)
{
    VornTest::TempDir dir;
    // One chunk of storage is written although the table claims none, so that the journal's slot 0
    // lies inside the file and is not refused.
    DownloadResumeInfo info = writeDataFile(dir.file("X.dlcache"), 3ULL * chunk, 0, {}, static_cast<std::size_t>(chunk));
    info.chunks[1].loaded = 1;
    info.chunks[1].slot = 0;
    dir.write("X.dlcache.table", GetParam().journal(DownloadResumeInfo::encodeChunkTable(info.chunks, true)));
    Download download(Zida::URI(), dir.file("X"), "");
    // A journal that is not whole raises no error; the data file's own table counts instead, with
    // nothing loaded.
    EXPECT_EQ(download.getLoadedSize(), GetParam().taken ? Poco::UInt64(chunk) : 0u);
    EXPECT_EQ(download.getChunks()[1].loaded, GetParam().taken ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Journals, ChunkJournal,
    testing::Values(
        JournalCase{"Whole", [](const std::string& table) { return DownloadResumeInfo::encodeJournal(table); }, true},
        // As earlier versions renamed it into place, complete.
        JournalCase{"TableAlone", [](const std::string& table) { return table; }, true},
        // Rewritten in place and cut short: the new table, the checksum of
        // the one before.
        JournalCase{"CutShort",
                    [](const std::string& table) {
                        std::string journal = DownloadResumeInfo::encodeJournal(table);
                        // XOR with a non-zero value always changes the byte, so the journal's end
                        // can never match by chance.
                        journal.back() = static_cast<char>(journal.back() ^ 0x5a);
                        return journal;
                    },
                    false},
        JournalCase{"Truncated",
                    [](const std::string& table) { return DownloadResumeInfo::encodeJournal(table).substr(0, 10); },
                    false}),
    [](const testing::TestParamInfo<JournalCase>& info) { return info.param.name; });

TEST(DownloadDataFiles, ADamagedDataFileMakesTheConstructorThrow)
{
    VornTest::TempDir dir;
    // A hundred equal bytes are no resume information; the file is refused with an exception, not
    // replaced by a fresh download.
    dir.write("X.dlcache", std::string(100, 'D'));
    EXPECT_THROW(Download(Zida::URI(), dir.file("X"), ""), Poco::Exception);
}
