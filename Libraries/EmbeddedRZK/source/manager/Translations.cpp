/*
 * Looks up texts in a gettext catalogue held in memory as one block, through the hash table that
 * the file carries. init() loads the block and has check() validate it once; lookups then follow
 * its offsets without bounds checks of their own. After abort() nothing is loaded and translate()
 * gives back its argument. A translation points into the block, so it is valid only until the next
 * init() or abort().
 */
#include "manager/Translations.h"

#include "manager/TranslationData.h"

#include <Poco/ByteOrder.h>
#include <Poco/Exception.h>
#include <Poco/SingletonHolder.h>

#include <cstring>

namespace Zida {

namespace {

const std::uint32_t MAGIC = 0x950412de;
// What MAGIC reads as when the file was written in the other byte order.
const std::uint32_t MAGIC_SWAPPED = 0xde120495;
const std::uint64_t HEADER_SIZE = 28;
const std::uint64_t DESCRIPTOR_SIZE = 8;

// The hash function of gettext catalogues (PJW hash).
std::uint32_t hashText(const char* text)
{
    std::uint32_t h = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        // The top four bits are folded into bits 4 to 7 and cleared, so h stays below 2^28. "ab"
        // gives 0x61, then 0x610 + 0x62 = 0x672.
        h = (h << 4) + *c;
        const std::uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h = (h ^ (g >> 24)) & ~g;
    }
    return h;
}

void refuse(const std::string& why)
{
    throw Poco::DataFormatException("Damaged translation catalogue", why);
}

} // namespace

Translations* Translations::defaultTranslations()
{
    static Poco::SingletonHolder<Translations> holder;
    return holder.get();
}

const char* Translations::get(const char* text)
{
    return defaultTranslations()->translate(text);
}

void Translations::init(const TranslationData* data)
{
    // Unloads first, so null or empty data leaves no catalogue.
    abort();
    if (!data)
        return;
    std::vector<char> bytes = data->getData();
    if (bytes.empty())
        return;
    if (bytes.size() < HEADER_SIZE)
        refuse("shorter than its header");

    _data.swap(bytes);
    std::uint32_t magic = 0;
    std::memcpy(&magic, _data.data(), sizeof magic);
    magic = Poco::ByteOrder::fromLittleEndian(magic);
    if (magic != MAGIC && magic != MAGIC_SWAPPED) {
        abort();
        refuse("not a gettext catalogue");
    }
    // Has to be set before the reads below, as word() depends on it.
    _swapped = (magic == MAGIC_SWAPPED);
    _count = word(8);
    _keyTable = word(12);
    _valueTable = word(16);
    _hashSize = word(20);
    _hashTable = word(24);
    try {
        check();
    } catch (...) {
        abort();
        throw;
    }
}

void Translations::check() const
{
    // In 64 bits, because 0x20000000 descriptors of 8 bytes would wrap to 0 in 32 and pass.
    const std::uint64_t size = _data.size();
    const std::uint64_t tableBytes = std::uint64_t(_count) * DESCRIPTOR_SIZE;
    if (_keyTable + tableBytes > size || _valueTable + tableBytes > size)
        refuse("string table past the end");
    // The probe step is 1 + h mod (S - 2): S must exceed 2.
    if (_hashSize < 3)
        refuse("hash table too small");
    if (_hashTable + std::uint64_t(_hashSize) * 4 > size)
        refuse("hash table past the end");

    for (std::uint64_t table : {std::uint64_t(_keyTable), std::uint64_t(_valueTable)}) {
        for (std::uint64_t i = 0; i < _count; ++i) {
            const std::uint64_t length = word(table + i * DESCRIPTOR_SIZE);
            const std::uint64_t offset = word(table + i * DESCRIPTOR_SIZE + 4);
            // Every string ends with a NUL inside the file, so a lookup's
            // strcmp and the caller's use of a translation stay inside it.
            if (offset + length >= size || _data[offset + length] != '\0')
                refuse("string past the end");
        }
    }
    for (std::uint64_t slot = 0; slot < _hashSize; ++slot) {
        // A slot holds the string's index plus 1, with 0 for empty, so _count itself is still
        // valid.
        if (word(_hashTable + slot * 4) > _count)
            refuse("hash table names a missing string");
    }
}

void Translations::abort()
{
    // Swapping with an empty vector frees the memory, which clear() would not.
    std::vector<char>().swap(_data);
    _swapped = false;
    _count = _keyTable = _valueTable = _hashSize = _hashTable = 0;
}

std::uint32_t Translations::word(std::uint64_t offset) const
{
    std::uint32_t value = 0;
    // Copied because the offset may not be aligned for a 32-bit read.
    std::memcpy(&value, _data.data() + offset, sizeof value);
    value = Poco::ByteOrder::fromLittleEndian(value);
    return _swapped ? Poco::ByteOrder::flipBytes(value) : value;
}

int Translations::indexOf(const char* text) const
{
    if (!loaded() || !text)
        return -1;
    const std::uint64_t h = hashText(text);
    const std::uint64_t start = h % _hashSize;
    const std::uint64_t step = 1 + h % (_hashSize - 2);
    std::uint64_t index = start;
    // Double hashing: for h = 1650 and 7 slots, start is 5 and step 1, so slots 5, 6, 0 are tried.
    // An empty slot or the return to start ends the search.
    do {
        const std::uint32_t entry = word(_hashTable + index * 4);
        if (entry == 0)
            return -1;
        const std::uint32_t string = entry - 1;
        const std::uint32_t offset = word(_keyTable + std::uint64_t(string) * DESCRIPTOR_SIZE + 4);
        if (std::strcmp(text, _data.data() + offset) == 0)
            return static_cast<int>(string);
        index = (index + step) % _hashSize;
    } while (index != start);
    return -1;
}

const char* Translations::translate(const char* text) const
{
    const int index = indexOf(text);
    if (index < 0)
        return text;
    // The + 4 skips the length and reads the offset.
    const std::uint32_t offset = word(_valueTable + std::uint64_t(index) * DESCRIPTOR_SIZE + 4);
    return _data.data() + offset;
}

} // namespace Zida
