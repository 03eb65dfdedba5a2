#include "Platform/InstanceLock.h"
#include "Platform/LocalMessageClient.h"
#include "Platform/LocalMessageServer.h"
#include "support/Polling.h"
#include "support/TempDir.h"

#include <Poco/File.h>
#include <Poco/Pipe.h>
#include <Poco/PipeStream.h>
#include <Poco/Process.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using Platform::InstanceLock;
using Platform::LocalMessage;
using Platform::LocalMessageServer;
using Platform::LocalReply;
using VornTest::TempDir;

LocalMessage message(const std::string& topic, const std::string& data)
{
    LocalMessage result;
    result.topic = topic;
    result.format = 17;
    result.data = data;
    return result;
}

// A server in this process that keeps what it heard.
class RecordingServer {
public:
    explicit RecordingServer(const std::string& path, LocalReply answer = LocalReply::Executed)
        : server(path, [this, answer](const LocalMessage& heard) {
            std::lock_guard<std::mutex> guard(lock);
            messages.push_back(heard);
            return answer;
        })
    {
    }

    std::vector<LocalMessage> heard()
    {
        std::lock_guard<std::mutex> guard(lock);
        return messages;
    }

    LocalMessageServer server;

private:
    std::mutex lock;
    std::vector<LocalMessage> messages;
};

// The other process: local_ipc_child holding the lock and the socket until
// its input is closed.
class HoldingProcess {
public:
    HoldingProcess(const std::string& lockPath, const std::string& socketPath)
        : handle(Poco::Process::launch(VORN_LOCAL_IPC_CHILD, {"hold", lockPath, socketPath}, &input, &output, nullptr))
        , lines(output)
        , commands(input)
    {
    }
    ~HoldingProcess()
    {
        if (!ended)
            kill();
    }

    std::string nextLine()
    {
        std::string line;
        std::getline(lines, line);
        return line;
    }
    // Ends the process the way the application ends.
    void quit() { commands.close(); }
    void signal(int number) { ::kill(handle.id(), number); }
    // Stops the process and waits until it is stopped: the signal arrives
    // on its own time, and a server still running takes what is sent.
    bool stop()
    {
        signal(SIGSTOP);
        return VornTest::waitUntil([this] { return state() == 'T'; });
    }
    int wait()
    {
        ended = true;
        return handle.wait();
    }
    void kill()
    {
        Poco::Process::kill(handle);
        wait();
    }

private:
    // The state letter of /proc/<id>/stat, after the parenthesised name.
    char state() const
    {
        std::ifstream stat("/proc/" + std::to_string(handle.id()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t end = text.rfind(") ");
        return end == std::string::npos || end + 2 >= text.size() ? '?' : text[end + 2];
    }

    Poco::Pipe input;
    Poco::Pipe output;
    Poco::ProcessHandle handle;
    Poco::PipeInputStream lines;
    Poco::PipeOutputStream commands;
    bool ended = false;
};

int sendFromChild(const std::string& socketPath, const std::string& topic, const std::string& data)
{
    Poco::ProcessHandle child = Poco::Process::launch(VORN_LOCAL_IPC_CHILD, {"send", socketPath, topic, data});
    return child.wait();
}

TEST(InstanceLock, OneHolderAtATimeAndTheLockFreesWithItsHolder)
{
    TempDir dir;
    const std::string path = dir.file("Vorn Player-user");
    auto first = std::make_unique<InstanceLock>(path);
    InstanceLock second(path);
    EXPECT_EQ(first->acquire(), InstanceLock::State::Held);
    EXPECT_EQ(first->acquire(), InstanceLock::State::Held);
    EXPECT_EQ(second.acquire(), InstanceLock::State::HeldElsewhere);
    first.reset();
    EXPECT_EQ(second.acquire(), InstanceLock::State::Held);
    // The file is the owner's alone.
    EXPECT_EQ(Poco::File(path).canRead(), true);
    EXPECT_EQ(InstanceLock(dir.file("missing/lock")).acquire(), InstanceLock::State::Unavailable);
}

TEST(InstanceLock, AnotherProcessHoldsItUntilItEndsEvenWhenItIsKilled)
{
    TempDir dir;
    HoldingProcess other(dir.file("lock"), dir.file(".VPIPC"));
    ASSERT_EQ(other.nextLine(), "ready 0 0");
    InstanceLock mine(dir.file("lock"));
    EXPECT_EQ(mine.acquire(), InstanceLock::State::HeldElsewhere);
    other.kill();
    EXPECT_EQ(mine.acquire(), InstanceLock::State::Held);

    // The killed process left its socket file; a new server replaces it.
    ASSERT_TRUE(Poco::File(dir.file(".VPIPC")).exists());
    RecordingServer next(dir.file(".VPIPC"));
    EXPECT_EQ(next.server.start(), LocalMessageServer::Start::Serving);
    EXPECT_EQ(Platform::sendLocalMessage(dir.file(".VPIPC"), message("ContentDisc", "/media/disc")),
              LocalReply::Executed);
}

TEST(LocalMessages, TravelBetweenProcessesInBothDirections)
{
    TempDir dir;
    HoldingProcess other(dir.file("lock"), dir.file("theirs"));
    ASSERT_EQ(other.nextLine(), "ready 0 0");
    EXPECT_EQ(Platform::sendLocalMessage(dir.file("theirs"), message("LocalFileAction", "play;/tmp/a;b.mp4")),
              LocalReply::Executed);
    EXPECT_EQ(other.nextLine(), "got LocalFileAction play;/tmp/a;b.mp4");

    RecordingServer mine(dir.file("mine"));
    ASSERT_EQ(mine.server.start(), LocalMessageServer::Start::Serving);
    EXPECT_EQ(sendFromChild(dir.file("mine"), "ContentDisc", "/media/Vorn Disc"), static_cast<int>(LocalReply::Executed));
    ASSERT_EQ(mine.heard().size(), 1u);
    EXPECT_EQ(mine.heard()[0].topic, "ContentDisc");
    EXPECT_EQ(mine.heard()[0].format, 0u);
    EXPECT_EQ(mine.heard()[0].data, "/media/Vorn Disc");
    // Nobody serves: the sender learns it, nothing hangs.
    EXPECT_EQ(Platform::sendLocalMessage(dir.file("nobody"), message("ContentDisc", "x")), LocalReply::Unreachable);
}

// A server stopped by a signal (or too busy to answer) has the message in
// its socket: the sender is told that no answer came, not that nobody is
// there, and the server carries the message out once, when it runs again.
TEST(LocalMessages, AStoppedServerIsToldApartFromNoneAndGetsTheMessageOnceWhenItRunsAgain)
{
    TempDir dir;
    HoldingProcess other(dir.file("lock"), dir.file("theirs"));
    ASSERT_EQ(other.nextLine(), "ready 0 0");
    ASSERT_TRUE(other.stop());
    EXPECT_EQ(Platform::sendLocalMessage(dir.file("theirs"), message("ContentDisc", "/media/stopped"), 300),
              LocalReply::NoAnswer);
    other.signal(SIGCONT);
    EXPECT_EQ(other.nextLine(), "got ContentDisc /media/stopped");
    EXPECT_EQ(Platform::sendLocalMessage(dir.file("theirs"), message("ContentDisc", "/media/next")),
              LocalReply::Executed);
    EXPECT_EQ(other.nextLine(), "got ContentDisc /media/next");
}

// Connections the stopped server's system holds for it until its queue is
// full; each stays open until the holder goes.
class FullQueue {
public:
    explicit FullQueue(const std::string& path)
    {
        struct sockaddr_un address;
        if (!Platform::localSocketAddress(path, address))
            return;
        for (;;) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                return;
            if (::connect(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) != 0) {
                full = errno == EAGAIN;
                ::close(fd);
                return;
            }
            sockets.push_back(fd);
        }
    }
    ~FullQueue()
    {
        for (int fd : sockets)
            ::close(fd);
    }

    bool full = false;

private:
    std::vector<int> sockets;
};

// A stopped server whose queue of connections is full takes no new one: the
// sender gives up after its timeout, knowing that the message never went out,
// and the server never hears of it.
TEST(LocalMessages, AStoppedServerWithAFullQueueIsToldApartAndNeverGetsTheMessage)
{
    TempDir dir;
    HoldingProcess other(dir.file("lock"), dir.file("theirs"));
    ASSERT_EQ(other.nextLine(), "ready 0 0");
    ASSERT_TRUE(other.stop());
    std::optional<FullQueue> queue(std::in_place, dir.file("theirs"));
    ASSERT_TRUE(queue->full);

    // The sender's own promptness: its 300 ms timeout and a generous margin
    // for a busy machine. A sender still waiting then is let go by waking
    // the server.
    auto reply = std::async(std::launch::async, [&] {
        return Platform::sendLocalMessage(dir.file("theirs"), message("ContentDisc", "/media/not-taken"), 300);
    });
    const bool gaveUp = reply.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    queue.reset();
    other.signal(SIGCONT);
    EXPECT_TRUE(gaveUp) << "the sender still waited for the stopped server after 5 s";
    EXPECT_EQ(reply.get(), LocalReply::NotTaken);

    EXPECT_EQ(Platform::sendLocalMessage(dir.file("theirs"), message("ContentDisc", "/media/next")),
              LocalReply::Executed);
    EXPECT_EQ(other.nextLine(), "got ContentDisc /media/next");
}

// Writes raw bytes as a peer and returns the server's one-byte answer.
int rawExchange(const std::string& path, const std::string& bytes)
{
    const int socket = Platform::connectLocalSocket(path);
    if (socket < 0)
        return -1;
    Platform::setSocketTimeouts(socket, 5000);
    Platform::writeAllBytes(socket, bytes.data(), bytes.size());
    ::shutdown(socket, SHUT_WR);
    unsigned char answer = 0xFF;
    const bool answered = ::recv(socket, &answer, 1, 0) == 1;
    ::close(socket);
    return answered ? answer : -1;
}

std::string header(std::uint32_t topicSize, std::uint32_t dataSize, const std::string& magic = "VPM1")
{
    std::string out = magic;
    for (std::uint32_t word : {topicSize, std::uint32_t{17}, dataSize})
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((word >> shift) & 0xFF));
    return out;
}

TEST(LocalMessageServer, RefusesStrangersAndMalformedOrOversizedMessagesUnread)
{
    TempDir dir;
    const std::string path = dir.file(".VPIPC");
    RecordingServer server(path);
    ASSERT_EQ(server.server.start(), LocalMessageServer::Start::Serving);
    const struct {
        const char* name;
        std::string bytes;
    } table[] = {
        {"data over the limit", header(4, Platform::maxLocalDataSize + 1) + "Test"},
        {"topic over the limit", header(Platform::maxLocalTopicSize + 1, 0)},
        {"another protocol", header(4, 0, "GET ") + "Test"},
        {"cut short", header(4, 10) + "Test" + "abc"},
        {"nothing at all", ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(rawExchange(path, row.bytes), static_cast<int>(LocalReply::Refused)) << row.name;
    EXPECT_TRUE(server.heard().empty());

    // The largest message passes; the sender does not even send a larger one.
    EXPECT_EQ(Platform::sendLocalMessage(path, message("Test", std::string(Platform::maxLocalDataSize, 'x'))),
              LocalReply::Executed);
    EXPECT_EQ(Platform::sendLocalMessage(path, message("Test", std::string(Platform::maxLocalDataSize + 1, 'x'))),
              LocalReply::Refused);
    EXPECT_EQ(server.heard().size(), 1u);
}

TEST(LocalMessageServer, HearsOnlyPeersOfItsOwnUser)
{
    // The peer's credentials come from the kernel; naming another user as
    // the one to hear makes this test's own process the stranger.
    TempDir dir;
    RecordingServer server(dir.file(".VPIPC"));
    server.server.setAllowedUser(::geteuid() + 1);
    ASSERT_EQ(server.server.start(), LocalMessageServer::Start::Serving);
    EXPECT_EQ(Platform::sendLocalMessage(dir.file(".VPIPC"), message("ContentDisc", "/media/disc")),
              LocalReply::Refused);
    EXPECT_EQ(sendFromChild(dir.file(".VPIPC"), "ContentDisc", "/media/disc"), static_cast<int>(LocalReply::Refused));
    EXPECT_TRUE(server.heard().empty());
}

TEST(LocalMessageServer, PassesTheHandlersAnswerOnAndCountsAnExceptionAsARefusal)
{
    TempDir dir;
    RecordingServer declining(dir.file("declining"), LocalReply::NotExecuted);
    ASSERT_EQ(declining.server.start(), LocalMessageServer::Start::Serving);
    EXPECT_EQ(Platform::sendLocalMessage(dir.file("declining"), message("X", "")), LocalReply::NotExecuted);

    LocalMessageServer throwing(dir.file("throwing"), [](const LocalMessage&) -> LocalReply { throw 42; });
    ASSERT_EQ(throwing.start(), LocalMessageServer::Start::Serving);
    EXPECT_EQ(Platform::sendLocalMessage(dir.file("throwing"), message("X", "")), LocalReply::Refused);
}

TEST(LocalMessageServer, LeavesWhatIsNotItsSocketAlone)
{
    TempDir dir;
    // Something other than a socket in the way is never removed.
    const std::string file = dir.write(".VPIPC", "keep me");
    LocalMessageServer blocked(file, [](const LocalMessage&) { return LocalReply::Executed; });
    EXPECT_EQ(blocked.start(), LocalMessageServer::Start::Failed);
    EXPECT_NE(blocked.error().find("other than a socket"), std::string::npos);
    EXPECT_EQ(VornTest::readFile(file), "keep me");

    LocalMessageServer tooLong(dir.file(std::string(120, 'x')), [](const LocalMessage&) { return LocalReply::Executed; });
    EXPECT_EQ(tooLong.start(), LocalMessageServer::Start::Failed);

    // A newer server that replaced the file keeps it when the older one ends.
    const std::string path = dir.file("socket");
    auto older = std::make_unique<RecordingServer>(path);
    ASSERT_EQ(older->server.start(), LocalMessageServer::Start::Serving);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    RecordingServer newer(path);
    ASSERT_EQ(newer.server.start(), LocalMessageServer::Start::Serving);
    older.reset();
    EXPECT_EQ(Platform::sendLocalMessage(path, message("ContentDisc", "/media/disc")), LocalReply::Executed);
    EXPECT_EQ(newer.heard().size(), 1u);

    // And a server that ends removes its own file.
    { RecordingServer own(dir.file("own")); ASSERT_EQ(own.server.start(), LocalMessageServer::Start::Serving); }
    EXPECT_FALSE(Poco::File(dir.file("own")).exists());
}

TEST(Relaunch, TheNewProcessTakesLockAndSocketOverFromTheEndingOneAndKeepsThem)
{
    TempDir dir;
    const std::string lockPath = dir.file("lock");
    const std::string socketPath = dir.file(".VPIPC");
    HoldingProcess old(lockPath, socketPath);
    ASSERT_EQ(old.nextLine(), "ready 0 0");

    // The relaunched process starts while the old one still runs.
    InstanceLock lock(lockPath);
    lock.claimWhenFree();
    RecordingServer server(socketPath);
    ASSERT_EQ(server.server.start(), LocalMessageServer::Start::Waiting);
    EXPECT_EQ(lock.state(), InstanceLock::State::HeldElsewhere);
    // Requests still reach the old process meanwhile.
    EXPECT_EQ(Platform::sendLocalMessage(socketPath, message("ContentDisc", "early")), LocalReply::Executed);
    EXPECT_EQ(old.nextLine(), "got ContentDisc early");

    // The old process ends: lock first, socket last.
    old.quit();
    EXPECT_EQ(old.wait(), 0);
    ASSERT_TRUE(VornTest::waitUntil([&] { return lock.state() == InstanceLock::State::Held && server.server.serving(); }));
    EXPECT_EQ(Platform::sendLocalMessage(socketPath, message("ContentDisc", "late")), LocalReply::Executed);
    ASSERT_EQ(server.heard().size(), 1u);
    EXPECT_EQ(server.heard()[0].data, "late");
    // A third process is told that an instance runs.
    EXPECT_EQ(InstanceLock(lockPath).acquire(), InstanceLock::State::HeldElsewhere);
}

} // namespace
