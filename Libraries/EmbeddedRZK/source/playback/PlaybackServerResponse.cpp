/*
 * Formats response heads and bodies and passes them to the connection's writer. The replies that
 * carry a length set their header fields first and then call send, which puts the formatted head
 * into the writer with hold and creates the body stream. That stream doubles as the mark that the
 * head is out, so a second send throws.
 */
#include "playback/PlaybackServerResponse.h"

#include "playback/ConnectionWriter.h"
#include "playback/SocketSendStream.h"

#include <Poco/Exception.h>

#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zida {

PlaybackServerResponse::PlaybackServerResponse(ConnectionWriter& writer)
    : _writer(writer)
{
}

PlaybackServerResponse::~PlaybackServerResponse() = default;

void PlaybackServerResponse::sendContinue()
{
    _writer.hold("HTTP/1.1 100 Continue\r\n\r\n");
    // Flushed at once, because a client may keep its body back until this interim reply arrives.
    _writer.flush();
}

std::ostream& PlaybackServerResponse::send()
{
    if (_body)
        throw Poco::IllegalStateException("The response head has been sent");
    std::ostringstream head;
    write(head);
    _writer.hold(head.str());
    _body.reset(new SocketSendStream(_writer));
    return *_body;
}

void PlaybackServerResponse::sendFile(const std::string& path, const std::string& mediaType)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        throw Poco::FileNotFoundException(path);
    struct stat status {};
    ::fstat(file, &status);
    const Poco::Int64 size = static_cast<Poco::Int64>(status.st_size);
    // Length and type must be set before send, which formats the head from the fields as they
    // stand then.
    setContentLength64(size);
    setContentType(mediaType);
    send();
    _writer.sendFile(file, 0, size);
    ::close(file);
}

void PlaybackServerResponse::sendBuffer(const void* buffer, std::size_t length)
{
    setContentLength(static_cast<std::streamsize>(length));
    send();
    _writer.write(static_cast<const char*>(buffer), length);
}

void PlaybackServerResponse::redirect(const std::string& uri, HTTPStatus status)
{
    setContentLength(0);
    setStatusAndReason(status);
    set("Location", uri);
    send();
}

void PlaybackServerResponse::requireAuthentication(const std::string& realm)
{
    set("WWW-Authenticate", "Basic realm=\"" + realm + "\"");
    setContentLength(0);
    setStatusAndReason(HTTP_UNAUTHORIZED);
    send();
}

} // namespace Zida
