#pragma once

#include <string>

// The application's identity: fixed before main() runs, read-only afterwards.
// All texts are UTF-8.
struct ApplicationInfo {
    static const std::string VERSION;
    static const std::string VERSION_LONG;
    static const std::string COPYRIGHT;
    static const std::string APP_ID;
    static const std::string DISPLAY_NAME;
    static const std::string URL;
    static const std::string THEME_COLOR;
    // Category identifiers, separated by white space, taken out of the
    // category tree at start-up.
    static const std::string HIDDEN_CATEGORIES;
    static const std::string TITLES_ALT_TEXT;
    static const std::string COPYRIGHT_WARNING_TEXT;
    // A file name that begins with this word and ":" is a content link.
    static const std::string PROCOL_CONTENT;
};
