#pragma once

#include <string>

// The user's local data folder of the application: "VornPlayer" below the
// XDG data home ($XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share, the home folder being $HOME or else the user's entry in
// the password database). Not created here.
std::string userLocalDataFolder();

// The login name of the user the process runs as; empty when the password
// database has no entry for it.
std::string userLoginName();
