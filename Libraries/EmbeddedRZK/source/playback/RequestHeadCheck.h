#pragma once

#include <string_view>

namespace Poco::Net {
class HTTPRequest;
}

namespace Zida {

// What a request head must hold before the playback server looks at it at
// all. Any page on the machine can send requests here, so a head that two
// readers could take for different things is refused rather than guessed
// at: a request line of exactly three parts (method, target and version,
// each after a single space, nothing behind the version); a version written
// as HTTP names it; exactly one Host field; a target
// in origin form (a path from "/"),
// never an absolute address that could name another host than the Host
// field; and no "." or ".." segment in the path, written plainly,
// percent-encoded or behind a backslash, which archive names take as a
// separator too.
class RequestHeadCheck {
public:
    // The head as it came, before the framework reads it: the framework
    // takes the first three words of the request line and drops the rest.
    static bool requestLineWellFormed(std::string_view head);
    static bool acceptable(const Poco::Net::HTTPRequest& request);
};

} // namespace Zida
