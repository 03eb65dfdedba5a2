/*
 * Runs one start's exchange with the running instance: try the lock, send the message, then return
 * an outcome or sleep and begin again. The lock is tried anew in each round, so an instance that
 * ends meanwhile turns the wait into StartOwn.
 */
#include "Front/InstanceHandOver.h"

#include "Shell/ApplicationInfo.h"

#include "Platform/InstanceLock.h"
#include "Platform/LocalMessageClient.h"

#include <chrono>
#include <thread>
#include <unistd.h>

using Platform::InstanceLock;
using Platform::LocalReply;

namespace {

// How often a start asks again while the running instance does not listen:
// while it starts, or while it ends and lets its lock go once its library
// has ended.
constexpr auto askInterval = std::chrono::milliseconds(50);

} // namespace

InstanceHandOver::InstanceHandOver(const std::string& dataFolder, const std::string& userName)
    : m_lockFile(dataFolder + "/" + ApplicationInfo::APP_ID + "-" + userName)
    , m_socketFile(dataFolder + "/.VPIPC")
{
}

InstanceHandOver::Outcome InstanceHandOver::handOver(const Request& request, std::chrono::milliseconds wait) const
{
    // The steady clock keeps the wait's length when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        {
            // Let go at once when taken: the window's program takes it anew.
            InstanceLock lock(m_lockFile);
            if (lock.acquire() != InstanceLock::State::HeldElsewhere)
                return Outcome::StartOwn;
        }
        switch (Platform::sendLocalMessage(m_socketFile, messageOf(request))) {
        case LocalReply::Executed:
            return Outcome::HandedOver;
        case LocalReply::Refused:
        case LocalReply::NotExecuted:
            return Outcome::TurnedDown;
        case LocalReply::NoAnswer:
            return Outcome::NoAnswer;
        case LocalReply::NotTaken:
            return Outcome::NotReached;
        // This reply alone leads to another round; the others return, which keeps a delivered
        // request from being sent twice.
        case LocalReply::Unreachable:
            break;
        }
        // Tested after the attempt, so a wait of zero still tries once. The default ten seconds at
        // 50 ms allow about 200 rounds.
        if (std::chrono::steady_clock::now() >= deadline)
            return Outcome::NotListening;
        std::this_thread::sleep_for(askInterval);
    }
}

Platform::LocalMessage InstanceHandOver::messageOf(const Request& request)
{
    Platform::LocalMessage message;
    message.format = UTF8_TEXT_FORMAT;
    if (request.kind == Request::Kind::None) {
        // The data stays empty here, without even the closing zero byte.
        message.topic = TOPIC_CONTENT_DISC;
        return message;
    }
    if (request.kind == Request::Kind::ContentDisc) {
        message.topic = TOPIC_CONTENT_DISC;
        message.data = request.path;
    } else {
        message.topic = TOPIC_LOCAL_FILE_ACTION;
        // Action "play" and path "/a.mp3" give "play;/a.mp3" and a zero byte.
        message.data = request.action + ";" + request.path;
    }
    message.data.push_back('\0');
    return message;
}

bool InstanceHandOver::listens() const
{
    const int socket = Platform::connectLocalSocket(m_socketFile);
    if (socket < 0)
        return false;
    ::close(socket);
    return true;
}
