/*
 * Tests the way from a medium's meta files to the content they name, and the limits on the XML
 * they may hold. A ProtectedMediaHelper lists the meta files when it is built; getNextMetaFile
 * then walks them from nextMetaFile on and returns the next acceptable content path, or an empty
 * string at the end. Locations that leave the root are refused, by name through resolveBelow and,
 * without a base path, by following links too. The last part loads VornMetaFile directly with
 * documents that are too deep, too large or use entities.
 */
#include "files/ProtectedMediaHelper.h"
#include "files/VornMetaFile.h"

#include "support/TempDir.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/SAX/SAXException.h>
#include <Poco/XML/XMLException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

using Zida::ProtectedMediaHelper;
using Zida::VornMetaFile;

// Nothing is escaped, so extra can carry whole elements, and url must be plain text that is valid
// in XML.
std::string metaFile(const std::string& url, const std::string& extra = std::string())
{
    return "<?xml version=\"1.0\"?><MetaVornDVD><VornUrl>" + url + "</VornUrl>" + extra + "</MetaVornDVD>";
}

// A medium (disc, volume or folder) in a temporary folder.
class Medium : public ::testing::Test {
protected:
    Medium() { Poco::File(root()).createDirectories(); }

    std::string root() const { return dir.file("DISC"); }
    std::string put(const std::string& name, const std::string& bytes) const { return dir.write("DISC/" + name, bytes); }

    // The callback writes to this fixture's list, so the helper must not outlive the test. An
    // empty base path means that content is looked up below the root.
    ProtectedMediaHelper helper(const std::string& basePath = std::string())
    {
        return ProtectedMediaHelper(nullptr, root(), basePath, [this](const std::string& path) { announced.push_back(path); });
    }

    VornTest::TempDir dir;
    std::vector<std::string> announced;
    VornMetaFile meta;
};

TEST_F(Medium, findsMetaFilesByExtensionIgnoringCaseInListingOrder)
{
    put("a.VRXI", metaFile("a.mp4"));
    put("b.vrxi", metaFile("b.mp4"));
    put("c.xml", metaFile("c.mp4"));
    std::vector<std::string> listing;
    Poco::File(root()).list(listing);
    // The order of a directory listing is up to the file system, so the expected order comes from
    // the same listing instead of from the names.
    listing.erase(std::remove(listing.begin(), listing.end(), "c.xml"), listing.end());

    const ProtectedMediaHelper found = helper();

    ASSERT_EQ(found.metaFiles.size(), 2u);
    for (std::size_t i = 0; i < listing.size(); ++i)
        EXPECT_EQ(found.metaFiles[i], root() + "/" + listing[i]);
    // The medium is announced once, not once for each meta file.
    EXPECT_EQ(announced, std::vector<std::string>{root()});
}

TEST_F(Medium, aMissingFolderOrOneWithoutMetaFilesAnnouncesNoDisc)
{
    put("c.xml", metaFile("c.mp4"));
    EXPECT_TRUE(helper().metaFiles.empty());
    EXPECT_TRUE(ProtectedMediaHelper(nullptr, dir.file("none"), "", [this](auto& p) { announced.push_back(p); })
                    .metaFiles.empty());
    EXPECT_TRUE(announced.empty());
}

TEST_F(Medium, handsOutExistingContentAndSkipsMissingContent)
{
    put("1.vrxi", metaFile("missing.mp4", "<DigitalCopyCode>CODE-0</DigitalCopyCode>"));
    put("2.vrxi", metaFile("film.mp4", "<DigitalCopyCode>CODE-1</DigitalCopyCode><Action>PLAY</Action>"));
    put("film.mp4", "film");
    ProtectedMediaHelper media = helper();
    // Sorting puts the file with the missing content first, so the first call has to skip it.
    std::sort(media.metaFiles.begin(), media.metaFiles.end());

    EXPECT_EQ(media.getNextMetaFile(meta), root() + "/film.mp4");
    // The file says PLAY, so the match ignores case.
    EXPECT_TRUE(meta.isAction("play"));
    EXPECT_EQ(media.digitalCopyCode, "CODE-1");
    EXPECT_EQ(media.getNextMetaFile(meta), "");

    // Just the file with the missing content is left. The code stays CODE-1, so neither reset()
    // nor a skipped file changes it.
    media.metaFiles.pop_back();
    media.reset();
    EXPECT_EQ(media.getNextMetaFile(meta), "");
    EXPECT_EQ(media.digitalCopyCode, "CODE-1");
}

TEST_F(Medium, withABasePathTheFileSystemIsNotAsked)
{
    put("1.vrxi", metaFile("later/film.mp4"));
    const std::string base = dir.file("Base");
    ProtectedMediaHelper media = helper(base);

    // The base path replaces the root both in the announcement and in the result. The film was
    // never written, yet its path is handed out.
    EXPECT_EQ(announced, std::vector<std::string>{base});
    EXPECT_EQ(media.getNextMetaFile(meta), base + "/later/film.mp4");
    EXPECT_EQ(media.digitalCopyCode, "");
}

struct Location {
    const char* url;
    const char* resolved; // below the root; empty: refused
};

// GoogleTest would otherwise print the parameter as raw bytes.
void PrintTo(const Location& c, std::ostream* os)
{
    *os << c.url;
}

class NamedLocation : public ::testing::TestWithParam<Location> {};

TEST_P(NamedLocation, mustStayBelowTheRoot)
{
    // A refused location must give an empty string, not the bare root. The second spelling of the
    // root has to lead to the same result, so the root is normalised as well.
    const std::string expected = *GetParam().resolved ? std::string("/media/DISC/") + GetParam().resolved : "";
    EXPECT_EQ(ProtectedMediaHelper::resolveBelow("/media/DISC", GetParam().url), expected);
    EXPECT_EQ(ProtectedMediaHelper::resolveBelow("/media/./DISC/", GetParam().url), expected);
}

// Dots are resolved before the comparison: video/../film.mp4 stays inside, video/../../secret does
// not. /media/DISC2 begins with the same characters as /media/DISC but is not below it, so
// comparing prefixes alone would not do. The root itself is no content either.
INSTANTIATE_TEST_SUITE_P(ProtectedMediaHelper, NamedLocation,
    ::testing::Values(Location{"film.mp4", "film.mp4"}, Location{"./video/../film.mp4", "film.mp4"},
        Location{"video//film.mp4", "video/film.mp4"}, Location{"/media/DISC/video/film.mp4", "video/film.mp4"},
        Location{"/media/DISC/../DISC/film.mp4", "film.mp4"}, Location{"../secret", ""},
        Location{"video/../../secret", ""}, Location{"../DISC2/film.mp4", ""}, Location{"/etc/passwd", ""},
        Location{"/media/DISC2/film.mp4", ""}, Location{"/media/DISC", ""}, Location{".", ""}, Location{"", ""},
        Location{"../../../../../../etc/passwd", ""}));

TEST_F(Medium, contentOutsideTheRootIsSkipped)
{
    dir.write("secret.txt", "secret");
    put("1.vrxi", metaFile("../secret.txt"));
    put("2.vrxi", metaFile(dir.file("secret.txt")));
    // The link's name lies below the root; only following it shows that its target does not.
    put("3.vrxi", metaFile("link.txt"));
    std::filesystem::create_symlink(dir.file("secret.txt"), root() + "/link.txt");

    ProtectedMediaHelper media = helper();
    EXPECT_EQ(media.metaFiles.size(), 3u);
    EXPECT_EQ(media.getNextMetaFile(meta), "");

    // With a base path links are not followed, so the third file passes by its name while the
    // first two are still refused.
    ProtectedMediaHelper based = helper(dir.file("Base"));
    std::sort(based.metaFiles.begin(), based.metaFiles.end());
    EXPECT_EQ(based.getNextMetaFile(meta), dir.file("Base") + "/link.txt");
    EXPECT_EQ(based.getNextMetaFile(meta), "");
}

TEST_F(Medium, aLinkThatStaysOnTheMediumIsFollowed)
{
    Poco::File(root() + "/video").createDirectories();
    put("video/film.mp4", "film");
    // The relative target counts from the link's own folder. The result is the link's path, not
    // the target's.
    std::filesystem::create_symlink("video/film.mp4", root() + "/film.mp4");
    put("1.vrxi", metaFile("film.mp4"));

    EXPECT_EQ(helper().getNextMetaFile(meta), root() + "/film.mp4");
}

TEST_F(Medium, loadErrorsReachTheCallerAndTheFailingFileIsTriedAgain)
{
    put("1.vrxi", "<NotMeta><VornUrl>x</VornUrl></NotMeta>");
    ProtectedMediaHelper media = helper();

    EXPECT_THROW(media.getNextMetaFile(meta), Poco::Exception);
    // The index moves on only after a successful load, so a caller that carries on after the error
    // meets the same file again.
    EXPECT_EQ(media.nextMetaFile, 0u);
    EXPECT_THROW(media.getNextMetaFile(meta), Poco::Exception);
}

TEST_F(Medium, aMetaFileWithoutContentLocationFailsAfterMovingOn)
{
    put("1.vrxi", "<MetaVornDVD><Action>play</Action></MetaVornDVD>");
    ProtectedMediaHelper media = helper();

    EXPECT_THROW(media.getNextMetaFile(meta), Poco::NotFoundException);
    // This file loads, and the index advances before the missing location is noticed, so the next
    // call reaches the end.
    EXPECT_EQ(media.nextMetaFile, 1u);
    EXPECT_EQ(media.getNextMetaFile(meta), "");
}

TEST_F(Medium, malformedXMLGivesTheXMLError)
{
    put("1.vrxi", "<MetaVornDVD><VornUrl>x</MetaVornDVD>");
    ProtectedMediaHelper media = helper();
    EXPECT_THROW(media.getNextMetaFile(meta), Poco::XML::SAXParseException);
}

} // namespace

namespace {

// The depth counts the elements inside the root: nested(2) holds one a within another.
std::string nested(int depth)
{
    std::string xml = "<MetaVornDVD><VornUrl>x</VornUrl>";
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    return xml + "</MetaVornDVD>";
}

// Each level refers ten times to the one below. e0 has 10 characters, e1 100, and e8 reaches
// 1,000,000,000, from a document of less than 1 KB.
std::string entityBomb()
{
    std::string dtd = "<!ENTITY e0 \"0123456789\">";
    for (int level = 1; level < 9; ++level) {
        dtd += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            dtd += "&e" + std::to_string(level - 1) + ";";
        dtd += "\">";
    }
    return "<?xml version=\"1.0\"?><!DOCTYPE MetaVornDVD [" + dtd + "]><MetaVornDVD><VornUrl>&e8;</VornUrl></MetaVornDVD>";
}

struct HostileMetaFile {
    const char* name;
    // A function, so that a large text is built when its test runs and not when the cases are
    // registered.
    std::function<std::string()> text;
};

void PrintTo(const HostileMetaFile& c, std::ostream* os)
{
    *os << c.name;
}

class HostileMeta : public ::testing::TestWithParam<HostileMetaFile> {};

TEST_P(HostileMeta, isRefusedWithAnXMLError)
{
    VornMetaFile meta;
    EXPECT_THROW(meta.loadData(GetParam().text()), Poco::XML::XMLException);
    // A refused document must leave nothing half loaded behind.
    EXPECT_TRUE(meta.empty());
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(VornMetaFile, HostileMeta,
    ::testing::Values(HostileMetaFile{"deeply_nested", [] { return nested(300000); }},
        HostileMetaFile{"entity_expansion", entityBomb},
        HostileMetaFile{"external_entity",
            [] {
                return std::string("<?xml version=\"1.0\"?><!DOCTYPE MetaVornDVD [<!ENTITY x SYSTEM "
                                   "\"file:///etc/hostname\">]><MetaVornDVD><VornUrl>&x;</VornUrl></MetaVornDVD>");
            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VornMetaFile, ordinaryNestingStillLoads)
{
    VornMetaFile meta;
    // The counterpart to the depth case above: a limit on nesting must still let 50 levels
    // through.
    meta.loadData(nested(50));
    EXPECT_EQ(meta.get("VornUrl"), "x");
    EXPECT_EQ(meta.get("a"), "");
}

TEST(VornMetaFile, filesBeyondTheSizeLimitAreNotReadWhole)
{
    VornTest::TempDir dir;
    // Spaces between elements are valid XML, so size is the only ground for refusal. 1,048,576 of
    // them plus the markup are too many, while 1,000,000 plus the markup fit.
    const std::string padding(1024 * 1024, ' ');
    const std::string large = dir.write("large.vrxi", metaFile("film.mp4", padding));
    // This device never ends, so the load can fail only if reading itself is bounded.
    std::filesystem::create_symlink("/dev/zero", dir.file("endless.vrxi"));
    const std::string fits = dir.write("fits.vrxi", metaFile("film.mp4", padding.substr(0, 1000000)));

    VornMetaFile meta;
    EXPECT_THROW(meta.loadUrl(large), Poco::XML::XMLException);
    EXPECT_THROW(meta.loadUrl(dir.file("endless.vrxi")), Poco::XML::XMLException);
    meta.loadUrl(fits);
    EXPECT_EQ(meta.get("VornUrl"), "film.mp4");
}

} // namespace
