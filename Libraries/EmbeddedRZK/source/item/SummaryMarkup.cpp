#include "item/SummaryMarkup.h"

#include <Poco/String.h>

#include <cctype>
#include <set>

namespace Zida {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A tag as collected from "<" to ">": whether it closes, its name as
// written, and the text after the name.
struct Tag {
    bool closing = false;
    std::string name;
    std::string attributes;

    explicit Tag(const std::string& text)
    {
        std::size_t begin = 1;
        if (text.size() > 2 && text[1] == '/') {
            closing = true;
            begin = 2;
        }
        std::size_t end = text.find_first_of(" />", begin);
        if (end == std::string::npos)
            end = text.size();
        name = text.substr(begin, end - begin);
        attributes = text.substr(end);
    }
};

bool allowedTag(const std::string& name)
{
    static const std::set<std::string> allowed = {"a", "b", "i", "p", "br", "strong", "ul", "ol", "li",
                                                  "table", "tr", "th", "td"};
    return allowed.count(Poco::toLower(name)) != 0;
}

// The value of the first href attribute in the attribute text of a tag;
// empty when there is none.
std::string hrefValue(const std::string& attributes)
{
    std::size_t i = 0;
    const std::size_t n = attributes.size();
    while (i < n) {
        while (i < n && (isBlank(attributes[i]) || attributes[i] == '/'))
            ++i;
        if (i >= n || attributes[i] == '>')
            break;
        const std::size_t nameStart = i;
        while (i < n && !isBlank(attributes[i]) && attributes[i] != '=' && attributes[i] != '>' && attributes[i] != '/')
            ++i;
        const std::string name = Poco::toLower(attributes.substr(nameStart, i - nameStart));
        while (i < n && isBlank(attributes[i]))
            ++i;
        std::string value;
        if (i < n && attributes[i] == '=') {
            ++i;
            while (i < n && isBlank(attributes[i]))
                ++i;
            if (i < n && (attributes[i] == '"' || attributes[i] == '\'')) {
                const char quote = attributes[i++];
                const std::size_t close = attributes.find(quote, i);
                const std::size_t valueEnd = close == std::string::npos ? n : close;
                value = attributes.substr(i, valueEnd - i);
                i = close == std::string::npos ? n : close + 1;
            } else {
                const std::size_t valueStart = i;
                while (i < n && !isBlank(attributes[i]) && attributes[i] != '>')
                    ++i;
                value = attributes.substr(valueStart, i - valueStart);
            }
        }
        if (name == "href")
            return value;
    }
    return std::string();
}

// Only addresses that open a page or a mail: anything else (javascript:,
// data:, file: and the like) could run or read something in the view.
bool safeLink(const std::string& href)
{
    const std::string lower = Poco::toLower(href);
    for (const char* scheme : {"http:", "https:", "mailto:"}) {
        if (lower.compare(0, std::char_traits<char>::length(scheme), scheme) == 0)
            return true;
    }
    return false;
}

// The value between double quotes. A tag ends at the first ">", so a value
// cut there may still hold a "<" or ">": as references they cannot be read
// as the tag's end or the start of another one.
std::string quoted(const std::string& value)
{
    std::string out = "\"";
    for (char c : value) {
        if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out + "\"";
}

std::string rebuiltTag(const Tag& tag)
{
    if (tag.closing)
        return "</" + tag.name + ">";
    std::string out = "<" + tag.name;
    if (Poco::toLower(tag.name) == "a") {
        const std::string href = Poco::trim(hrefValue(tag.attributes));
        if (safeLink(href))
            out += " href=" + quoted(href);
    }
    return out + ">";
}

} // namespace

std::string keepAllowedSummaryMarkup(const std::string& summary)
{
    std::string out;
    out.reserve(summary.size());
    std::string tag;
    bool inTag = false;
    for (char c : summary) {
        if (inTag) {
            tag += c;
            if (c == '>') {
                inTag = false;
                const Tag parsed(tag);
                if (allowedTag(parsed.name))
                    out += rebuiltTag(parsed);
            }
        } else if (c == '<') {
            inTag = true;
            tag = "<";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace Zida
