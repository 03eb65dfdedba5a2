// libFuzzer target: what the playback server reads of a request, which any
// page on the machine can send: the request target mapped to an archive
// entry, the query read, and the "Range" header resolved against a size.
// Input: one flag byte, eight bytes of content size, then the request
// target and the Range header's value, separated by a newline. Besides
// sanitizer reports, a range outside the content or an entry name that
// could leave its folder is a finding.
#include "net/URI.h"
#include "playback/ArchiveEntryPath.h"
#include "playback/ByteRange.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTMLForm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void checkRange(const Zida::ByteRange& range, Poco::Int64 size)
{
    if (range.size != size)
        std::abort();
    if (range.kind == Zida::ByteRange::Partial && !(0 <= range.from && range.from < range.to && range.to <= size))
        std::abort();
    if (range.kind == Zida::ByteRange::Partial || range.kind == Zida::ByteRange::Unsatisfiable)
        range.contentRange();
}

void checkEntryName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        std::abort();
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type end = name.find('/', start);
        const std::string segment = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment.empty() || segment == "." || segment == "..")
            std::abort();
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void mapTarget(const std::string& target, bool belowContent)
{
    try {
        const Zida::URI uri(target);
        Poco::Net::HTMLForm query;
        query.read(uri.getRawQuery());
        std::string name;
        if (Zida::ArchiveEntryPath::fromRequestPath(uri.getPath(), belowContent, name))
            checkEntryName(name);
    } catch (const Poco::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 9)
        return 0;
    const bool belowContent = data[0] & 1;
    const bool present = data[0] & 2;
    std::uint64_t sizeBits = 0;
    std::memcpy(&sizeBits, data + 1, sizeof sizeBits);
    const auto contentSize = static_cast<Poco::Int64>(sizeBits >> 1);
    const std::string rest(reinterpret_cast<const char*>(data) + 9, size - 9);
    const std::string::size_type newline = rest.find('\n');
    const std::string target = rest.substr(0, newline);
    const std::string header = newline == std::string::npos ? std::string() : rest.substr(newline + 1);

    mapTarget(target, belowContent);
    checkRange(Zida::ByteRange::parse(header, present, contentSize), contentSize);
    return 0;
}
