#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zida {

class TranslationData;

// The library's translations: a GNU gettext catalogue (.mo, either byte
// order) held whole in memory and searched through its hash table. The
// catalogue is checked completely when it is loaded, so lookups never read
// outside it.
class Translations {
public:
    // The process-wide catalogue.
    static Translations* defaultTranslations();

    // The translation of the English text from the process-wide catalogue,
    // or the text itself (the very pointer) when there is none. The result
    // stays valid until the catalogue is replaced or released.
    static const char* get(const char* text);

    Translations() = default;
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Replaces the catalogue with the source's. A null source, or one
    // without bytes, leaves no catalogue loaded. A damaged catalogue leaves
    // none either and throws Poco::DataFormatException saying what is wrong.
    // Not safe while other threads look texts up.
    void init(const TranslationData* data);
    // Releases the catalogue: every text is then its own translation.
    void abort();

    bool loaded() const { return !_data.empty(); }
    // The number of the catalogue string whose key is the text, or -1.
    int indexOf(const char* text) const;
    const char* translate(const char* text) const;

private:
    std::uint32_t word(std::uint64_t offset) const;
    void check() const;

    std::vector<char> _data;
    bool _swapped = false;
    std::uint32_t _count = 0;        // N, number of strings
    std::uint32_t _keyTable = 0;     // O
    std::uint32_t _valueTable = 0;   // T
    std::uint32_t _hashSize = 0;     // S
    std::uint32_t _hashTable = 0;    // H
};

} // namespace Zida
