#include "item/Bookmark.h"

#include "files/XMLNumbers.h"

#include <Poco/URI.h>

namespace Zida {

Bookmark::Bookmark(int position, int chapter)
    : position(position)
    , chapter(chapter)
{
}

Bookmark::Bookmark(const std::string& url)
{
    parseURL(url);
}

void Bookmark::parseURL(const std::string& url)
{
    std::string titleText;
    std::string dataText;
    std::string positionText;
    for (const auto& parameter : Poco::URI(url).getQueryParameters()) {
        if (parameter.first == "bookmark_title" && titleText.empty())
            titleText = parameter.second;
        else if (parameter.first == "bookmark_data" && dataText.empty())
            dataText = parameter.second;
        else if (parameter.first == "bookmark_position" && positionText.empty())
            positionText = parameter.second;
    }
    title = titleText == "null" ? std::string() : titleText;
    setDataFromString(dataText);
    int parsed = 0;
    if (tryParseXMLInt(positionText, parsed))
        position = parsed;
}

void Bookmark::setDataFromString(const std::string& text)
{
    data = Poco::Data::BLOB(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string Bookmark::dataAsString() const
{
    const auto& bytes = data.content();
    return std::string(bytes.begin(), bytes.end());
}

bool operator==(const Bookmark& a, const Bookmark& b)
{
    return a.title == b.title && a.position == b.position && a.chapter == b.chapter && a.data == b.data;
}

} // namespace Zida
