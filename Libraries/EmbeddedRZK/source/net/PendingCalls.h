#pragma once

namespace Poco::Net {
class HTTPClientSession;
}

namespace Zida {

// The HTTP calls of the process in flight now, and their abandonment while
// the library ends. A service that takes a call and never answers, or
// stops in the middle of an answer, holds the thread that reads it until
// the receive time-out (a minute), and the library's end joins its
// threads: while calls are abandoned, every call in flight gives up at
// once, whether it waits for the answer's head or reads its body (its
// connection is shut down under it, so that its read fails), and no new
// call is made.
class PendingCalls {
public:
    // Throws Poco::Net::NetException while calls are abandoned: a call is
    // not begun then.
    static void refuseWhileAbandoning();
    // Counts the session's call as in flight until leave(), which comes
    // before the session's connection is closed or replaced. While calls
    // are abandoned it throws Poco::Net::NetException instead.
    static void enter(Poco::Net::HTTPClientSession& session);
    static void leave(Poco::Net::HTTPClientSession& session);

    // From the first to the matching last call, calls are abandoned.
    static void beginAbandoning();
    static void endAbandoning();
};

} // namespace Zida
