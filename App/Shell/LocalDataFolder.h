#pragma once

#include <wx/string.h>

// The user's local data folder of the application: "VornPlayer" below the
// XDG data home ($XDG_DATA_HOME, else ~/.local/share). The content folder,
// the status folder, the instance lock, the IPC socket and the crash reports
// live there. Not created here.
wxString GetUserLocalDataFolder();

// The folder, created when missing; created folders are the owner's alone
// (0700). Throws Poco::FileException when it cannot be created.
wxString CreateUserLocalDataFolder();
