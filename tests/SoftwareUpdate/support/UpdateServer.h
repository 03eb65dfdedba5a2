#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Poco::Net {
class HTTPServer;
}

namespace SUTest {

// One answer of the update server.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentDisposition; // sent as "Content-disposition" when not empty
    std::string location;           // redirect target for 3xx answers
    bool chunked = false;           // no Content-Length
    long long announcedLength = -1; // a Content-Length other than the body's size
    // Bytes sent before the answer waits until release() is called.
    long long holdAfter = -1;
};

// An HTTP server on 127.0.0.1 (a free port) that answers each path with the
// reply set for it and 404 for any other, and logs the requested targets.
class UpdateServer {
public:
    UpdateServer();
    ~UpdateServer();

    std::string url(const std::string& path) const;
    void set(const std::string& path, const Reply& reply);
    std::vector<std::string> requests() const;
    // Lets held answers go on.
    void release();
    // Whether an answer is waiting for release().
    bool holding() const;

    // Used by the request handler.
    bool find(const std::string& path, Reply& reply) const;
    void log(const std::string& target);
    void hold();

private:
    std::unique_ptr<Poco::Net::HTTPServer> server;
    mutable std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int waiting = 0;
    std::map<std::string, Reply> replies;
    std::vector<std::string> log_;
};

} // namespace SUTest
