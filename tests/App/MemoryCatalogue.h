#pragma once

#include <map>
#include <string>

// While it lives, the toolkit's translation lookup uses a catalogue of the
// given domain held in memory (language "de"), so tests can see which texts
// pass through the lookup. Afterwards the lookup has no translations.
class ScopedMemoryCatalogue
{
public:
    ScopedMemoryCatalogue(const std::string& domain, const std::map<std::string, std::string>& messages);
    ~ScopedMemoryCatalogue();

    ScopedMemoryCatalogue(const ScopedMemoryCatalogue&) = delete;
    ScopedMemoryCatalogue& operator=(const ScopedMemoryCatalogue&) = delete;

    // True when the lookup now answers from the catalogue.
    bool loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};

// The bytes of a gettext message catalogue (.mo, native byte order) holding
// the messages and a UTF-8 header.
std::string BuildMoCatalogue(const std::map<std::string, std::string>& messages);
