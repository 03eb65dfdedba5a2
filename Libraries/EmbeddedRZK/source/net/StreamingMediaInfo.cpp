/*
 * Turns a streaming token into a parsed description of a video and keeps it for later lookup. The
 * token is split into a host and a secret part to form the request, the reply goes through a
 * temporary file into the parser, and only an answer that parsed well may replace the kept file
 * and enter the cache. Without a token the kept file is parsed instead. The cache is the only
 * state shared between threads and has its own lock; callers first fill it and then look the
 * answer up with the key they were given.
 */
#include "net/StreamingMediaInfo.h"

#include "net/URI.h"
#include "net/WebRequestPoco.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <cctype>

namespace Zida {

std::mutex StreamingMediaInfo::_cacheLock;
std::map<std::string, Poco::SharedPtr<StreamingMediaInfo>> StreamingMediaInfo::_cache;

namespace {

constexpr std::size_t COPY_BLOCK = 8192;

bool isUnreserved(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

// Works on bytes, not characters: "a+b/" becomes "a%2Bb%2F", and a UTF-8 letter becomes one escape
// for each of its bytes. The loop variable is unsigned so that bytes from 0x80 up give a valid
// index into the digits.
std::string percentEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

// Characters such as "/", "?", "#" and "@" are refused because they would end the host part of the
// URL or turn it into user information.
bool isPlainHost(const std::string& host)
{
    if (host.empty())
        return false;
    for (unsigned char c : host) {
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':')
            return false;
    }
    return true;
}

// An absent key and a JSON null both give an empty value, whose conversion throws; a number is
// accepted and becomes its digits.
std::string requiredText(const Poco::JSON::Object& object, const std::string& key)
{
    return object.get(key).convert<std::string>();
}

Poco::JSON::Object::Ptr objectOf(const Poco::Dynamic::Var& value, const std::string& what)
{
    if (value.type() != typeid(Poco::JSON::Object::Ptr))
        throw Poco::InvalidAccessException("Not an object", what);
    return value.extract<Poco::JSON::Object::Ptr>();
}

// The URL under key, resolved against the base; empty when absent or null.
std::string optionalURL(const StreamingMediaInfo& info, const Poco::JSON::Object& title, const std::string& key)
{
    if (!title.has(key) || title.isNull(key))
        return std::string();
    return info.makeAbsoluteURL(title.get(key).convert<std::string>());
}

} // namespace

StreamingMediaInfo::StreamingMediaInfo(std::istream& in)
{
    Poco::JSON::Parser parser;
    const Poco::JSON::Object::Ptr answer = objectOf(parser.parse(in), "answer");

    // Read as text first because an empty code also means success, and converting an empty string
    // to a number would throw. So "" and "0" go on, while "12" throws with code 12.
    const std::string errorText = requiredText(*answer, "errorCode");
    if (!errorText.empty()) {
        const int errorCode = answer->get("errorCode").convert<int>();
        if (errorCode != 0)
            throw Poco::Exception(requiredText(*answer, "errorMessage"), errorCode);
    }

    // Has to be set before the titles are read, since optionalURL resolves their addresses against
    // it.
    baseURL = requiredText(*answer, "videoInfoBaseURL");
    // A base without scheme, such as "//host/v/", becomes an https one; a bare "//" is left alone.
    if (baseURL.size() >= 3 && baseURL.compare(0, 2, "//") == 0)
        baseURL = "https:" + baseURL;

    const Poco::JSON::Object::Ptr videoInfo = objectOf(answer->get("videoInfo"), "videoInfo");
    // A missing array gives null and leaves the list empty, which is not an error. Each title adds
    // one pair even if both URLs are empty, so positions in titleURLs match those in the answer.
    if (const Poco::JSON::Array::Ptr titles = videoInfo->getArray("titles")) {
        for (std::size_t i = 0; i < titles->size(); ++i) {
            const Poco::JSON::Object::Ptr title = objectOf(titles->get(i), "titles");
            titleURLs.emplace_back(optionalURL(*this, *title, "contentURL"), optionalURL(*this, *title, "content_hls"));
        }
    }
    if (const Poco::JSON::Array::Ptr order = videoInfo->getArray("titlePlaylist")) {
        for (std::size_t i = 0; i < order->size(); ++i)
            titleOrder.push_back(order->get(i).convert<int>());
    }
}

// With a base path of "/v/list/", "a.mp4" gives "/v/list/a.mp4"; with "/v/list" the last segment
// is replaced and it gives "/v/a.mp4". A URL with its own scheme replaces the base.
std::string StreamingMediaInfo::makeAbsoluteURL(const std::string& url) const
{
    Poco::URI resolved(baseURL);
    resolved.resolve(url);
    return resolved.toString();
}

std::string StreamingMediaInfo::buildRequestURL(const std::string& token)
{
    // "host$a+b$c" is cut into "host", "a+b" and "c"; the first two are used, so the request ends
    // in "Token=a%2Bb". Without a "$" there is one piece, and that is refused.
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type dollar = token.find('$', start);
        pieces.push_back(token.substr(start, dollar == std::string::npos ? std::string::npos : dollar - start));
        if (dollar == std::string::npos)
            break;
        start = dollar + 1;
    }
    if (pieces.size() < 2)
        throw Poco::RangeException("Streaming token without host");
    if (!isPlainHost(pieces[0]))
        throw Poco::DataException("Streaming token with an invalid host", pieces[0]);
    return "https://" + pieces[0] + "/StreamAuth.ashx?Action=auth&Token=" + percentEncode(pieces[1]);
}

std::string StreamingMediaInfo::answerFilePath(const std::string& folder, const std::string& contentId)
{
    if (contentId.empty())
        throw Poco::DataException("Content id unsuitable for a file name", contentId);
    for (unsigned char c : contentId) {
        if (!std::isalnum(c) && c != '-' && c != '_')
            throw Poco::DataException("Content id unsuitable for a file name", contentId);
    }
    return Poco::Path(folder).makeDirectory().setFileName("stream_" + contentId + ".json").toString();
}

std::string StreamingMediaInfo::fillCacheForToken(const std::string& token, const std::string& cacheFile,
    const std::string& tempFolder)
{
    Poco::SharedPtr<StreamingMediaInfo> info;
    std::string key;
    if (!token.empty()) {
        const URI uri(buildRequestURL(token));
        WebRequestPoco request(uri, nullptr, nullptr);
        Poco::Net::HTTPResponse response;
        std::istream& body = request.receive(response);

        // Renamed to cacheFile below, which on POSIX systems works only if both folders are on the
        // same file system.
        Poco::TemporaryFile temporary(tempFolder);
        {
            Poco::FileStream file(temporary.path(), std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
            char block[COPY_BLOCK];
            // The last, shorter block makes read() fail but still has a count, so it is written
            // before the next pass ends the loop.
            while (body.read(block, sizeof block) || body.gcount() > 0)
                file.write(block, body.gcount());
            if (body.bad() || !file)
                throw Poco::IOException("Streaming information could not be received", uri.toString());
            file.seekg(0);
            // Parsing comes before the rename: a rejected or malformed answer throws here, and the
            // temporary file is removed with its object.
            info = new StreamingMediaInfo(file);
        }
        if (!cacheFile.empty()) {
            temporary.renameTo(cacheFile);
            // The object deletes its file when destroyed unless told to keep it.
            temporary.keep();
            key = cacheFile;
        } else {
            key = token;
        }
    } else {
        Poco::FileInputStream file(cacheFile, std::ios::in | std::ios::binary);
        info = new StreamingMediaInfo(file);
        key = cacheFile;
    }
    // Locked only now, so that lookups do not wait for the network or the parser.
    std::lock_guard<std::mutex> lock(_cacheLock);
    _cache[key] = info;
    return key;
}

StreamingMediaInfo* StreamingMediaInfo::getForToken(const std::string& key)
{
    std::lock_guard<std::mutex> lock(_cacheLock);
    const auto found = _cache.find(key);
    return found == _cache.end() ? nullptr : found->second.get();
}

} // namespace Zida
