// libFuzzer target: what the updater reads from outside, without the
// toolkit. The first input byte picks the part: the update information
// document (with its version compared and its package address resolved),
// the settings file "SoftwareUpdate.xml" queried with the updater's keys,
// the package reply's headers naming the package file, or a Base64
// signature. Besides sanitizer reports, a package name that could leave
// the download folder is a finding.
#include "SUUpdateInformation.h"

#include "files/XMLDoc.h"
#include "files/XMLEnum.h"
#include "net/URI.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPResponse.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

enum Part { Information, Settings, PackageName, Signature, PartCount };

void information(const std::string& text)
{
    try {
        const SUUpdateInformation offer(text);
        SUUpdateInformation::signatureBytes(offer.signature);
        Zida::URI package("https://updates.example/info/Update.xml?Component=App");
        package.resolve(offer.downloadURL);
        package.getPathAndRawQuery();
        SUUpdateInformation::isNewer("1.2.3.4", offer.appVersion);
    } catch (const Poco::Exception&) {
    }
}

void settings(const std::string& text)
{
    try {
        const Zida::XMLDoc document(text, false);
        for (const char* key : {"Key", "AppVersion", "AppVersionRef[@type='file']", "AppVersionRef[@type='bundle']",
                                "LaunchApp", "InfoURL"})
            document.get(std::string("/SoftwareUpdateInfo/") + key);
        for (Zida::XMLEnum files(document, "/SoftwareUpdateInfo/Dependencies/file"); !files.done(); files.next())
            files.getNodeValue();
    } catch (const Poco::Exception&) {
    }
}

void packageName(const std::string& text)
{
    // The first line is the final address, the rest the reply's headers.
    const std::string::size_type newline = text.find('\n');
    std::istringstream in("HTTP/1.1 200 OK\r\n" +
                          (newline == std::string::npos ? std::string() : text.substr(newline + 1)) + "\r\n\r\n");
    try {
        Poco::Net::HTTPResponse response;
        response.read(in);
        const Zida::URI finalUri(text.substr(0, newline));
        const std::string name = SUUpdateInformation::packageFileName(response, finalUri);
        if (name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
            std::abort();
    } catch (const Poco::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (static_cast<Part>(data[0] % PartCount)) {
    case Information: information(text); break;
    case Settings: settings(text); break;
    case PackageName: packageName(text); break;
    default: SUUpdateInformation::signatureBytes(text); break;
    }
    return 0;
}
