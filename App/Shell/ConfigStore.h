#pragma once

#include <wx/string.h>

// The application's configuration store: a wxFileConfig in the user's XDG
// configuration folder ("<XDG_CONFIG_HOME>/<app name>.conf"), readable and
// writable by its owner only; a missing folder is created for its owner only
// (0700). Installed as the toolkit's global configuration object before
// anything reads a setting.
class ConfigStore {
public:
    struct Result {
        wxString path;        // the settings file
        wxString damagedCopy; // where a damaged file was kept; empty when it was sound
        wxString unreadable;  // why the file could not be read at all; empty when it could, or was not there
    };

    // Creates the store for the application name. A file with lines that
    // cannot be read is copied aside first (nothing of it is lost), then
    // written anew with every setting that could be read and is named as
    // the program names its settings (never a garbled line that happened
    // to read as one), so that it is reported once. A file that cannot be read at all (another user's, a
    // loop of links, a folder) is left as it is: the store then holds the
    // defaults and keeps what this run sets in memory only.
    static Result Install(const wxString& appName);
};
