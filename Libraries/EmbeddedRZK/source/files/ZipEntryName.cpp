#include "files/ZipEntryName.h"

#include <vector>

namespace Zida {

std::string ZipEntryName::fromArchive(const std::string& name)
{
    return normalise(name, true);
}

std::string ZipEntryName::fromRequest(const std::string& name)
{
    return normalise(name, false);
}

std::string ZipEntryName::normalise(const std::string& name, bool backslashSeparates)
{
    auto isSeparator = [backslashSeparates](char c) { return c == '/' || (backslashSeparates && c == '\\'); };

    const bool absolute = !name.empty() && isSeparator(name.front());
    const bool folder = !name.empty() && isSeparator(name.back());

    std::vector<std::string> segments;
    std::string::size_type pos = 0;
    while (pos <= name.size()) {
        std::string::size_type end = pos;
        while (end < name.size() && !isSeparator(name[end]))
            ++end;
        const std::string segment = name.substr(pos, end - pos);
        if (segment == "..") {
            if (!segments.empty() && segments.back() != "..")
                segments.pop_back();
            else if (!absolute)
                segments.push_back(segment);
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        pos = end + 1;
    }

    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0)
            result += '/';
        result += segments[i];
    }
    if (folder && !segments.empty())
        result += '/';
    return result;
}

} // namespace Zida
