#pragma once

#include "support/range/ServedContent.h"

#include <Poco/Types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Poco {
class ThreadPool;
namespace Net {
class HTTPServer;
}
} // namespace Poco

namespace VornTest {

// An HTTP server on 127.0.0.1 (a free port) that serves one content with
// byte ranges, and misbehaves on request.
class RangeServer {
public:
    explicit RangeServer(std::shared_ptr<const ServedContent> content);
    ~RangeServer();

    // The content's address; "/redirect" answers 302 pointing at it.
    std::string url() const;
    std::string redirectingUrl() const;

    // Fault switches. The counted ones apply to that many answers.
    std::atomic<bool> ignoreRanges{false};      // 200 with the whole content
    std::atomic<bool> omitContentRange{false};  // 206 without Content-Range
    std::atomic<int> failNext{0};               // 500 Internal Server Error
    std::atomic<int> dropNext{0};               // half the body, then the connection closes
    std::atomic<int> shiftRangeNext{0};         // the range less its first byte, said so
    std::atomic<int> wholeContentNext{0};       // 200 and the whole content to a range request
    std::atomic<int> toTheEndNext{0};           // the range's start to the content's end, said so
    std::atomic<int> otherSizeNext{0};          // the content's size said otherSizeBy bytes off
    std::atomic<Poco::Int64> otherSizeBy{1000};
    // While set, the server is as good as gone: requests are not answered,
    // their connections close, and answers being sent break off.
    std::atomic<bool> gone{false};
    std::atomic<Poco::UInt64> bytesPerSecond{0}; // 0: as fast as possible
    // From this position on, answers trickle at trickleBytesPerSecond: the
    // content's tail loads for longer than any wait of a test, however
    // slow the machine, while the connection stays alive.
    std::atomic<Poco::UInt64> trickleFrom{~Poco::UInt64(0)};
    std::atomic<Poco::UInt64> trickleBytesPerSecond{48 * 1024};
    // While set, answers stop sending once the served position reaches it.
    std::atomic<Poco::UInt64> holdAt{~Poco::UInt64(0)};

    // The ranges asked for, in order of arrival ("bytes=a-b" as {a, b}).
    std::vector<std::pair<Poco::UInt64, Poco::UInt64>> ranges() const;
    // Bytes of bodies sent so far.
    Poco::UInt64 bytesSent() const { return sent; }

    const ServedContent& content() const { return *served; }

    // Used by the request handler.
    std::atomic<bool> stopping{false};
    void logRange(Poco::UInt64 first, Poco::UInt64 last);
    void countSent(Poco::UInt64 n) { sent += n; }

private:
    std::shared_ptr<const ServedContent> served;
    // The connections' threads are the server's own, so that it can wait
    // for every connection, Poco's clean-up after our handler included,
    // before it goes away.
    std::unique_ptr<Poco::ThreadPool> threads;
    std::unique_ptr<Poco::Net::HTTPServer> server;
    mutable std::mutex logMutex;
    std::vector<std::pair<Poco::UInt64, Poco::UInt64>> log;
    std::atomic<Poco::UInt64> sent{0};
};

} // namespace VornTest
