/*
 * Converts versions between dotted text and four 16-bit parts, and orders them. The text
 * constructor, parse() and isVersion() all rest on tryParse(), so they accept the same texts.
 */
#include "manager/LicenseVersion.h"

#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/NumberParser.h>
#include <Poco/StringTokenizer.h>

#include <algorithm>

namespace Zida {

namespace {
constexpr std::size_t PART_COUNT = 4;
}

LicenseVersion::LicenseVersion(const std::string& text)
{
    parse(text, parts);
}

LicenseVersion::LicenseVersion(const Parts& source)
{
    std::copy(source, source + PART_COUNT, parts);
}

std::string LicenseVersion::toString() const
{
    return Poco::format("%hu.%hu.%hu.%hu", parts[0], parts[1], parts[2], parts[3]);
}

void LicenseVersion::toBinary(Parts& target) const
{
    std::copy(parts, parts + PART_COUNT, target);
}

bool LicenseVersion::tryParse(const std::string& text, Parts& target)
{
    // Empty pieces are kept, so "1..2" has three and fails on the middle one.
    const Poco::StringTokenizer pieces(text, ".", Poco::StringTokenizer::TOK_TRIM);
    if (pieces.count() == 0 || pieces.count() > PART_COUNT) {
        return false;
    }
    std::size_t index = 0;
    for (const std::string& piece : pieces) {
        int value = 0;
        if (!Poco::NumberParser::tryParse(piece, value, ',')) {
            return false;
        }
        // Only the low 16 bits remain: 65537 becomes 1.
        target[index++] = static_cast<Poco::UInt16>(value);
    }
    // For "1.2" index is 2 here, so the last two parts become 0.
    std::fill(target + index, target + PART_COUNT, Poco::UInt16(0));
    return true;
}

void LicenseVersion::parse(const std::string& text, Parts& target)
{
    if (!tryParse(text, target)) {
        throw Poco::ApplicationException("Invalid version string");
    }
}

bool LicenseVersion::isVersion(const std::string& text)
{
    Parts scratch;
    return tryParse(text, scratch);
}

int LicenseVersion::compareVersions(const Parts& a, const Parts& b)
{
    for (std::size_t i = 0; i < PART_COUNT; ++i) {
        if (a[i] != b[i]) {
            return a[i] > b[i] ? 1 : -1;
        }
    }
    return 0;
}

} // namespace Zida
