/*
 * Orders content items by text or date in two ways that give the same result: a direct comparison
 * of two items, and a list sort that first turns the texts into byte keys. Both fold texts to
 * Unicode lower case as Poco's icompare does. A change to the folding or to the category rules in
 * one way has to be made in the other too, or a search with the comparison in a sorted list goes
 * wrong.
 */
#include "item/ContentItemCompare.h"

#include "item/ContentCategory.h"
#include "item/ContentItem.h"

#include <Poco/TextIterator.h>
#include <Poco/UTF8Encoding.h>
#include <Poco/UTF8String.h>
#include <Poco/Unicode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace Zida {

namespace {

// Four bytes whose unsigned order is the signed order of the code point
// (the text iterator reads a broken sequence as -1).
char* putFolded(char* out, int codePoint)
{
    // Flipping the top bit turns signed order into unsigned order: -1 becomes 7F FF FF FF and
    // sorts before code point 0, which becomes 80 00 00 00, while "a" (0x61) becomes 80 00 00 61.
    const std::uint32_t value = static_cast<std::uint32_t>(codePoint) ^ 0x80000000u;
    out[0] = static_cast<char>(value >> 24);
    out[1] = static_cast<char>(value >> 16);
    out[2] = static_cast<char>(value >> 8);
    out[3] = static_cast<char>(value);
    return out + 4;
}

const std::array<int, 128>& asciiLowerCase()
{
    // Built on first use; the language runs the initialisation of a local static once even when
    // several threads arrive together.
    static const std::array<int, 128> table = [] {
        std::array<int, 128> lower{};
        for (int c = 0; c < 128; ++c)
            lower[static_cast<std::size_t>(c)] = Poco::Unicode::toLower(c);
        return lower;
    }();
    return table;
}

// Where a sort key lies in the keys of one sort.
struct KeySpan {
    std::uint32_t begin = 0;
    std::uint32_t length = 0;
};

struct SortEntry {
    KeySpan artist; // only in the artists category
    Poco::Timestamp::TimeVal date = 0; // only in the recently used category
    KeySpan title;
    ContentItem* item = nullptr;
};

} // namespace

bool textLess(const std::string& a, const std::string& b)
{
    return Poco::UTF8::icompare(a, b) < 0;
}

std::string textSortKey(const std::string& text)
{
    std::string key;
    appendTextSortKey(key, text);
    return key;
}

void appendTextSortKey(std::string& key, const std::string& text)
{
    // A code point takes at least one byte of the text.
    const std::size_t start = key.size();
    key.resize(start + text.size() * 4);
    // Also valid for an empty text, where it refers to the string's terminator; nothing is written
    // then.
    char* const first = &key[start];
    char* out = first;
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        const std::array<int, 128>& lower = asciiLowerCase();
        for (const char c : text)
            out = putFolded(out, lower[static_cast<unsigned char>(c)]);
    } else {
        // The same code points as Poco::UTF8::icompare reads.
        static const Poco::UTF8Encoding utf8;
        const Poco::TextIterator end(text);
        for (Poco::TextIterator it(text, utf8); it != end; ++it)
            out = putFolded(out, Poco::Unicode::toLower(*it));
    }
    // Cuts off the room that multi-byte characters left over: a two-byte character reserved eight
    // bytes and filled four.
    key.resize(start + static_cast<std::size_t>(out - first));
}

bool ContentItemCompare::operator()(ContentItem* a, ContentItem* b) const
{
    if (categoryType == ContentCategory::Artists) {
        const int order = Poco::UTF8::icompare(a->Director.load(), b->Director.load());
        if (order != 0)
            return order < 0;
    } else if (categoryType == ContentCategory::Recent) {
        const Poco::Timestamp::TimeVal aDate = a->mostRecentDate().epochMicroseconds();
        const Poco::Timestamp::TimeVal bDate = b->mostRecentDate().epochMicroseconds();
        if (aDate != bDate)
            return aDate > bDate;
    }
    return textLess(a->Title, b->Title);
}

void sortContentItems(std::vector<ContentItem*>& items, int categoryType)
{
    // All keys of the sort in one string: no allocation per item.
    std::string keys;
    // Spans hold offsets instead of pointers because the string may move its buffer when it grows.
    auto addKey = [&keys](const std::string& text) {
        KeySpan span;
        span.begin = static_cast<std::uint32_t>(keys.size());
        appendTextSortKey(keys, text);
        span.length = static_cast<std::uint32_t>(keys.size() - span.begin);
        return span;
    };
    std::vector<SortEntry> entries(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SortEntry& entry = entries[i];
        entry.item = items[i];
        if (categoryType == ContentCategory::Artists)
            entry.artist = addKey(entry.item->Director);
        else if (categoryType == ContentCategory::Recent)
            entry.date = entry.item->mostRecentDate().epochMicroseconds();
        entry.title = addKey(entry.item->Title);
    }
    // string_view compares chars as unsigned bytes, which the keys rely on, and ranks a key that
    // is a prefix of the other first.
    auto compare = [&keys](KeySpan a, KeySpan b) {
        return std::string_view(keys.data() + a.begin, a.length).compare(std::string_view(keys.data() + b.begin, b.length));
    };
    // Works on the keys and dates taken once per item above, so the order stays consistent even if
    // an item changes while the sort runs.
    std::sort(entries.begin(), entries.end(), [categoryType, &compare](const SortEntry& a, const SortEntry& b) {
        if (categoryType == ContentCategory::Artists) {
            const int order = compare(a.artist, b.artist);
            if (order != 0)
                return order < 0;
        } else if (categoryType == ContentCategory::Recent && a.date != b.date) {
            return a.date > b.date;
        }
        return compare(a.title, b.title) < 0;
    });
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = entries[i].item;
}

} // namespace Zida
