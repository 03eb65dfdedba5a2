/*
 * Turns the update server's answers into values that the update check can work with. The
 * constructor reads the information document into plain fields. The static functions use only
 * their arguments, share no state and can be called in any order. Fetching, storing and verifying
 * are left to the caller.
 */
#include "SUUpdateInformation.h"

#include "files/XMLDoc.h"
#include "manager/LicenseVersion.h"
#include "net/URI.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/StreamCopier.h>

#include <sstream>
#include <vector>

SUUpdateInformation::SUUpdateInformation(const std::string& text)
{
    const Zida::XMLDoc information(text, false);
    // A document without the attribute counts as format 1.
    formatVersion = information.getInt("/SoftwareUpdate/@version", 1);
    appVersion = information.get("/SoftwareUpdate/AppVersion");
    downloadURL = information.get("/SoftwareUpdate/DownloadURL");
    signature = information.get("/SoftwareUpdate/Signature");
}

bool SUUpdateInformation::isNewer(const std::string& installed, const std::string& offered)
{
    Zida::LicenseVersion::Parts installedParts;
    Zida::LicenseVersion::Parts offeredParts;
    Zida::LicenseVersion(installed).toBinary(installedParts);
    Zida::LicenseVersion(offered).toBinary(offeredParts);
    // Equal versions compare as 0 and give false, so the installed version is not offered again.
    return Zida::LicenseVersion::compareVersions(installedParts, offeredParts) < 0;
}

std::string SUUpdateInformation::packageFileName(const Poco::Net::HTTPResponse& response, const Zida::URI& finalUri)
{
    std::string name;
    if (response.has("Content-disposition")) {
        std::string disposition;
        Poco::Net::NameValueCollection parameters;
        Poco::Net::MessageHeader::splitParameters(response.get("Content-disposition"), disposition, parameters);
        name = parameters.get("filename", "");
    }
    if (name.empty()) {
        std::vector<std::string> segments;
        finalUri.getPathSegments(segments);
        // Segments drop a trailing slash, so "/files/app/" would otherwise yield the folder name
        // "app".
        if (!segments.empty() && !finalUri.getPath().empty() && finalUri.getPath().back() != '/') {
            name = segments.back();
        }
    }
    // The explicit length 3 puts the zero character into the set; a plain C string would end
    // before it.
    if (name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        return {};
    }
    return name;
}

Poco::DigestEngine::Digest SUUpdateInformation::signatureBytes(const std::string& signature)
{
    std::istringstream encoded(signature);
    Poco::Base64Decoder decoder(encoded);
    std::string decoded;
    Poco::StreamCopier::copyToString(decoder, decoded);
    return Poco::DigestEngine::Digest(decoded.begin(), decoded.end());
}
