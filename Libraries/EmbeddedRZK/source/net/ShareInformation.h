#pragma once

#include <string>

namespace Zida {

// How an item is shared after the user rated it, as the service describes it.
class ShareInformation {
public:
    ShareInformation(const std::string& url, const std::string& imageURL, const std::string& defaultText,
        const std::string& defaultSubject, const std::string& postURL);

    std::string url;
    std::string imageURL;
    std::string defaultText;
    std::string defaultSubject;
    std::string postURL;
};

} // namespace Zida
