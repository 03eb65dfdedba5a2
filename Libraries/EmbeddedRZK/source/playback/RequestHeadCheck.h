#pragma once

namespace Poco::Net {
class HTTPRequest;
}

namespace Zida {

// What a request head must hold before the playback server looks at it at
// all. Any page on the machine can send requests here, so a head that two
// readers could take for different things is refused rather than guessed
// at: a version written as HTTP names it; exactly one Host field; a target
// in origin form (a path from "/"),
// never an absolute address that could name another host than the Host
// field; and no "." or ".." segment in the path, written plainly,
// percent-encoded or behind a backslash, which archive names take as a
// separator too.
class RequestHeadCheck {
public:
    static bool acceptable(const Poco::Net::HTTPRequest& request);
};

} // namespace Zida
