#pragma once

namespace Poco::Net {
class HTTPClientSession;
}

namespace Zida {

// The HTTP calls of the process that wait for their answer now, and their
// abandonment while the library ends. A service that takes a call and
// never answers holds the thread that made it until the receive time-out
// (a minute), and the library's end joins its threads: while calls are
// abandoned, every call waiting gives up at once (its connection is shut
// down under it, so that its read fails) and no new call is made.
class PendingCalls {
public:
    // Throws Poco::Net::NetException while calls are abandoned: a call is
    // not begun then.
    static void refuseWhileAbandoning();
    // Counts the session's call as waiting until leave(). While calls are
    // abandoned it throws Poco::Net::NetException instead.
    static void enter(Poco::Net::HTTPClientSession& session);
    static void leave(Poco::Net::HTTPClientSession& session);

    // From the first to the matching last call, calls are abandoned.
    static void beginAbandoning();
    static void endAbandoning();
};

} // namespace Zida
