#pragma once

#include "Platform/LocalMessage.h"

namespace Platform {

// Sends one message to the server on the local socket file at the path and
// waits at most the timeout for its answer. Unreachable when no server of
// this user takes it there; NoAnswer when it went out whole and no answer
// came in time; NotTaken when a server is there but took no connection in
// time, so the message was not sent; Refused for a message over the limits,
// which is not sent.
LocalReply sendLocalMessage(const std::string& path, const LocalMessage& message, int timeoutMs = 5000);

} // namespace Platform
