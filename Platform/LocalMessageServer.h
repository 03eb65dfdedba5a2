#pragma once

#include "Platform/LocalMessage.h"

#include <atomic>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace Platform {

// Serves requests of other processes of this program on a local socket file,
// one message per connection, on a thread of its own. Only peers that run
// as this user are heard (SO_PEERCRED); malformed, oversized or slow
// messages are refused unread. On destruction it removes the socket file,
// but only when that is still the one it created: a newer process may
// already have put its own in place.
class LocalMessageServer {
public:
    // Runs on the server's thread for every well-formed message of an
    // accepted peer; its answer goes back to the sender. An exception counts
    // as a refusal.
    using Handler = std::function<LocalReply(const LocalMessage&)>;

    enum class Start {
        Serving, // the socket is bound and requests are served
        Waiting, // a running process still serves this path; the server takes
                 // it over in the background as soon as that one is gone
        Failed   // see error()
    };

    LocalMessageServer(std::string path, Handler handler);
    ~LocalMessageServer();
    LocalMessageServer(const LocalMessageServer&) = delete;
    LocalMessageServer& operator=(const LocalMessageServer&) = delete;

    // The user whose processes are heard; this process's user unless set
    // before start().
    void setAllowedUser(uid_t user) { _allowedUser = user; }

    // Binds the socket file, replacing one that a process left behind when
    // it ended (nobody answers on it). Fails when something other than a
    // socket is at the path, when the path is too long for a socket address
    // or when the folder cannot take the file.
    Start start();
    bool serving() const { return _serving; }
    const std::string& error() const { return _error; }
    const std::string& path() const { return _path; }

private:
    enum class Bind { Bound, InUse, Failed };
    Bind bind();
    void run();
    void serve(int connection);
    bool waitForWork(int fd);

    std::string _path;
    Handler _handler;
    uid_t _allowedUser;
    std::string _error;
    int _listener = -1;
    int _wake[2] = {-1, -1};
    // Identity of the socket file this server created.
    dev_t _device = 0;
    ino_t _inode = 0;
    std::atomic<bool> _serving{false};
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

} // namespace Platform
