/*
 * Tests the way from a second process's command line to the running instance's entry points. The
 * command line is parsed into a request, the second process sends it over a local socket, and the
 * server's connection decodes it and posts it to the main thread. The tests put a Delivered record
 * in place of the application, so they must run DeliverPostedEvents before looking at what
 * arrived. End-to-end tests launch a real child process, which finds the first instance through
 * the lock and the data folder named by XDG_DATA_HOME.
 */
#include "Shell/AppCommandLine.h"
#include "Shell/LocalDataFolder.h"
#include "Components/ResourceUtil.h"
#include "Shell/VornInstanceChecker.h"
#include "Front/InstanceHandOver.h"
#include "Shell/VornMoviesAppConnection.h"
#include "Shell/VornMoviesAppServer.h"

#include "SyntheticInput.h"
#include "Platform/LocalMessage.h"
#include "Platform/LocalMessageClient.h"
#include "support/Polling.h"
#include "support/TempDir.h"

#include <Poco/Process.h>

#include <wx/cmdline.h>
#include <wx/msgout.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Parses the arguments (after the program name) with the application's entries.
int parse(wxCmdLineParser& parser, const std::vector<std::string>& arguments)
{
    // The first element stands for the program name, which the parser does not treat as an
    // argument.
    std::vector<std::string> all{"VornPlayer"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The pointers refer to the strings inside "all", so that vector must not grow or change from
    // here on.
    std::vector<char*> pointers;
    for (auto& argument : all)
        pointers.push_back(argument.data());
    // The closing null that argv has by convention. It is not part of the count passed on, which
    // comes from "all".
    pointers.push_back(nullptr);
    parser.SetCmdLine(static_cast<int>(all.size()), pointers.data());
    AppCommandLine::Describe(parser);
    // False keeps the usage text from being shown. The result is 0 on success and positive for a
    // syntax error.
    return parser.Parse(false);
}

// Covers the defaults as well as the switches. A missing or empty action reads as "play", while an
// unknown one is passed through unchanged, since refusing it is left to the receiving side. When a
// file is given both by option and by position, the option wins: "--file=/films/a.mp4" with
// "/films/b.mp4" yields a.mp4.
TEST(AppCommandLine, ReadsDiscPathFileActionAndStandaloneSwitch)
{
    const struct {
        std::vector<const char*> arguments;
        bool standalone;
        const char* disc;
        const char* action;
        const char* file;
    } table[] = {
        {{}, false, "", "play", ""},
        {{"-f", "/films/a.mp4"}, false, "", "play", "/films/a.mp4"},
        {{"/films/b.mp4"}, false, "", "play", "/films/b.mp4"},
        {{"--file=/films/a.mp4", "/films/b.mp4"}, false, "", "play", "/films/a.mp4"},
        {{"-a", "export", "-f", "/films/a.mp4"}, false, "", "export", "/films/a.mp4"},
        {{"--action=unknown", "/x"}, false, "", "unknown", "/x"},
        {{"-a", "", "/x"}, false, "", "play", "/x"},
        {{"-contentdisc", "/media/Vorn Disc", "-s"}, true, "/media/Vorn Disc", "play", ""},
        // As an update's relaunch hands the disc on.
        {{"-contentdisc:/media/Vorn Disc"}, false, "/media/Vorn Disc", "play", ""},
        {{"--standalone", "vorncontent:12345"}, true, "", "play", "vorncontent:12345"},
    };
    for (const auto& row : table) {
        wxCmdLineParser parser;
        // Reading the request makes sense only after a successful parse, so a failure here ends
        // the test.
        ASSERT_EQ(parse(parser, {row.arguments.begin(), row.arguments.end()}), 0) << row.file;
        const AppCommandLine::Request request = AppCommandLine::Read(parser);
        EXPECT_EQ(request.standalone, row.standalone) << row.file;
        EXPECT_EQ(request.discPath, row.disc);
        EXPECT_EQ(request.action, row.action);
        EXPECT_EQ(request.file, row.file);
    }
}

TEST(AppCommandLine, UnknownOptionsAndASecondFileAreSyntaxErrors)
{
    // The parser's complaints are not this test's output.
    struct : wxMessageOutput {
        void Output(const wxString&) override {}
    } quiet;
    // The quiet output lives on this function's stack, so the previous one has to be put back
    // before the function returns.
    wxMessageOutput* previous = wxMessageOutput::Set(&quiet);
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"a.mp4", "b.mp4"}, {"-f"}}) {
        // Each row fails for its own reason: an option that was not described, a second positional
        // file, and "-f" without its value.
        wxCmdLineParser parser;
        EXPECT_NE(parse(parser, arguments), 0) << arguments[0];
    }
    wxMessageOutput::Set(previous);
}

// What reached the application's entry points.
struct Delivered {
    std::vector<wxString> discPaths;
    std::vector<std::pair<wxString, wxString>> fileActions;
    // One list for both kinds of request, because the two separate lists above cannot show which
    // kind came first.
    std::vector<std::string> order;

    // The callbacks hold a pointer to this record, so it must stay in place and outlive the server
    // or connection that got them, including events still queued.
    LocalRequestTargets targets()
    {
        return {[this](const wxString& path) {
                    discPaths.push_back(path);
                    order.push_back("disc");
                },
                [this](const wxString& action, const wxString& file) {
                    fileActions.emplace_back(action, file);
                    order.push_back("file");
                }};
    }
};

// Calls the connection directly, without a socket. Actions are split at the first semicolon, so
// "play;/a;b.mp4" gives "play" and "/a;b.mp4", and text ends at the first zero byte. Zero bytes of
// data deliver nothing, whereas a single zero byte is an empty text and delivers an empty disc
// path.
TEST(VornMoviesAppConnection, DecodesSplitsAndDeliversOnTheMainThreadOnlyKnownRequests)
{
    const std::u32string wide = U"/media/Vörn\0";
    const struct {
        const char* name;
        wxString topic;
        std::string data;
        wxIPCFormat format;
        // What OnExecute returns. True does not mean that something was delivered: the "empty" and
        // "unknown format" rows return true and deliver nothing, while an unknown topic or action
        // returns false.
        bool result;
        const char* disc; // null: none delivered
        const char* action; // null: none delivered
        const char* file;
    } table[] = {
        {"disc path", "ContentDisc", std::string("/media/disc\0", 12), wxIPC_UTF8TEXT, true, "/media/disc", nullptr, nullptr},
        {"split at the first ;", "LocalFileAction", std::string("play;/a;b.mp4\0", 14), wxIPC_UTF8TEXT, true,
         nullptr, "play", "/a;b.mp4"},
        {"no terminating zero", "LocalFileAction", "export;/x", wxIPC_UTF8TEXT, true, nullptr, "export", "/x"},
        {"action only", "LocalFileAction", "burn", wxIPC_UTF8TEXT, true, nullptr, "burn", ""},
        {"text after the zero", "ContentDisc", std::string("/a\0/b", 5), wxIPC_UTF8TEXT, true, "/a", nullptr, nullptr},
        {"wide text", "ContentDisc", std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 4),
         wxIPC_UTF32TEXT, true, "/media/V\xC3\xB6rn", nullptr, nullptr},
        {"plain text", "ContentDisc", "/plain", wxIPC_TEXT, true, "/plain", nullptr, nullptr},
        {"a single zero byte", "ContentDisc", std::string(1, '\0'), wxIPC_UTF8TEXT, true, "", nullptr, nullptr},
        {"empty", "ContentDisc", "", wxIPC_UTF8TEXT, true, nullptr, nullptr, nullptr},
        {"unknown format", "ContentDisc", "/x", wxIPC_PRIVATE, true, nullptr, nullptr, nullptr},
        {"unknown action", "LocalFileAction", "rm;/home", wxIPC_UTF8TEXT, false, nullptr, nullptr, nullptr},
        {"empty action", "LocalFileAction", std::string(1, '\0'), wxIPC_UTF8TEXT, false, nullptr, nullptr, nullptr},
        {"unknown topic", "Shell", "/x", wxIPC_UTF8TEXT, false, nullptr, nullptr, nullptr},
        {"topic in other case", "contentdisc", "/x", wxIPC_UTF8TEXT, false, nullptr, nullptr, nullptr},
    };
    for (const auto& row : table) {
        Delivered delivered;
        VornMoviesAppConnection connection(delivered.targets());
        // The size goes along with the pointer, as the data may lack a closing zero or have more
        // bytes after it.
        EXPECT_EQ(connection.OnExecute(row.topic, row.data.data(), row.data.size(), row.format), row.result)
            << row.name;
        // Nothing is delivered before the event loop's next turn.
        EXPECT_TRUE(delivered.order.empty()) << row.name;
        DeliverPostedEvents();
        if (row.disc) {
            // Stops the test before the element is accessed if nothing arrived, and also catches a
            // double delivery.
            ASSERT_EQ(delivered.discPaths.size(), 1u) << row.name;
            EXPECT_EQ(delivered.discPaths[0], wxString::FromUTF8(row.disc)) << row.name;
        } else {
            EXPECT_TRUE(delivered.discPaths.empty()) << row.name;
        }
        if (row.action) {
            ASSERT_EQ(delivered.fileActions.size(), 1u) << row.name;
            EXPECT_EQ(delivered.fileActions[0].first, row.action) << row.name;
            EXPECT_EQ(delivered.fileActions[0].second, row.file) << row.name;
        } else {
            EXPECT_TRUE(delivered.fileActions.empty()) << row.name;
        }
    }
}

// A first instance in this process, with its local data folder in a
// temporary folder that child processes inherit.
class FirstInstance : public ::testing::Test {
protected:
    FirstInstance()
        : hadDataHome(wxGetEnv("XDG_DATA_HOME", &previousDataHome))
    {
        // Must happen before a test asks for the data folder or the service name, since both lie
        // below this folder.
        wxSetEnv("XDG_DATA_HOME", dir.path());
    }
    ~FirstInstance() override
    {
        // Requests still queued for the main thread reach this test's record.
        server.reset();
        // Runs after the server is gone, so no new request can be queued behind it, and while the
        // record the callbacks write to still exists.
        DeliverPostedEvents();
        // A variable that was unset is removed again and not left as an empty string, so later
        // tests see the environment as it was.
        if (hadDataHome)
            wxSetEnv("XDG_DATA_HOME", previousDataHome);
        else
            wxUnsetEnv("XDG_DATA_HOME");
    }

    // True does not yet mean that the server is serving. Create also succeeds while another server
    // still has the socket, and this one then waits for it.
    bool startServer()
    {
        server = std::make_unique<VornMoviesAppServer>(delivered.targets());
        return server->Create(VornMoviesAppServer::GetServiceName());
    }

    // Runs the second instance with the arguments and returns its exit code.
    static int secondInstance(const std::vector<std::string>& arguments)
    {
        // Blocks this thread until the child ends, so the child must get its reply without this
        // thread's event loop. In these tests 0 means the request was handed over, 1 that the
        // child would start in full, and 2 that the running instance refused.
        return Poco::Process::launch(VORN_SECOND_INSTANCE_CHILD, arguments).wait();
    }

    VornTest::TempDir dir;
    // Declared before the server, so that it is destroyed after it.
    Delivered delivered;
    std::unique_ptr<VornMoviesAppServer> server;

private:
    // Declared before hadDataHome, whose initializer writes to it. In the other order wxGetEnv
    // would fill a string not yet constructed.
    wxString previousDataHome;
    bool hadDataHome;
};

TEST_F(FirstInstance, LivesInThePrivateLocalDataFolder)
{
    EXPECT_EQ(GetUserLocalDataFolder(), dir.path() + "/VornPlayer");
    EXPECT_EQ(VornMoviesAppServer::GetServiceName(), dir.path() + "/VornPlayer/.VPIPC");
    ASSERT_TRUE(startServer());
    EXPECT_TRUE(server->IsServing());
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() + "/VornPlayer").c_str(), &info), 0);
    // The folder must have exactly the owner's rights. For the socket below it is enough that
    // group and others have none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((dir.path() + "/VornPlayer/.VPIPC").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(FirstInstance, ASecondInstanceForwardsDiscPathThenFileActionAndEnds)
{
    // Holding the lock is what makes the child see a running instance and forward its request.
    VornInstanceChecker checker;
    ASSERT_TRUE(checker.CreateDefault());
    ASSERT_FALSE(checker.IsAnotherRunning());
    ASSERT_TRUE(startServer());

    // One command line carries both kinds of request. The file name contains a semicolon to show
    // that it survives the separator between action and file.
    EXPECT_EQ(secondInstance({"-contentdisc", "/media/Vorn Disc", "-a", "export", "/films/a;b.mp4"}), 0);
    DeliverPostedEvents();
    EXPECT_EQ(delivered.order, (std::vector<std::string>{"disc", "file"}));
    ASSERT_EQ(delivered.discPaths.size(), 1u);
    EXPECT_EQ(delivered.discPaths[0], "/media/Vorn Disc");
    ASSERT_EQ(delivered.fileActions.size(), 1u);
    EXPECT_EQ(delivered.fileActions[0], std::make_pair(wxString("export"), wxString("/films/a;b.mp4")));

    // A file without an action is played.
    EXPECT_EQ(secondInstance({"/films/c.mp4"}), 0);
    DeliverPostedEvents();
    ASSERT_EQ(delivered.fileActions.size(), 2u);
    EXPECT_EQ(delivered.fileActions[1], std::make_pair(wxString("play"), wxString("/films/c.mp4")));
}

TEST_F(FirstInstance, RefusedRequestsReachNothing)
{
    // With the lock held, the child's exit code 2 comes from the refusal and not from finding
    // itself the first instance.
    VornInstanceChecker checker;
    ASSERT_TRUE(checker.CreateDefault());
    ASSERT_TRUE(startServer());
    // An action the main window does not know.
    EXPECT_EQ(secondInstance({"-a", "format-disk", "/films/a.mp4"}), 2);
    // A request over the size limit.
    EXPECT_NE(Platform::sendLocalMessage(StdFromWxStr(VornMoviesAppServer::GetServiceName()),
                                         InstanceHandOver::messageOf({InstanceHandOver::Request::Kind::ContentDisc,
                                                                      {}, "/" + std::string(70 * 1024, 'x')})),
              Platform::LocalReply::Executed);
    // A topic other than the two.
    EXPECT_EQ(server->OnAcceptConnection("ContentDisc2"), nullptr);
    EXPECT_NE(server->OnAcceptConnection("LocalFileAction"), nullptr);
    DeliverPostedEvents();
    EXPECT_TRUE(delivered.order.empty());
}

// A message whose format number names no format is an empty request: it
// is answered and delivers nothing. (Found by app_messages_fuzzer: the
// number was held in the format enumeration unchecked.)
TEST_F(FirstInstance, AMessageInAFormatOfNoNumberDeliversNothing)
{
    VornInstanceChecker checker;
    ASSERT_TRUE(checker.CreateDefault());
    ASSERT_TRUE(startServer());
    ASSERT_TRUE(VornTest::waitUntil([&] { return server->IsServing(); }));
    // The length is given because the text contains zeros: 4 bytes of mark, three 4-byte numbers,
    // 15 bytes of topic and 8 of data make 39. The numbers are the topic's length (15), the format
    // (512) and the data's length (8), high byte first.
    const std::string message("VPM1\0\0\0\x0f\0\0\x02\0\0\0\0\x08LocalFileAction"
                              "b\0\0\0u\0;\0",
                              39);
    const int socket = Platform::connectLocalSocket(StdFromWxStr(VornMoviesAppServer::GetServiceName()));
    ASSERT_GE(socket, 0);
    // Keeps the read below from waiting forever if no reply comes.
    Platform::setSocketTimeouts(socket, 30000);
    ASSERT_TRUE(Platform::writeAllBytes(socket, message.data(), message.size()));
    unsigned char reply = 0;
    EXPECT_EQ(::recv(socket, &reply, 1, 0), 1);
    ::close(socket);
    // The reply is the same as for a request carried out, so only the empty record shows that
    // nothing was done.
    EXPECT_EQ(reply, static_cast<unsigned char>(Platform::LocalReply::Executed));
    DeliverPostedEvents();
    EXPECT_TRUE(delivered.order.empty());
}

TEST_F(FirstInstance, APeerOfAnotherUserIsNotHeard)
{
    VornInstanceChecker checker;
    ASSERT_TRUE(checker.CreateDefault());
    server = std::make_unique<VornMoviesAppServer>(delivered.targets());
    // The child runs under this process's user, so allowing a different one makes it a stranger.
    // Set before Create, so that no connection is taken under the default rule.
    server->SetAllowedUser(::geteuid() + 1);
    ASSERT_TRUE(server->Create(VornMoviesAppServer::GetServiceName()));
    // The child ends with 2 and not 1: being refused does not make it start as a first instance.
    EXPECT_EQ(secondInstance({"-contentdisc", "/media/disc"}), 2);
    DeliverPostedEvents();
    EXPECT_TRUE(delivered.order.empty());
}

TEST_F(FirstInstance, WithoutARunningInstanceOrAfterARelaunchTheProcessStartsInFull)
{
    // Nobody holds the lock: the second process is the first.
    EXPECT_EQ(secondInstance({"-contentdisc", "/media/disc"}), 1);

    // Created only now, because the child above had to find the lock free.
    VornInstanceChecker checker;
    ASSERT_TRUE(checker.CreateDefault());
    ASSERT_TRUE(startServer());
    // Relaunched after an update: it forwards nothing and starts beside us.
    EXPECT_EQ(secondInstance({"--softwareupdate_restart", "-contentdisc", "/media/disc"}), 1);
    // The relaunched child must not have taken the lock away from this process.
    EXPECT_TRUE(checker.IsHeld());
    DeliverPostedEvents();
    EXPECT_TRUE(delivered.order.empty());
    // And the request of a second instance arrives when ours runs.
    EXPECT_EQ(secondInstance({"-contentdisc", "/media/disc"}), 0);
    DeliverPostedEvents();
    EXPECT_EQ(delivered.discPaths, std::vector<wxString>{"/media/disc"});
}

TEST_F(FirstInstance, ARelaunchedServerTakesOverTheSocketOnceTheEndingOneIsGone)
{
    VornInstanceChecker checker;
    ASSERT_TRUE(checker.CreateDefault());
    // A record of its own for the ending server, so the test can tell which of the two received
    // the request.
    Delivered old;
    auto ending = std::make_unique<VornMoviesAppServer>(old.targets());
    ASSERT_TRUE(ending->Create(VornMoviesAppServer::GetServiceName()));
    // The relaunched process's server waits for the socket.
    ASSERT_TRUE(startServer());
    // The ending server still has the socket, so the new one has been created but cannot serve
    // yet.
    EXPECT_FALSE(server->IsServing());
    ending.reset();
    // The takeover does not happen within reset itself, so it is polled for. A child started
    // earlier might find no server on the socket.
    ASSERT_TRUE(VornTest::waitUntil([&] { return server->IsServing(); }));
    EXPECT_EQ(secondInstance({"-contentdisc", "/media/disc"}), 0);
    DeliverPostedEvents();
    EXPECT_EQ(delivered.discPaths, std::vector<wxString>{"/media/disc"});
    // The request went to the new server alone.
    EXPECT_TRUE(old.order.empty());
}

} // namespace
