/*
 * Defines the application's identity texts; the version macros must come from the build, as no
 * header included here defines them.
 */
#include "Shell/ApplicationInfo.h"

// Another source file's static initialiser must not read these: the order between files is not
// fixed.
const std::string ApplicationInfo::VERSION = VORN_VERSION;
const std::string ApplicationInfo::VERSION_LONG = VORN_VERSION_LONG;
const std::string ApplicationInfo::COPYRIGHT = "(c) 2026 Vorn Media";
const std::string ApplicationInfo::APP_ID = "VornPlayer";
const std::string ApplicationInfo::DISPLAY_NAME = "Vorn Player";
const std::string ApplicationInfo::URL = "www.vornmedia.example";
const std::string ApplicationInfo::THEME_COLOR;
const std::string ApplicationInfo::HIDDEN_CATEGORIES;
const std::string ApplicationInfo::TITLES_ALT_TEXT;
const std::string ApplicationInfo::COPYRIGHT_WARNING_TEXT;
const std::string ApplicationInfo::PROCOL_CONTENT = "vorncontent";
