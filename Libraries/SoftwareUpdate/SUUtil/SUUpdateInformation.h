#pragma once

#include <Poco/DigestEngine.h>

#include <string>

namespace Poco::Net {
class HTTPResponse;
}

namespace Zida {
class URI;
}

// What the update server offers, read from its answers: the update
// information document (root "SoftwareUpdate", attribute "version" the
// document's format), the package's file name and its signature. Everything
// here comes from the network, so it is read without the toolkit and checked
// before use.
class SUUpdateInformation {
public:
    // Throws Poco::Exception "XML Error" when the text is not well-formed.
    explicit SUUpdateInformation(const std::string& text);

    int formatVersion = 1;
    std::string appVersion;
    std::string downloadURL;
    std::string signature;

    // True when the offered version is newer than the installed one; throws
    // Poco::ApplicationException "Invalid version string" for either text
    // that is no version.
    static bool isNewer(const std::string& installed, const std::string& offered);
    // The name the server gives the package (its Content-Disposition file
    // name, else the last segment of the final address); empty when the name
    // could place the file anywhere but directly inside the download folder.
    static std::string packageFileName(const Poco::Net::HTTPResponse& response, const Zida::URI& finalUri);
    // The signature's Base64 text decoded; a damaged text decodes as far as
    // it goes, which then fails the verification.
    static Poco::DigestEngine::Digest signatureBytes(const std::string& signature);
};
