// libFuzzer target: a translation catalogue (.mo) of arbitrary bytes loaded
// and looked up. The catalogue is checked whole when it is loaded, so every
// lookup of a loaded one must stay inside it; a damaged one is refused with
// Poco::DataFormatException.
#include "manager/StreamTranslationData.h"
#include "manager/Translations.h"

#include <Poco/Exception.h>

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const Zida::StreamTranslationData source(in);
    Zida::Translations translations;
    try {
        translations.init(&source);
    } catch (const Poco::Exception&) {
        return 0;
    }
    for (const char* text : {"", "Cancel", "Download", "Unknown error during export", "\x01"})
        translations.translate(text);
    // Keys taken from the input itself reach the strings the table holds.
    const std::string tail(reinterpret_cast<const char*>(data) + size / 2, size - size / 2);
    translations.translate(tail.c_str());
    return 0;
}
