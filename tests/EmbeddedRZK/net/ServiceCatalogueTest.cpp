// The stand-in with a catalogue of real files: the records it lists, the
// download answers and the files and pictures it serves with byte ranges,
// as the library's downloads and the sample library of scripts/run use them.
#include "support/TempDir.h"
#include "support/service/ServiceCatalogue.h"
#include "support/service/ServiceStandIn.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include <gtest/gtest.h>

namespace {

// Holds copies of what the tests compare, so an answer outlives the session it was read from.
struct Answer {
    int status = 0;
    std::string body;
    std::string contentRange;
    std::string contentType;
};

Answer get(const std::string& url, const std::string& range = std::string())
{
    const Poco::URI uri(url);
    Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, uri.getPathAndQuery(), Poco::Net::HTTPMessage::HTTP_1_1);
    // An empty range means that no Range header is sent at all, which asks for the whole file.
    if (!range.empty())
        request.set("Range", range);
    session.sendRequest(request);
    Poco::Net::HTTPResponse response;
    std::istream& in = session.receiveResponse(response);
    Answer answer;
    answer.status = response.getStatus();
    // The stream belongs to the session, so the body has to be read before this function returns
    // and the session is destroyed.
    Poco::StreamCopier::copyToString(in, answer.body);
    answer.contentRange = response.get("Content-Range", "");
    answer.contentType = response.getContentType();
    return answer;
}

class StandInCatalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 1000; ++i)
            film += static_cast<char>(i * 7);
        // The content files are written before the catalogue is added, because addCatalogue throws
        // for an entry whose file is missing.
        dir.write("media/film.vornmobile", film);
        dir.write("media/cover.png", "\x89PNG picture");
        dir.write("catalogue.json", R"({"items": [
            {"title": "The Film", "contentType": "vornDVD_HD", "fileType": "lutMovieHD",
             "file": "media/film.vornmobile", "picture": "media/cover.png", "description": "A film.", "year": 2024,
             "people": [{"Type": "Directors", "Name": "Ann Example"}],
             "chapters": [{"Name": "Opening", "Runtime": 4000}]},
            {"title": "The Book", "contentType": "eBook", "fileType": "lutEPub", "file": "media/film.vornmobile"}]})");
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            VornTest::addCatalogue(account, dir.file("catalogue.json"), standIn.rootURL());
        });
    }

    // Declared before standIn and so destroyed after it, which keeps the files on disk for as long
    // as they may be served.
    VornTest::TempDir dir;
    VornTest::ServiceStandIn standIn;
    std::string film;
};

TEST_F(StandInCatalogue, listsEachItemWithItsTypeTitleAndPicture)
{
    const VornTest::ServiceAccount account = standIn.accountCopy();
    // Stops the test on a wrong count, since the lines below index both entries.
    ASSERT_EQ(account.content.size(), 2u);
    const Poco::JSON::Object::Ptr film = account.content[0].record;
    EXPECT_EQ(film->getValue<std::string>("ContentType"), "vornDVD_HD");
    EXPECT_EQ(film->getValue<std::string>("Title"), "The Film");
    EXPECT_EQ(film->getValue<std::string>("PictureURL"), standIn.url("pictures/cover.png"));
    EXPECT_EQ(film->getObject("Tagging")->getValue<std::string>("Year"), "2024");
    EXPECT_EQ(film->getObject("Tagging")->getArray("ChapterDetails")->size(), 1u);
    const Poco::JSON::Object::Ptr book = account.content[1].record;
    // The book has neither picture nor people in the catalogue. Its record still carries
    // PictureURL and Entries, with an empty text and an empty array, so readers need not expect
    // them to be missing.
    EXPECT_EQ(book->getValue<std::string>("PictureURL"), "");
    EXPECT_EQ(book->getObject("Tagging")->getArray("Entries")->size(), 0u);
}

// Content files come alike at once and at a set rate, as over a slow line.
class StandInCatalogueRates : public StandInCatalogue, public ::testing::WithParamInterface<Poco::UInt64> {};

TEST_P(StandInCatalogueRates, servesFilesAndPicturesWithByteRanges)
{
    standIn.setFileRate(GetParam());
    // Items are numbered from 1 in catalogue order, so 1 is the film and 2 the book.
    const std::string url = standIn.url("files/1/lutMovieHD");
    const Answer whole = get(url);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, film);

    struct RangeCase {
        std::string range;
        int status;
        std::string contentRange;
        std::string body;
    };
    // Both ends of a range are inclusive, so 0-1 is two bytes. An end beyond the file is cut to
    // the last byte: 995-2000 gives 995-999. "-3" means the last three bytes, 997-999. A start at
    // the file's size of 1000, or an end before the start, gives 416 with only the size in
    // Content-Range.
    for (const RangeCase& c : {RangeCase{"bytes=0-1", 206, "bytes 0-1/1000", film.substr(0, 2)},
             RangeCase{"bytes=990-", 206, "bytes 990-999/1000", film.substr(990)},
             RangeCase{"bytes=995-2000", 206, "bytes 995-999/1000", film.substr(995)},
             RangeCase{"bytes=-3", 206, "bytes 997-999/1000", film.substr(997)},
             RangeCase{"bytes=1000-", 416, "bytes */1000", ""}, RangeCase{"bytes=9-2", 416, "bytes */1000", ""}}) {
        const Answer part = get(url, c.range);
        EXPECT_EQ(part.status, c.status) << c.range;
        EXPECT_EQ(part.contentRange, c.contentRange) << c.range;
        EXPECT_EQ(part.body, c.body) << c.range;
    }

    const Answer picture = get(standIn.url("pictures/cover.png"));
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");
    // A picture the catalogue does not name and an item number past its two entries are both
    // answered with 404.
    EXPECT_EQ(get(standIn.url("pictures/other.png")).status, 404);
    EXPECT_EQ(get(standIn.url("files/99/lutMovieHD")).status, 404);
}

INSTANTIATE_TEST_SUITE_P(FileRates, StandInCatalogueRates, ::testing::Values(Poco::UInt64(0), Poco::UInt64(100000)),
    [](const ::testing::TestParamInfo<Poco::UInt64>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, hence words in
        // place of the rates.
        return info.param == 0 ? std::string("AtOnce") : std::string("OverASlowLine");
    });

TEST_F(StandInCatalogue, downloadAnswerNamesTheItemsFileType)
{
    // The request below carries no credentials, so the account must stop asking for them first.
    standIn.editAccount([](VornTest::ServiceAccount& account) { account.requireAuthorization = false; });
    const Poco::URI uri(standIn.url("api2/download.json"));
    Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, uri.getPath(), Poco::Net::HTTPMessage::HTTP_1_1);
    const std::string body = R"({"projectID": 2, "localUploadType": "lutEPub", "screenSize": 0, "licenseType": "Play"})";
    // The headers leave with sendRequest, before the body is streamed, so the length has to be set
    // by then.
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    request.setContentType("application/json");
    session.sendRequest(request) << body;
    Poco::Net::HTTPResponse response;
    const Poco::JSON::Object::Ptr answer =
        Poco::JSON::Parser().parse(session.receiveResponse(response)).extract<Poco::JSON::Object::Ptr>();
    EXPECT_EQ(answer->getValue<std::string>("fileType"), "lutEPub");
    EXPECT_EQ(answer->getValue<std::string>("url"), standIn.url("files/2/lutEPub"));
    // Follows the link to show that it really serves the item. The book's entry points at the
    // film's file, hence the comparison with film.
    EXPECT_EQ(get(answer->getValue<std::string>("url")).body, film);
}

TEST(StandInCatalogueFile, aMissingContentFileIsAnError)
{
    VornTest::TempDir dir;
    dir.write("catalogue.json",
        R"({"items": [{"title": "T", "contentType": "eBook", "fileType": "lutEPub", "file": "gone.epub"}]})");
    VornTest::ServiceAccount account;
    // The catalogue itself is readable and only gone.epub is absent, so the error comes when the
    // catalogue is added and not at a later download.
    EXPECT_THROW(VornTest::addCatalogue(account, dir.file("catalogue.json"), "http://127.0.0.1:1/"),
        Poco::FileNotFoundException);
    // For a missing catalogue only the broader FileException is required, the base class of
    // FileNotFoundException.
    EXPECT_THROW(VornTest::addCatalogue(account, dir.file("none.json"), "http://127.0.0.1:1/"), Poco::FileException);
}

} // namespace
