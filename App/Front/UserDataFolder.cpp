#include "Front/UserDataFolder.h"

#include "Shell/ApplicationInfo.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

const passwd* userEntry()
{
    return ::getpwuid(::getuid());
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"))
        return home;
    const passwd* entry = userEntry();
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

} // namespace

std::string userLocalDataFolder()
{
    // The toolkit's standard paths keep data in a dot folder of the home
    // folder even with the XDG layout, so the XDG rule is applied here.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string base =
        dataHome != nullptr && dataHome[0] == '/' ? std::string(dataHome) : homeFolder() + "/.local/share";
    return base + "/" + ApplicationInfo::APP_ID;
}

std::string userLoginName()
{
    const passwd* entry = userEntry();
    return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
}
