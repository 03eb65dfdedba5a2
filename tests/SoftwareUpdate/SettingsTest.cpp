/*
 * Exercises SUSettings on small XML files that are written into a temporary folder. Each test
 * writes its file first and builds the settings object afterwards, because constructing one on a
 * missing or malformed file throws. The lookups take element paths with optional attribute
 * filters, and results are turned into UTF-8 strings before they are compared.
 */
#include "SUSettings.h"

#include "SoftwareUpdate/support/UpdaterTestSupport.h"
#include "support/TempDir.h"

#include <Poco/Exception.h>
#include <Poco/File.h>

#include <gtest/gtest.h>

#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace {

std::string text(const wxString& value)
{
    return std::string(value.utf8_str());
}

class SettingsTest : public ::testing::Test {
protected:
    VornTest::TempDir dir;

    // A settings file in App.app/Contents/Resources below the temporary folder.
    std::string bundleSettings(const std::string& raw)
    {
        // The folder has to exist before writeSettings runs: it opens an output stream, which
        // creates a file but no directories.
        Poco::File(dir.file("App.app/Contents/Resources")).createDirectories();
        return SUTest::writeSettings(dir.file("App.app/Contents/Resources"), {}, raw);
    }
};

} // namespace

TEST_F(SettingsTest, ReadsValuesByKey)
{
    const std::string path = SUTest::writeSettings(dir.path(), {{"InfoURL", "https://updates.example.test/info?Component=App"},
                                                                {"AppVersion", "  1.2.3.4 "},
                                                                {"Key", "<![CDATA[-----BEGIN RSA PUBLIC KEY-----]]>"}},
                                                   "  <AppVersionRef type=\"file\">version.txt</AppVersionRef>\n"
                                                   "  <Empty><Child>x</Child></Empty>\n"
                                                   "  <Mixed><Child>x</Child>first<Child>y</Child>second</Mixed>\n");
    const SUSettings settings(wxString::FromUTF8(path));
    EXPECT_EQ(text(settings.Get("InfoURL")), "https://updates.example.test/info?Component=App");
    EXPECT_EQ(text(settings.Get("AppVersion")), "  1.2.3.4 ");
    EXPECT_EQ(text(settings.Get("Key")), "-----BEGIN RSA PUBLIC KEY-----");
    EXPECT_EQ(text(settings.Get("AppVersionRef/@type")), "file");
    EXPECT_EQ(text(settings.Get("AppVersionRef[@type='file']")), "version.txt");
    // The element exists, but its type attribute is "file", so the filter matches nothing. A
    // failed match reads as an empty string, just like a missing key.
    EXPECT_EQ(text(settings.Get("AppVersionRef[@type='bundle']")), "");
    EXPECT_EQ(text(settings.Get("Missing")), "");
    EXPECT_EQ(text(settings.Get("Empty")), "");
    // Get returns the first text that belongs to the element itself: "x" sits inside a child and
    // is skipped, and "second" comes after another child.
    EXPECT_EQ(text(settings.Get("Mixed")), "first");
    EXPECT_EQ(text(settings.GetSettingsPath()), path);
}

TEST_F(SettingsTest, ResolvesPathsAgainstTheSettingsFolder)
{
    const std::string path = bundleSettings("  <AppVersionRef type=\"file\">../Info/version.txt</AppVersionRef>\n"
                                            "  <Absolute>" + dir.file("abs.txt") + "</Absolute>\n"
                                            "  <FromVariable>${SU_TEST_FOLDER}/abs.txt</FromVariable>\n");
    // The variable is set for the whole process and stays set after the test.
    wxSetEnv("SU_TEST_FOLDER", wxString::FromUTF8(dir.path()));
    const SUSettings settings(wxString::FromUTF8(path));
    // A path is returned when its file exists; otherwise the result is empty. The same settings
    // object finds the file further down, so existence is checked at the call and not at
    // construction.
    EXPECT_EQ(text(settings.GetPath("AppVersionRef[@type='file']")), "") << "missing file";
    EXPECT_EQ(text(settings.GetPath("Missing")), "");

    Poco::File(dir.file("App.app/Contents/Info")).createDirectories();
    dir.write("App.app/Contents/Info/version.txt", "1.0\n");
    dir.write("abs.txt", "x");
    // "../Info/version.txt" starts from App.app/Contents/Resources, and the ".." is folded away in
    // the result.
    EXPECT_EQ(text(settings.GetPath("AppVersionRef[@type='file']")), dir.file("App.app/Contents/Info/version.txt"));
    EXPECT_EQ(text(settings.GetPath("Absolute")), dir.file("abs.txt"));
    EXPECT_EQ(text(settings.GetPath("FromVariable")), dir.file("abs.txt"));
}

TEST_F(SettingsTest, ListsEveryNodeInDocumentOrder)
{
    const SUSettings settings(wxString::FromUTF8(SUTest::writeSettings(
        dir.path(), {}, "  <Dependencies><file>lib/a.so</file><file>b.dat</file></Dependencies>\n")));
    const wxArrayString files = settings.GetList("Dependencies/file");
    // Fatal on purpose, since the lines below index both elements.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(text(files[0]), "lib/a.so");
    EXPECT_EQ(text(files[1]), "b.dat");
    EXPECT_TRUE(settings.GetList("Other/file").empty());
}

TEST_F(SettingsTest, EmptyNameMeansTheResourcesFile)
{
    EXPECT_EQ(text(SUSettings::GetSettingsFileName("")),
              text(wxStandardPaths::Get().GetResourcesDir()) + "/SoftwareUpdate.xml");
    // A name that is given comes back unchanged: the ".." is not folded here.
    EXPECT_EQ(text(SUSettings::GetSettingsFileName("relative/../x.xml")), "relative/../x.xml");
}

TEST_F(SettingsTest, UnreadableOrMalformedFilesThrow)
{
    EXPECT_THROW(SUSettings(wxString::FromUTF8(dir.file("none.xml"))), Poco::FileNotFoundException);
    dir.write("bad.xml", "<SoftwareUpdateInfo><InfoURL>x</SoftwareUpdateInfo>");
    try {
        SUSettings settings(wxString::FromUTF8(dir.file("bad.xml")));
        ADD_FAILURE() << "malformed settings accepted";
    } catch (const Poco::Exception& e) {
        // rfind with position 0 can match at the very start alone, so this is a "starts with"
        // test.
        EXPECT_EQ(e.message().rfind("XML Error", 0), 0u) << e.message();
    }
}
