#include "FreshProfile.h"

#include <Poco/File.h>

namespace VornJourney {

FreshProfile::FreshProfile()
{
    Poco::File(home()).createDirectory();
}

std::map<std::string, std::string> FreshProfile::environment() const
{
    return {{"HOME", home()},
            {"XDG_CONFIG_HOME", home() + "/.config"},
            {"XDG_DATA_HOME", home() + "/.local/share"},
            {"XDG_CACHE_HOME", home() + "/.cache"}};
}

} // namespace VornJourney
