#pragma once

#include <wx/string.h>

// Asks the user which content folder to use when the setting that names it
// was lost while the folder last used still holds the library's files: that
// folder, another one picked in the folder dialog, or the default folder.
// Returns the folder chosen, or empty for the default.
wxString AskForLostContentFolder(const wxString& lastFolder);
