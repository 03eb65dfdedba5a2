#pragma once

#include <Poco/SharedPtr.h>

#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Zida {

// The service's streaming authorisation of one item: the base URL of its
// video, the progressive and HLS URL of each title, and the play order.
// Immutable once constructed; kept in a process-wide cache keyed by the
// path of the stored answer file (or by the token value when none is kept).
class StreamingMediaInfo {
public:
    // Parses one answer. Throws the parser's exception for malformed JSON,
    // Poco::InvalidAccessException for a missing required key, and
    // Poco::Exception with "errorMessage" and "errorCode" for a rejected one.
    explicit StreamingMediaInfo(std::istream& in);

    StreamingMediaInfo(const StreamingMediaInfo&) = delete;
    StreamingMediaInfo& operator=(const StreamingMediaInfo&) = delete;

    // With a token value ("host$token") the answer is fetched from
    // https://host/StreamAuth.ashx and, when cacheFile is given, kept there;
    // without one the kept cacheFile is read. The parsed answer is cached
    // under the returned key. On failure the cache and an existing cacheFile
    // are left as they were.
    static std::string fillCacheForToken(const std::string& token, const std::string& cacheFile,
        const std::string& tempFolder);
    // The cached answer of a key from fillCacheForToken, or null. Valid
    // until the entry is replaced.
    static StreamingMediaInfo* getForToken(const std::string& key);

    // The authorisation request of a token value: the host is checked to be
    // a plain host name (with an optional port) and the token is
    // percent-encoded, so neither can change where or what is asked.
    static std::string buildRequestURL(const std::string& token);
    // folder + "stream_" + contentId + ".json"; a content id of anything but
    // letters, digits, "-" and "_" is refused, so it cannot leave the folder.
    static std::string answerFilePath(const std::string& folder, const std::string& contentId);

    std::string makeAbsoluteURL(const std::string& url) const;

    std::string baseURL;
    // Progressive URL and HLS URL of each title; empty when not given.
    std::vector<std::pair<std::string, std::string>> titleURLs;
    std::vector<int> titleOrder;

private:
    static std::mutex _cacheLock;
    static std::map<std::string, Poco::SharedPtr<StreamingMediaInfo>> _cache;
};

} // namespace Zida
