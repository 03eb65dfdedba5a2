/*
 * Tests the zip report that accompanies a support request, from its creation on disk to its
 * delivery. Free functions pack and unpack archives and split the report texts into lines;
 * ReportFiles makes creators that write into the fixture's folder, and SupportReport adds a
 * loopback web server at which the diagnostic URLs are pointed. The sending tests release a report
 * to sendSupportRequest and wait through a TaskRecorder, since the outcome is known only when the
 * task has ended. Diagnostic URLs and default network settings outlive a test, so whatever changes
 * them puts them back.
 */
#include "CloudTestSupport.h"
#include "TaskRecorder.h"

#include "files/ZipArchive.h"
#include "files/ZipCreator.h"
#include "item/ContentItem.h"
#include "manager/SupportReportCreator.h"
#include "net/NetworkSettings.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Checksum.h>
#include <Poco/File.h>
#include <Poco/Format.h>
#include <Poco/Net/NetException.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

using Zida::ContentItem;
using Zida::ContentManager;
using Zida::SupportReportCreator;

namespace {

// The entries of a zip archive held in memory, by name.
std::map<std::string, std::string> entriesOf(const std::string& zipBytes)
{
    std::istringstream data(zipBytes);
    Zida::ZipArchive archive(data);
    std::map<std::string, std::string> entries;
    for (const auto& file : archive.files) {
        // Only a non-fatal check is possible here, because the ASSERT macros need a function that
        // returns void.
        EXPECT_EQ(file.compressionMethod, Zida::ZipArchiveFile::COMPRESSION_DEFLATED) << file.name;
        entries[file.name] = archive.getFileAsString(file.name);
    }
    return entries;
}

std::vector<std::string> linesOf(const std::string& text, const std::string& end)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // start moves past each line end, so after the last one it equals the text's size. "a\nb\n"
    // gives "a", then "b", and leaves start at 4. Text after the last line end is not added to the
    // lines, and the check below reports it.
    for (std::size_t found; (found = text.find(end, start)) != std::string::npos; start = found + end.size())
        lines.push_back(text.substr(start, found - start));
    EXPECT_EQ(start, text.size()) << "text does not end with a line end";
    return lines;
}

std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> matching;
    for (const auto& line : lines) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for the prefix.
        if (line.rfind(prefix, 0) == 0)
            matching.push_back(line);
    }
    return matching;
}

// A body whose CRC-32 has fewer than eight hexadecimal digits.
std::string bodyWithShortCRC(std::string& hex)
{
    // A checksum below 0x10000000 has a zero as its first of eight digits. About one body in
    // sixteen qualifies, so the loop ends soon. %x writes no leading zeros, so hex has at most
    // seven digits.
    for (int i = 0;; ++i) {
        const std::string body = Poco::format("sample image %d", i);
        Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
        crc.update(body);
        if (crc.checksum() < 0x10000000) {
            hex = Poco::format("%x", crc.checksum());
            return body;
        }
    }
}

std::string zipWith(const std::string& name, const std::string& content)
{
    std::ostringstream out;
    {
        // The archive is complete only after close, as a zip's central directory comes last. The
        // block also ends the creator before the bytes are taken from out.
        Zida::ZipCreator zip(out, false);
        zip.addEntry(name, content.size(), Zida::ZipArchiveFile::COMPRESSION_DEFLATED);
        zip << content;
        zip.close();
    }
    return out.str();
}

// A report of the manager's, written into the fixture's folder; no network.
class ReportFiles : public VornTest::CloudManager {
protected:
    std::string reportPath() const { return fixture.dir.file("Reports/SupportReport.zip"); }

    std::unique_ptr<SupportReportCreator> newReport()
    {
        // Existing folders are accepted, so a test may ask for several reports in turn.
        Poco::File(fixture.dir.file("Reports")).createDirectories();
        return std::make_unique<SupportReportCreator>(reportPath());
    }
};

// The network tests reach a web server of our own on a loopback port: each
// connection test keeps the port its URL names.
class SupportReport : public ReportFiles {
protected:
    SupportReport()
        : web(std::make_unique<VornTest::ServiceStandIn>())
    {
        imageBody = bodyWithShortCRC(imageCRC);
        web->route("/bucket/ProductImages/Sample_package.jpg", VornTest::standInReply(200, imageBody, "image/jpeg"));
        // Only the first URL has a route above, so its reply is the one whose status and CRC a
        // test can predict.
        SupportReportCreator::setDiagnosticURLs({web->url("bucket/ProductImages/Sample_package.jpg"),
            web->url("ProductImages/Sample_package.jpg?CT=1&filename=Sample_package.jpg"), web->url("/")});
        manager().setStatus(ContentManager::Ready);
    }

    ~SupportReport() override { SupportReportCreator::setDiagnosticURLs(defaults); }

    ContentItem* addLocalItem(const std::string& id, const std::string& fileBytes)
    {
        // The bytes are stored as given, so a test can add a damaged package as well as a sound
        // one. The file is written first because the item's uri refers to it.
        const std::string path = fixture.dir.write("Downloads/" + id + ".vornpackage", fileBytes);
        auto* item = new ContentItem(&manager());
        item->ContentId = id;
        item->Title = "Title " + id;
        item->StorageStatus = ContentItem::StoredLocally;
        item->uri = Zida::URI("file", "", path);
        manager().addItem(item, false);
        return item;
    }

    std::unique_ptr<VornTest::ServiceStandIn> web;
    std::string imageBody;
    std::string imageCRC;
    // Copied while the members are initialised, which is before the constructor body replaces the
    // URLs, so the destructor can restore the earlier ones.
    const SupportReportCreator::DiagnosticURLs defaults = SupportReportCreator::diagnosticURLs();
};

} // namespace

TEST_F(ReportFiles, isWrittenOnlyWhenClosed)
{
    // An older file at the target shows whether it is touched before close.
    fixture.dir.write("Reports/SupportReport.zip", "old report");
    fixture.dir.write("app.log", "line 1\nline 2\n");
    {
        auto report = newReport();
        report->add(fixture.dir.file("app.log"), "");
        report->add(fixture.dir.file("app.log"), "logs/renamed.log");
        // A failed add must not spoil the report: the stream below is still added to it.
        EXPECT_THROW(report->add(fixture.dir.file("missing.log"), ""), Poco::FileNotFoundException);
        std::istringstream extra("from a stream");
        report->add(extra, "extra.txt");
        EXPECT_EQ(VornTest::readFile(reportPath()), "old report");
    }
    // The first report was destroyed without close, so the older file has survived it.
    EXPECT_EQ(VornTest::readFile(reportPath()), "old report");

    auto report = newReport();
    // With an empty name the entry takes the file's own name, here app.log.
    report->add(fixture.dir.file("app.log"), "");
    report->close();
    report.reset();
    const auto entries = entriesOf(VornTest::readFile(reportPath()));
    // One entry only: the three added to the abandoned report have not been carried over.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at("app.log"), "line 1\nline 2\n");
    std::vector<std::string> leftovers;
    Poco::File(fixture.dir.file("Reports")).list(leftovers);
    // Comparing the whole listing also catches a working file left beside the target.
    EXPECT_EQ(leftovers, std::vector<std::string>{"SupportReport.zip"});
}

TEST_F(ReportFiles, aDiscardedReportLeavesNoFile)
{
    // Without a file at the target beforehand, an unclosed report must neither create one nor
    // leave a working file.
    newReport().reset();
    std::vector<std::string> leftovers;
    Poco::File(fixture.dir.file("Reports")).list(leftovers);
    EXPECT_TRUE(leftovers.empty());
}

TEST_F(SupportReport, networkDiagnosticsTestEveryHostAndKeepTheirText)
{
    // Shorter than the server's read time-out (10 s): an https attempt on
    // the plain port must end on the server's answer, not on a wait.
    Zida::NetworkSettings& network = Zida::NetworkSettings::defaultSettings();
    const Poco::Timespan usualTimeout = network.timeout;
    network.setTimeout(Poco::Timespan(5, 0));
    manager().setStatus(ContentManager::Initialising); // the service is chosen before start-up
    manager().setServiceURL(web->url("api2/"));
    manager().setStatus(ContentManager::Ready);
    auto report = newReport();
    report->addNetworkDiagnostics(manager());
    // Restored before the checks, because a failing ASSERT leaves the test at once and the short
    // time-out would stay for later tests.
    network.setTimeout(usualTimeout);
    const std::string text = report->networkDiagnostics();
    report->close();
    EXPECT_EQ(entriesOf(VornTest::readFile(reportPath())).at("NetDiag.txt"), text);

    const auto lines = linesOf(text, "\n");
    // These lines end in a bare line feed, unlike those of ContentManager.txt, which end in CR LF.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("User Agent: ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("Client Time: ", 0), 0u);
    EXPECT_EQ(linesStartingWith(lines, "Testing connection to: "),
        (std::vector<std::string>{"Testing connection to: Service", "Testing connection to: Storage",
            "Testing connection to: Amazon", "Testing connection to: Third Party"}));
    // Three tests over https and http, the delivery network over https only.
    EXPECT_EQ(linesStartingWith(lines, "  Connection type: https").size(), 4u);
    // The prefix "http" matches the https lines too: 7 is the 4 above plus 3 plain ones. Each of
    // the seven attempts reports its elapsed time, and only the https ones an exception.
    EXPECT_EQ(linesStartingWith(lines, "  Connection type: http").size(), 7u);
    EXPECT_EQ(linesStartingWith(lines, "    Elapsed: ").size(), 7u);
    EXPECT_EQ(linesStartingWith(lines, "    Exception: ").size(), 4u);
    // Both schemes are tried on the port each URL names; the server speaks
    // only plain HTTP there.
    const std::string host = web->rootURL().substr(7, web->rootURL().size() - 8);
    EXPECT_EQ(linesStartingWith(lines, "    Exception: SSL Exception").size(), 4u) << text;
    // Only plain http attempts get a status, in the order of the tests: service, storage, third
    // party. The delivery network is tried over https alone and has none.
    const auto statuses = linesStartingWith(lines, "    Status: ");
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0].rfind("    Status: 404 Not Found (HTTP/1.1, " + host + ", ", 0), 0u) << statuses[0];
    EXPECT_EQ(statuses[1].rfind("    Status: 200 OK (", 0), 0u) << statuses[1];
    EXPECT_NE(statuses[1].find("Z)"), std::string::npos) << "the server date in ISO 8601: " << statuses[1];
    // The whole line is compared, so the CRC must appear without padding: 0x0abc1234 would be
    // written as abc1234.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "    CRC: " + imageCRC), lines.end()) << text;
    EXPECT_LT(imageCRC.size(), 8u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "    URL: http://" + host + "/bucket/ProductImages/Sample_package.jpg"),
        lines.end()) << text;
}

TEST_F(SupportReport, anUnreachableHostGivesExceptionLines)
{
    std::ostringstream out;
    Zida::addNetworkDiagnosticForURL(out, "https://" + web->rootURL().substr(7) + "x", "Nowhere", true);
    const auto lines = linesOf(out.str(), "\n");
    ASSERT_EQ(lines.size(), 5u) << out.str();
    EXPECT_EQ(lines[0], "Testing connection to: Nowhere");
    EXPECT_EQ(lines[1], "  Connection type: https");
    EXPECT_EQ(lines[2].rfind("    Exception: ", 0), 0u);
    EXPECT_EQ(lines[3].rfind("    Elapsed: ", 0), 0u);
    // Each block closes with a blank line, even when the attempt failed.
    EXPECT_EQ(lines[4], "");
}

TEST_F(SupportReport, theManagerStateListsItsItemsAndChecksFourArchives)
{
    signIn();
    // The password is set only so that its absence from the report can be checked below.
    Zida::NetworkSettings::defaultSettings().setProxy(true, "proxy.local", 3128, "proxyuser", "proxy-secret");
    // Five sound packages, the damaged one and the cloud item make the seven items of the report.
    for (const char* id : {"a", "b", "c", "d", "e"})
        addLocalItem(id, zipWith("CONTENT/index.html", std::string("page ") + id));
    std::string damaged = zipWith("CONTENT/index.html", "a page that will be damaged");
    // A local header takes 30 bytes and the name "CONTENT/index.html" 18, so the data starts at
    // offset 48 and this is its fifth byte. An exclusive or with a non-zero value is certain to
    // change it.
    damaged[52] ^= 0x55; // in the deflated data, after the local header and name
    addLocalItem("0-damaged", damaged);
    auto* cloud = new ContentItem(&manager());
    cloud->ContentId = "z-cloud";
    cloud->ProjectId = 77;
    cloud->StorageStatus = ContentItem::CloudOnly;
    cloud->Visibility = ContentItem::Hidden;
    cloud->QueuePriority = ContentItem::Queued;
    manager().addItem(cloud, false);

    auto report = newReport();
    report->addContentManager(manager());
    report->close();
    // Reset before the checks, since a failing ASSERT would otherwise leave the proxy set for
    // later tests.
    Zida::NetworkSettings::defaultSettings().setProxy(false, "", 80, "", "");

    const std::string text = entriesOf(VornTest::readFile(reportPath())).at("ContentManager.txt");
    // The proxy password and the access token are both known to the process while the report is
    // written, but neither may appear in it.
    EXPECT_EQ(text.find("proxy-secret"), std::string::npos);
    EXPECT_EQ(text.find(standIn.accountCopy().accessToken), std::string::npos);
    const auto lines = linesOf(text, "\r\n");
    // Checked first because the lines are read by index below.
    ASSERT_GT(lines.size(), 16u);
    EXPECT_EQ(lines[0], "Account: " + standIn.accountCopy().user);
    EXPECT_EQ(lines[1], "Content Path: " + manager().contentPath());
    EXPECT_EQ(lines[4], "Architecture: 64-bit X86");
    EXPECT_EQ(lines[5], "Service URL: " + standIn.baseURL());
    EXPECT_EQ(lines[7], "Proxy: 1, proxy.local, proxyuser");
    EXPECT_EQ(lines[8], "Network Type: Online (WiFi, Ethernet)");
    EXPECT_EQ(lines[11], "Cloud Status: Unavailable");
    EXPECT_EQ(lines[12], "Queue Status: Idle");
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], "7 Items:");
    EXPECT_EQ(lines[15], "================");

    const auto storage = linesStartingWith(lines, "Storage Status: ");
    ASSERT_EQ(storage.size(), 7u);
    int checked = 0;
    int skipped = 0;
    int failed = 0;
    for (const auto& line : storage) {
        // The order matters: "Local (" is asked last and so counts only lines with neither CRC
        // text. The line of the cloud item matches none of the three.
        if (line.find("CRC Checked") != std::string::npos)
            ++checked;
        else if (line.find("CRC Skipped") != std::string::npos)
            ++skipped;
        else if (line.find("Local (") != std::string::npos)
            ++failed;
    }
    // Of the six local packages four pass, one is skipped and one fails, so the damaged package
    // does not count towards the four.
    EXPECT_EQ(checked, 4);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(failed, 1) << text;
    // The whole line is compared, so an item without a local file must carry no CRC text.
    EXPECT_NE(std::find(storage.begin(), storage.end(), "Storage Status: Cloud"), storage.end()) << text;
    EXPECT_EQ(linesStartingWith(lines, "Visibility: Hidden (by user)").size(), 1u);
    EXPECT_EQ(linesStartingWith(lines, "Queue: 10").size(), 1u);
    // The text searched for has 22 characters, so finding it at size - 22 means that the line ends
    // with it.
    EXPECT_EQ(linesStartingWith(lines, "Storage Status: Local (").front().find(" (Not cloud available)"),
        linesStartingWith(lines, "Storage Status: Local (").front().size() - 22);
}

TEST_F(SupportReport, isSentWithTheRequestAndRemovedAfterwards)
{
    signIn();
    fixture.dir.write("app.log", "application log");
    auto report = newReport();
    report->add(fixture.dir.file("app.log"), "");
    // The recorder has to observe the manager before the request starts, or it could miss the end
    // of the task.
    VornTest::TaskRecorder tasks(manager());
    // release gives up the test's ownership, so the report must not be used through this pointer
    // afterwards. After a successful request its file is gone.
    manager().sendSupportRequest("me@example.com", "It broke", "Details", report.release());
    const auto outcome = tasks.waitFor(ContentManager::TASK_SUPPORT_REQUEST);
    ASSERT_FALSE(outcome.failed) << outcome.failure;
    EXPECT_EQ(outcome.message, "Thank you, your request was received.");
    EXPECT_FALSE(Poco::File(reportPath()).exists());

    const auto requests = standIn.accountCopy().supportRequests;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->getValue<std::string>("email"), "me@example.com");
    EXPECT_EQ(requests[0]->getValue<std::string>("subject"), "It broke");
    EXPECT_EQ(requests[0]->getValue<std::string>("message"), "Details");
    EXPECT_EQ(requests[0]->getValue<std::string>("attachmentFilename"), "SupportReport.zip");
    std::istringstream encoded(requests[0]->getValue<std::string>("attachment"));
    Poco::Base64Decoder decoder(encoded);
    // The extra parentheses keep this from being parsed as a function declaration. Reading through
    // stream buffer iterators keeps every byte, including zeros and white space.
    const std::string zip((std::istreambuf_iterator<char>(decoder)), std::istreambuf_iterator<char>());
    const auto entries = entriesOf(zip);
    EXPECT_EQ(entries.at("app.log"), "application log");
    // The test added only app.log; sending the request adds the two diagnostic entries.
    EXPECT_EQ(entries.count("NetDiag.txt"), 1u);
    EXPECT_EQ(entries.count("ContentManager.txt"), 1u);
}

// A report in a private folder of its own: the folder is its owner's alone
// while the report grows, and goes with the report whether the request was
// sent or failed.
TEST_F(SupportReport, aReportInItsOwnFolderLeavesNothingBehind)
{
    Poco::File(fixture.dir.file("Temp")).createDirectories();
    const auto folderCount = [&] {
        std::vector<std::string> names;
        Poco::File(fixture.dir.file("Temp")).list(names);
        return names.size();
    };
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "the request fails" : "the request is sent");
        if (failing)
            standIn.failOperation("support_request", VornTest::standInReply(502, "bad gateway", "text/plain"));
        auto report = SupportReportCreator::inPrivateFolder(fixture.dir.file("Temp"), "SupportReport.zip");
        const Poco::Path path(report->targetPath());
        EXPECT_EQ(path.getFileName(), "SupportReport.zip");
        EXPECT_EQ(path.directory(path.depth() - 1).substr(0, 2), "VP");
        struct stat info {};
        ASSERT_EQ(::stat(path.parent().toString().c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also holds; 0700 lets only the owner
        // read, write and enter the folder.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(folderCount(), 1u);

        VornTest::TaskRecorder tasks(manager());
        manager().sendSupportRequest("me@example.com", "Question", "How?", report.release());
        EXPECT_EQ(tasks.waitFor(ContentManager::TASK_SUPPORT_REQUEST).failed, failing);
        manager().waitForTasks();
        EXPECT_EQ(folderCount(), 0u);
    }
    // Only the first round's request was recorded; the one answered with 502 was not.
    EXPECT_EQ(standIn.accountCopy().supportRequests.size(), 1u);

    // Abandoned before it was sent.
    SupportReportCreator::inPrivateFolder(fixture.dir.file("Temp"), "SupportReport.zip").reset();
    EXPECT_EQ(folderCount(), 0u);
    // The parent folder has to exist already: it is not created on demand.
    EXPECT_THROW(SupportReportCreator::inPrivateFolder(fixture.dir.file("Missing"), "SupportReport.zip"),
        Poco::FileException);
}

TEST_F(SupportReport, withoutAReportTheAttachmentIsEmpty)
{
    VornTest::TaskRecorder tasks(manager());
    manager().sendSupportRequest("me@example.com", "Question", "How?", nullptr);
    EXPECT_FALSE(tasks.waitFor(ContentManager::TASK_SUPPORT_REQUEST).failed);
    const auto requests = standIn.accountCopy().supportRequests;
    ASSERT_EQ(requests.size(), 1u);
    // getValue throws when a key is absent, so this also shows that both fields are sent, though
    // empty.
    EXPECT_EQ(requests[0]->getValue<std::string>("attachment"), "");
    EXPECT_EQ(requests[0]->getValue<std::string>("attachmentFilename"), "");
}

TEST_F(SupportReport, askingForDiagnosticsSendsNothingAndShowsThem)
{
    VornTest::TaskRecorder tasks(manager());
    // The message "!NET" makes the task fail on purpose, as the failure text is what carries the
    // diagnostics to the user.
    manager().sendSupportRequest("me@example.com", "Net", "!NET", newReport().release());
    const auto outcome = tasks.waitFor(ContentManager::TASK_SUPPORT_REQUEST);
    ASSERT_TRUE(outcome.failed);
    // The failure text consists of the exception, a line of four dashes and then the diagnostics,
    // which begin with the user agent.
    const std::string head = "Net Exception: User requested network diagnostics\n----\nUser Agent: ";
    EXPECT_EQ(outcome.failure.substr(0, head.size()), head) << outcome.failure;
    EXPECT_NE(outcome.failure.find("Testing connection to: Third Party"), std::string::npos);
    EXPECT_TRUE(requestsOf("support_request").empty());
    EXPECT_TRUE(Poco::File(reportPath()).exists()) << "the report stays after a failure";
}

TEST_F(SupportReport, aServiceErrorIsReportedUnchanged)
{
    standIn.failOperation("support_request", VornTest::ServiceStandIn::serviceError(500, "Support is closed"));
    VornTest::TaskRecorder tasks(manager());
    manager().sendSupportRequest("me@example.com", "Question", "How?", nullptr);
    const auto outcome = tasks.waitFor(ContentManager::TASK_SUPPORT_REQUEST);
    ASSERT_TRUE(outcome.failed);
    // An error reported by the service itself shows that the connection works, so the dashes and
    // diagnostics must not follow it.
    EXPECT_EQ(outcome.failure.find("----"), std::string::npos) << outcome.failure;
    EXPECT_NE(outcome.failure.find("Support is closed"), std::string::npos) << outcome.failure;
}

TEST_F(SupportReport, aServiceThatStopsAnsweringEndsWithTheDiagnostics)
{
    Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
    const Poco::Timespan usual = settings.timeout;
    // The time-out is 200 ms and the reply is held back for 600 ms, so the client gives up well
    // before the answer comes.
    settings.setTimeout(Poco::Timespan(0, 200 * 1000));
    standIn.setDelay(Poco::Timespan(0, 600 * 1000));
    VornTest::TaskRecorder tasks(manager());
    manager().sendSupportRequest("me@example.com", "Question", "How?", newReport().release());
    const auto outcome = tasks.waitFor(ContentManager::TASK_SUPPORT_REQUEST);
    // Both settings stay until the task has ended and are put back before the ASSERT, which could
    // leave the test early.
    settings.setTimeout(usual);
    standIn.setDelay(Poco::Timespan());
    ASSERT_TRUE(outcome.failed);
    const std::string head = "Timeout\n----\nUser Agent: ";
    EXPECT_EQ(outcome.failure.substr(0, head.size()), head) << outcome.failure;
}

TEST_F(SupportReport, aNetworkFailureEndsWithTheDiagnostics)
{
    // An HTML page with status 502 is not the service's own error format, so it counts as a
    // network failure and the text names the HTTP reason instead of the page.
    standIn.failOperation("support_request", VornTest::standInReply(502, "<html>bad gateway</html>", "text/html"));
    VornTest::TaskRecorder tasks(manager());
    manager().sendSupportRequest("me@example.com", "Question", "How?", newReport().release());
    const auto outcome = tasks.waitFor(ContentManager::TASK_SUPPORT_REQUEST);
    ASSERT_TRUE(outcome.failed);
    const std::string head = "HTTP Exception: Bad Gateway\n----\nUser Agent: ";
    EXPECT_EQ(outcome.failure.substr(0, head.size()), head) << outcome.failure;
    // The report stays at its target after a failure, whereas one in a private folder is removed
    // either way.
    EXPECT_TRUE(Poco::File(reportPath()).exists());
}
