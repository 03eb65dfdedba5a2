/*
 * Encodes, sends and reads the framed messages that local processes exchange, and prepares the
 * sockets for them. encodeLocalMessage() puts a 16-byte header before topic and data;
 * readLocalMessage() reads and checks that header, then fetches exactly the announced sizes. The
 * loops over recv and send carry on after partial transfers and interrupting signals, and give up
 * on any other error, a timeout included.
 */
#include "Platform/LocalMessage.h"

#include <cerrno>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <cstring>
#include <unistd.h>

namespace Platform {

namespace {

const std::string magic = "VPM1";
// Magic at offset 0, topic size at 4, format at 8, data size at 12, four bytes each; encoder and
// reader must agree on these.
constexpr std::size_t headerSize = 16;

void appendWord(std::string& out, std::uint32_t value)
{
    // Highest byte first: 258 is written as 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t wordAt(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

bool readExactly(int socket, std::string& out, std::size_t size)
{
    out.resize(size);
    std::size_t done = 0;
    // A size of 0 skips the loop and succeeds, so an empty topic or empty data needs no recv.
    while (done < size) {
        const ssize_t got = ::recv(socket, &out[done], size - done, 0);
        if (got > 0)
            done += static_cast<std::size_t>(got);
        else if (got == 0 || errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

std::string encodeLocalMessage(const LocalMessage& message)
{
    if (message.topic.size() > maxLocalTopicSize)
        throw std::length_error("local message topic too long");
    if (message.data.size() > maxLocalDataSize)
        throw std::length_error("local message data too long");
    std::string out = magic;
    appendWord(out, static_cast<std::uint32_t>(message.topic.size()));
    appendWord(out, message.format);
    appendWord(out, static_cast<std::uint32_t>(message.data.size()));
    out += message.topic;
    out += message.data;
    return out;
}

bool readLocalMessage(int socket, LocalMessage& message)
{
    std::string header;
    if (!readExactly(socket, header, headerSize) || header.compare(0, magic.size(), magic) != 0)
        return false;
    const std::uint32_t topicSize = wordAt(header, 4);
    const std::uint32_t dataSize = wordAt(header, 12);
    // Checked before the strings are resized, so a header cannot make this side allocate more than
    // the limits.
    if (topicSize > maxLocalTopicSize || dataSize > maxLocalDataSize)
        return false;
    message.format = wordAt(header, 8);
    // When a read fails here the message may be partly filled, so callers must look at the result
    // first.
    return readExactly(socket, message.topic, topicSize) && readExactly(socket, message.data, dataSize);
}

bool writeAllBytes(int socket, const void* bytes, std::size_t size)
{
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE
        // would by default end the process.
        const ssize_t sent = ::send(socket, next, size, MSG_NOSIGNAL);
        if (sent > 0) {
            next += sent;
            size -= static_cast<std::size_t>(sent);
        } else if (sent == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool localPeerUser(int socket, uid_t& user)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return false;
    user = credentials.uid;
    return true;
}

bool localSocketAddress(const std::string& path, struct sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The comparison leaves room for the terminating null, which memcpy copies along: a sun_path
    // of 108 bytes takes 107 characters.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int connectLocalSocket(const std::string& path, int timeoutMs)
{
    struct sockaddr_un address;
    if (!localSocketAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A server that is stopped or wedged takes no connections: once its
    // queue of them is full, a connect waits for room, for at most the send
    // timeout.
    setSocketTimeouts(fd, timeoutMs);
    if (::connect(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) != 0) {
        // close() may change errno, which the caller needs to tell a full queue (EAGAIN) from
        // other failures.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void setSocketTimeouts(int socket, int milliseconds)
{
    struct timeval timeout {};
    timeout.tv_sec = milliseconds / 1000;
    // 2500 ms becomes 2 s and 500000 microseconds. A timeout of 0 means waiting without limit.
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

} // namespace Platform
