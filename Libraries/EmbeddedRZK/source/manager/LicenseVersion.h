#pragma once

#include <Poco/Types.h>

#include <string>

namespace Zida {

// A version number of exactly four parts, such as 11.8.0.11800. Text with
// fewer parts has the missing trailing parts set to 0.
class LicenseVersion {
public:
    using Parts = Poco::UInt16[4];

    // Throws Poco::ApplicationException "Invalid version string".
    explicit LicenseVersion(const std::string& text);
    explicit LicenseVersion(const Parts& parts);

    // Always all four parts: "1.2.0.0" for a version read from "1.2".
    std::string toString() const;
    void toBinary(Parts& parts) const;

    // Pieces between the dots are trimmed and read as decimal numbers (one
    // sign, ',' as thousands separator), keeping their low 16 bits. False
    // for an empty text, an empty or non-numeric piece and more than four
    // pieces; the array may then be partly written.
    static bool tryParse(const std::string& text, Parts& parts);
    // tryParse, throwing Poco::ApplicationException "Invalid version string".
    static void parse(const std::string& text, Parts& parts);
    static bool isVersion(const std::string& text);
    // 1 when a > b, -1 when a < b, 0 when all four parts are equal.
    static int compareVersions(const Parts& a, const Parts& b);

private:
    Parts parts{};
};

} // namespace Zida
