#include "Shell/LocalDataFolder.h"

#include "Shell/ApplicationInfo.h"
#include "Components/ResourceUtil.h"

#include "Platform/PrivateFiles.h"

#include <wx/filefn.h>
#include <wx/utils.h>

wxString GetUserLocalDataFolder()
{
    // The toolkit's standard paths keep data in a dot folder of the home
    // folder even with the XDG layout, so the XDG rule is applied here.
    wxString dataHome;
    if (!wxGetEnv("XDG_DATA_HOME", &dataHome) || !wxIsAbsolutePath(dataHome))
        dataHome = wxGetHomeDir() + "/.local/share";
    return dataHome + "/" + wxStrFromStd(ApplicationInfo::APP_ID);
}

wxString CreateUserLocalDataFolder()
{
    const wxString folder = GetUserLocalDataFolder();
    Platform::createPrivateFolder(StdFromWxStr(folder));
    return folder;
}
