#pragma once

#include "manager/TranslationData.h"

#include <cstddef>
#include <iosfwd>

namespace Zida {

// Catalogue bytes read whole from a seekable input stream.
class StreamTranslationData : public TranslationData {
public:
    // Larger catalogues are refused rather than read into memory.
    static constexpr std::size_t MAX_SIZE = 64 * 1024 * 1024;

    explicit StreamTranslationData(std::istream& stream) : _stream(stream) {}

    // Throws Poco::DataFormatException when the stream is larger than
    // MAX_SIZE and Poco::ReadFileException when it cannot be read whole.
    std::vector<char> getData() const override;

private:
    std::istream& _stream;
};

} // namespace Zida
