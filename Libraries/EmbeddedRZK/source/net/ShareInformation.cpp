/*
 * Stores the five texts for sharing an item exactly as given; none is checked, and empty ones are
 * accepted.
 */
#include "net/ShareInformation.h"

namespace Zida {

ShareInformation::ShareInformation(const std::string& url, const std::string& imageURL,
    const std::string& defaultText, const std::string& defaultSubject, const std::string& postURL)
    : url(url)
    , imageURL(imageURL)
    , defaultText(defaultText)
    , defaultSubject(defaultSubject)
    , postURL(postURL)
{
}

} // namespace Zida
