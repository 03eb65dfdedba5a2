/*
 * Supplies the host name and a stable device identifier. machineIdentifier() tries two machine-id
 * files in turn and hashes the first valid id together with an application key, so the raw id is
 * not handed out. Failure shows as an empty string.
 */
#include "Platform/MachineIdentity.h"

#include <Poco/DigestEngine.h>
#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/SHA2Engine.h>
#include <Poco/String.h>

#include <cctype>
#include <fstream>

namespace Platform {

namespace {

// Keeps the identifier apart from what other programs derive from the same
// machine id.
const char* const APPLICATION_KEY = "VornPlayer device identifier";

std::string readFirstLine(const char* path)
{
    std::ifstream in(path);
    std::string line;
    // A file that cannot be read leaves the line empty, which machineIdentifierFrom() rejects for
    // its length.
    std::getline(in, line);
    return Poco::trim(line);
}

} // namespace

std::string hostName()
{
    try {
        return Poco::Environment::nodeName();
    } catch (const Poco::Exception&) {
        return std::string();
    }
}

std::string machineIdentifierFrom(const std::string& machineId)
{
    if (machineId.size() != 32)
        return std::string();
    for (char c : machineId) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::string();
    }
    Poco::SHA2Engine sha(Poco::SHA2Engine::SHA_256);
    // Changing the key or the order of the two updates would change every identifier. Lower-casing
    // gives the same result for either spelling of the id.
    sha.update(APPLICATION_KEY);
    sha.update(Poco::toLower(machineId));
    const std::string hex = Poco::toUpper(Poco::DigestEngine::digestToHex(sha.digest()));
    // The groups take 8+4+4+4+12 = 32 digits, the first half of the 64 in the digest.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-"
        + hex.substr(20, 12);
}

std::string machineIdentifier()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const std::string identifier = machineIdentifierFrom(readFirstLine(path));
        if (!identifier.empty())
            return identifier;
    }
    return std::string();
}

} // namespace Platform
