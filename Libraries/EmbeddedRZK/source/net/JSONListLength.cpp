/*
 * Counts the elements of a JSON array in one pass without building a tree. The scan tracks bracket
 * depth and counts the commas at depth 1, while strings are skipped whole so that brackets and
 * commas inside them do not count.
 */
#include "net/JSONListLength.h"

#include <cstring>

namespace Zida {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The position after the string whose opening quote is at `quote`, or the
// end. A quote ends the string unless an odd number of backslashes stands
// before it.
const char* afterString(const char* quote, const char* end)
{
    for (const char* at = quote + 1; at < end; ++at) {
        at = static_cast<const char*>(std::memchr(at, '"', static_cast<std::size_t>(end - at)));
        if (!at)
            return end;
        std::size_t backslashes = 0;
        // Stops at the opening quote at the latest, as that is no backslash.
        for (const char* before = at - 1; *before == '\\'; --before)
            ++backslashes;
        // In \" one backslash escapes the quote and the search goes on; in \\" the two form a pair
        // and the quote ends the string.
        if (backslashes % 2 == 0)
            return at + 1;
    }
    return end;
}

} // namespace

std::optional<std::size_t> JSONListLength::of(const std::string& text)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end && isSpace(*at))
        ++at;
    if (at == end || *at != '[')
        return std::nullopt;
    std::size_t depth = 0;
    std::size_t commas = 0;
    bool anyElement = false;
    while (at != end) {
        const char c = *at;
        if (c == '"') {
            anyElement = anyElement || depth == 1;
            at = afterString(at, end);
            continue;
        }
        ++at;
        if (c == '[' || c == '{') {
            anyElement = anyElement || depth == 1;
            ++depth;
        } else if (c == ']' || c == '}') {
            // The text is known to start with '[', so depth is at least 1 here and cannot wrap
            // below zero.
            if (--depth == 0)
                break;
        } else if (depth == 1) {
            if (c == ',')
                ++commas;
            else if (!isSpace(c))
                anyElement = true;
        }
    }
    // [1,[2,3]] has one comma at depth 1 and gives 2; [ ] has no element and gives 0.
    return anyElement ? commas + 1 : 0;
}

} // namespace Zida
