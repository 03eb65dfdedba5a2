#include "Shell/LocalDataFolder.h"

#include "Components/ResourceUtil.h"
#include "Front/UserDataFolder.h"

#include "Platform/PrivateFiles.h"

#include <wx/filefn.h>
#include <wx/utils.h>

wxString GetUserLocalDataFolder()
{
    // The same folder in which a start looks for the running instance before
    // the toolkit is loaded.
    return wxStrFromStd(userLocalDataFolder());
}

wxString CreateUserLocalDataFolder()
{
    const wxString folder = GetUserLocalDataFolder();
    Platform::createPrivateFolder(StdFromWxStr(folder));
    return folder;
}
