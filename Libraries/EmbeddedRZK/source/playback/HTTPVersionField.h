#pragma once

#include <string>

namespace Zida {

// The version a request line names. Only "HTTP/" with one digit each for
// the major and the minor version is a version at all; any other text is
// malformed, in whatever case or near spelling, since a server that echoed
// it back would answer in a protocol neither side speaks. Of the versions,
// the server speaks HTTP/1.x and always answers as HTTP/1.1, the highest
// minor version it knows.
class HTTPVersionField {
public:
    explicit HTTPVersionField(const std::string& field);

    bool wellFormed() const { return _major >= 0; }
    // Well formed and of the major version 1.
    bool supported() const { return _major == 1; }

private:
    int _major = -1;
};

} // namespace Zida
