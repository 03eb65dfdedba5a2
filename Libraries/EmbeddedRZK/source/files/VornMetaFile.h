#pragma once

#include <Poco/ActiveMethod.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/Void.h>

#include <string>

namespace Zida {

// One meta file ("*.vrxi", root element "MetaVornDVD") describing content on
// a disc, volume or folder: its child elements as ordered name/value pairs
// with case-insensitive names.
class VornMetaFile : public Poco::Net::NameValueCollection {
public:
    static const std::string VORN_VERSION_REQUIRED;
    static const std::string VORN_ACTION;
    static const std::string VORN_DOWNLOAD_URL;
    static const std::string VORN_CONTENT_ID;
    static const std::string VORN_FILENAME;
    static const std::string VORN_RETURN_URL;
    static const std::string META_BASE_PATH;
    static const std::string REPORT_DOWNLOAD_COMPLETE;
    static const std::string ACTION_DOWNLOAD;
    static const std::string ACTION_SHOW;
    static const std::string ACTION_PLAY;
    static const std::string ACTION_IMPORT;
    static const std::string ACTION_STREAM;
    static const std::string ACTION_EXPORT;
    static const std::string ACTION_BURN;

    VornMetaFile();
    ~VornMetaFile() override;

    // Reads a local meta file and records its folder as "MetaBasePath".
    // Meta files are never fetched over the network ("http"/"vrtp" refused).
    void loadUrl(const std::string& location);
    // loadUrl on the framework's default thread pool.
    Poco::ActiveMethod<void, std::string, VornMetaFile> loadUrlAsync;

    // Replaces every pair with those of the XML text.
    void loadData(const std::string& xml);

    // "VersionNeeded" as an integer, 0 when missing; Poco::SyntaxException
    // when it is not a number.
    int requiredVersion() const;
    // The first "Action", or "download" when there is none.
    const std::string& action() const;
    bool isAction(const std::string& name) const;

    // Base64 with a CR LF after every 72 output characters.
    static std::string encodeBase64(const std::string& text);
};

} // namespace Zida
