/*
 * Covers loading a small XML meta file into a list of named values and reading them back. Loading,
 * whether from text, a local path or a background task, replaces the previous contents, and a
 * rejected document leaves the object empty. Lookups ignore the case of names and fall back to
 * defaults for a missing action or version. URLs with a network scheme are refused, so none of the
 * tests needs a server.
 */
#include "files/VornMetaFile.h"
#include "support/TempDir.h"

#include <Poco/Exception.h>
#include <Poco/SAX/SAXException.h>

#include <gtest/gtest.h>

namespace {

const char* const movieMeta =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<MetaVornDVD version=\"1\">\n"
    "  <VornUrl>Movie/film.zip</VornUrl>\n"
    "  <ContentID>12345</ContentID>\n"
    "  <Action>PLAY</Action>\n"
    "  <Note>first</Note><Note>second</Note>\n"
    "  <Empty/>\n"
    "  <Nested><Inner>x</Inner></Nested>\n"
    "  <MetaBasePath>from the file</MetaBasePath>\n"
    "  <VersionNeeded>1,002</VersionNeeded>\n"
    "</MetaVornDVD>\n";

TEST(VornMetaFile, keepsEveryChildWithContentInDocumentOrder)
{
    Zida::VornMetaFile meta;
    meta.loadData(movieMeta);
    EXPECT_EQ(meta.get("vornurl"), "Movie/film.zip");
    EXPECT_EQ(meta.get(Zida::VornMetaFile::VORN_CONTENT_ID), "12345");
    EXPECT_EQ(meta.get("Note"), "first");
    EXPECT_FALSE(meta.has("Empty"));
    // An element that holds only child elements is kept with an empty value, whereas one without
    // any content is dropped.
    EXPECT_TRUE(meta.has("Nested"));
    EXPECT_EQ(meta.get("Nested"), "");
    EXPECT_EQ(meta.requiredVersion(), 1002);
    EXPECT_TRUE(meta.isAction(Zida::VornMetaFile::ACTION_PLAY));
    EXPECT_FALSE(meta.isAction(Zida::VornMetaFile::ACTION_DOWNLOAD));

    std::vector<std::string> notes;
    // Entries with the same name are adjacent and keep document order, so the walk can stop at the
    // first different name. The end must be tested before the iterator is dereferenced.
    for (auto it = meta.find("Note"); it != meta.end() && it->first == "Note"; ++it)
        notes.push_back(it->second);
    EXPECT_EQ(notes, (std::vector<std::string>{"first", "second"}));
}

TEST(VornMetaFile, defaultsWhenActionAndVersionAreMissing)
{
    Zida::VornMetaFile meta;
    meta.loadData("<MetaVornDVD><VornUrl>a</VornUrl></MetaVornDVD>");
    EXPECT_EQ(meta.action(), "download");
    EXPECT_EQ(meta.requiredVersion(), 0);

    // The bad number does not disturb loading; it raises only when the version is asked for.
    meta.loadData("<MetaVornDVD><VersionNeeded>two</VersionNeeded></MetaVornDVD>");
    EXPECT_FALSE(meta.has("VornUrl"));
    EXPECT_THROW(meta.requiredVersion(), Poco::SyntaxException);
}

TEST(VornMetaFile, rejectsDocumentsThatAreNotMetaFiles)
{
    Zida::VornMetaFile meta;
    meta.loadData(movieMeta);
    // The root must be the very first node: a comment ahead of it is enough to reject an otherwise
    // good document.
    for (const char* text : {"<!-- made by hand --><MetaVornDVD><VornUrl>a</VornUrl></MetaVornDVD>",
                             "<Other><VornUrl>a</VornUrl></Other>"}) {
        try {
            meta.loadData(text);
            FAIL() << text;
        } catch (const Poco::Exception& e) {
            EXPECT_EQ(e.message(), "Invalid VornMetaFile");
        }
        EXPECT_TRUE(meta.empty());
    }
    EXPECT_THROW(meta.loadData("<MetaVornDVD><VornUrl>a</MetaVornDVD>"), Poco::XML::SAXParseException);
    EXPECT_THROW(meta.loadData(""), Poco::Exception);
}

TEST(VornMetaFile, loadsLocalFilesAndRecordsTheirFolder)
{
    VornTest::TempDir dir;
    const std::string path = dir.write("DISC/Movie.vrxi", movieMeta);
    Zida::VornMetaFile meta;
    meta.loadUrl(path);
    // The folder wins over the MetaBasePath element that the file itself contains, and it ends
    // with a slash.
    EXPECT_EQ(meta.get(Zida::VornMetaFile::META_BASE_PATH), dir.file("DISC/"));
    EXPECT_EQ(meta.get("ContentID"), "12345");

    EXPECT_THROW(meta.loadUrl(dir.file("DISC/missing.vrxi")), Poco::FileNotFoundException);

    Zida::VornMetaFile async;
    // Without the wait, the values could be read while the background load is still running.
    async.loadUrlAsync(path).wait();
    EXPECT_EQ(async.get("VornUrl"), "Movie/film.zip");
}

TEST(VornMetaFile, neverFetchesOverTheNetwork)
{
    Zida::VornMetaFile meta;
    for (const char* location : {"http://127.0.0.1:1/x.vrxi", "vrtp://127.0.0.1:1/x.vrxi"}) {
        try {
            meta.loadUrl(location);
            FAIL() << location;
        } catch (const Poco::Exception& e) {
            // The message shows that the scheme was refused; an attempted connection would fail
            // with a different error.
            EXPECT_EQ(e.message(), "Unsupported URL scheme");
        }
    }
}

TEST(VornMetaFile, base64BreaksLinesAfter72Characters)
{
    EXPECT_EQ(Zida::VornMetaFile::encodeBase64(""), "");
    EXPECT_EQ(Zida::VornMetaFile::encodeBase64("ab"), "YWI=");
    const std::string encoded = Zida::VornMetaFile::encodeBase64(std::string(60, 'x'));
    // 60 bytes are 20 groups of three and give 80 characters. One line break after the 72nd adds
    // two, and none follows the last 8.
    ASSERT_EQ(encoded.size(), 80u + 2u);
    EXPECT_EQ(encoded.substr(72, 2), "\r\n");
    EXPECT_EQ(encoded.find('\r'), 72u);
}

} // namespace
