#pragma once

#include <Poco/URI.h>

#include <string>

namespace Zida {

// The address type of the content library: Poco's URI with a request
// target built from the path exactly as held, and a way to hold a local
// file path literally so that "%", "?" and "#" in file names survive.
class URI : public Poco::URI {
public:
    URI() = default;
    URI(const std::string& uri);
    URI(const char* uri);
    URI(const std::string& scheme, const std::string& pathEtc);
    URI(const std::string& scheme, const std::string& authority, const std::string& pathEtc);

    // A "file" URI holding the path literally (see setRawPath).
    static URI forFile(const std::string& path);

    URI& operator=(const std::string& uri);
    URI& operator=(const char* uri);

    // The request target: the path as held, then "?" and the raw query when
    // there is one; never the fragment. Neither is encoded again, so a
    // "%xx" set with setRawPath goes out unchanged; in both only bytes that
    // can never stand in a request line (blanks, controls, non-ASCII, and
    // "\"<>\\^`{|}") are percent-encoded.
    std::string getPathAndRawQuery() const;

    // Holds the given text as the path, every character unchanged.
    void setRawPath(const std::string& path);
};

} // namespace Zida
