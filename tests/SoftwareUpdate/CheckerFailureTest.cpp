/*
 * Checks how an update check ends when the signature, the key or the server's replies are wrong,
 * with a few accepted signatures for contrast. A case changes the settings, builds a checker from
 * them, prepares the server's replies and runs the check; then it reads the status, the
 * description and what was stored in the configuration. The configuration outlives a single
 * checker, so cases that loop must reset or verify the entries an earlier round could have left.
 * Both suite names are aliases of one fixture class and differ only in the reported name.
 */
#include "SoftwareUpdate/support/CheckerFixture.h"

#include <gtest/gtest.h>

using SUTest::CheckerFixture;
using SUTest::Reply;

namespace {

std::string text(const wxString& value)
{
    // Copies the bytes out of the temporary UTF-8 buffer, which is gone at the end of the
    // statement.
    return std::string(value.utf8_str());
}

} // namespace

using CheckerSignature = CheckerFixture;

TEST_F(CheckerSignature, AcceptsGoodSignaturesWithEitherKeyForm)
{
    for (const std::string& key : {SUTest::testKey().publicPkcs1, SUTest::testKey().publicX509}) {
        settings["Key"] = key;
        // The first round stores the offered version with its file. Unless that version is
        // overwritten, the second round could reuse the file instead of downloading with the other
        // key form.
        config.write("SoftwareUpdateDownloadVersion", "");
        makeChecker();
        serveSigned();
        runCheck();
        EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::RestartToFinish) << description();
    }
}

TEST_F(CheckerSignature, RefusesPackagesThatDoNotVerify)
{
    struct Case {
        const char* name;
        std::string signature;
        std::string expected;
    };
    const std::string other = SUTest::packageBytes(1000);
    // The last row expects only the common prefix, because its message comes from the decoding and
    // not from the comparison of signatures.
    const Case cases[] = {
        {"signed by another key", SUTest::otherKey().sign(package), "Update Error: Update signature could not be verified"},
        {"signature of other bytes", SUTest::testKey().sign(other), "Update Error: Update signature could not be verified"},
        {"no signature", "", "Update Error: Update signature could not be verified"},
        {"not Base64", "!!!not base64!!!", "Update Error: "},
    };
    // These stand for an earlier good download. Version 1.5 differs from the offered 2.0, so it is
    // not reused, and a refused package must not overwrite either entry.
    config.write("SoftwareUpdateDownloadVersion", "1.5");
    config.write("SoftwareUpdateDownloadBin", "/earlier/package.deb");
    for (const Case& c : cases) {
        makeChecker();
        Reply reply;
        reply.body = package;
        serve("2.0", c.signature, reply);
        runCheck();
        EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::Error) << c.name;
        // A search backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(description().rfind(c.expected, 0), 0u) << c.name << ": " << description();
        EXPECT_EQ(config.read("SoftwareUpdateDownloadVersion"), "1.5") << c.name;
        EXPECT_EQ(config.read("SoftwareUpdateDownloadBin"), "/earlier/package.deb") << c.name;
    }
}

TEST_F(CheckerSignature, WithoutAKeyNothingIsVerified)
{
    settings["Key"] = "";
    makeChecker();
    Reply reply;
    reply.body = package;
    serve("2.0", SUTest::otherKey().sign("something else"), reply);
    runCheck();
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::RestartToFinish) << description();
}

TEST_F(CheckerSignature, AKeyThatDoesNotLoadIsAnError)
{
    settings["Key"] = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----";
    makeChecker();
    serveSigned();
    runCheck();
    EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::Error);
    // The path is set once the file has been fetched, before the key is tried. The configuration
    // entry checked next is written only for a package that passed.
    EXPECT_EQ(text(checker->GetPackagePath()).empty(), false) << "downloaded, then refused";
    EXPECT_EQ(config.read("SoftwareUpdateDownloadBin"), "");
}

using CheckerServerFailure = CheckerFixture;

TEST_F(CheckerServerFailure, EndsInAnErrorWithAReason)
{
    struct Case {
        const char* name;
        std::function<void(SUTest::UpdateServer&, const std::string&)> arrange;
        std::string expected;
    };
    const std::string pkg = package;
    const std::string signature = SUTest::testKey().sign(package);
    const auto serveInfo = [](SUTest::UpdateServer& server, const std::string& body) {
        Reply info;
        info.body = body;
        server.set("/info.xml", info);
    };
    const auto servePackage = [](SUTest::UpdateServer& server, Reply reply) { server.set("/files/update.deb", reply); };
    // The rows follow a check from the information document to the package's last byte, so a later
    // row needs valid replies for the steps before it. The first row arranges nothing, which
    // leaves the fresh server without a document.
    const Case cases[] = {
        {"document missing", [](SUTest::UpdateServer&, const std::string&) {}, "Update Error: "},
        {"malformed document",
         [&](SUTest::UpdateServer& server, const std::string&) { serveInfo(server, "<SoftwareUpdate><AppVersion>2.0"); },
         "Update Error: Exception: XML Error"},
        {"oversized document",
         [&](SUTest::UpdateServer& server, const std::string&) {
             // Well-formed XML, so only its size can refuse it: 2097152 spaces and 33 characters
             // of tags make 2097185 bytes.
             serveInfo(server, "<SoftwareUpdate>" + std::string(2 * 1024 * 1024, ' ') + "</SoftwareUpdate>");
         },
         "Update information too large"},
        {"no offered version",
         [&](SUTest::UpdateServer& server, const std::string&) { serveInfo(server, "<SoftwareUpdate/>"); },
         "Update Error: Application exception: Invalid version string"},
        {"newer format",
         [&](SUTest::UpdateServer& server, const std::string& sig) {
             // The last argument carries its own leading space because it is an attribute to be
             // added to a tag.
             serveInfo(server, SUTest::information("2.0", "/files/update.deb", sig, " version=\"2\""));
         },
         "Update Error: Software update version 2 unsupported"},
        {"package missing",
         [&](SUTest::UpdateServer& server, const std::string& sig) {
             serveInfo(server, SUTest::information("2.0", "/files/update.deb", sig));
         },
         "Update Error: "},
        {"no content length",
         [&](SUTest::UpdateServer& server, const std::string& sig) {
             serveInfo(server, SUTest::information("2.0", "/files/update.deb", sig));
             Reply reply;
             reply.body = pkg;
             // A chunked reply carries no Content-Length header, so the checker cannot know the
             // package's size beforehand.
             reply.chunked = true;
             servePackage(server, reply);
         },
         "Update Error: Content length unknown"},
        {"body ends early",
         [&](SUTest::UpdateServer& server, const std::string& sig) {
             serveInfo(server, SUTest::information("2.0", "/files/update.deb", sig));
             Reply reply;
             reply.body = pkg;
             // The server promises 70000 bytes more than it sends. The missing rest must end in a
             // read error, not in a short file taken as complete.
             reply.announcedLength = static_cast<long long>(pkg.size()) + 70000;
             servePackage(server, reply);
         },
         "Update Error: HTTP read error"},
    };
    for (const Case& c : cases) {
        // A new server for each row keeps replies of the row before from answering. Its address is
        // new too, so InfoURL has to be set before the checker is built.
        SUTest::UpdateServer fresh;
        settings["InfoURL"] = fresh.url("/info.xml");
        makeChecker();
        c.arrange(fresh, signature);
        runCheck();
        EXPECT_EQ(checker->GetStatus(), SUUpdateChecker::Error) << c.name;
        EXPECT_EQ(description().rfind("Update Error: ", 0), 0u) << c.name << ": " << description();
        EXPECT_NE(description().find(c.expected), std::string::npos) << c.name << ": " << description();
        // Two rows expect nothing beyond the prefix of 14 characters; this makes them carry a
        // reason as well.
        EXPECT_GT(description().size(), std::string("Update Error: ").size()) << c.name;
        EXPECT_EQ(checker->GetProgress(), -1) << c.name;
    }
}

TEST_F(CheckerServerFailure, NoInformationAddress)
{
    settings["InfoURL"] = "";
    makeChecker();
    runCheck();
    EXPECT_EQ(description(), "Update Error: InfoURL not specified");
}
