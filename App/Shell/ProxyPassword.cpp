/*
 * Reads, saves and removes the proxy password through a secret store object that each call builds
 * anew with the same identity and folder. Load also moves a clear-text setting into that store
 * before looking the password up.
 */
#include "Shell/ProxyPassword.h"

#include "Shell/ApplicationInfo.h"
#include "Components/ResourceUtil.h"
#include "Shell/VornMoviesApp.h"

#include "Platform/SecretStore.h"

#include <Poco/Exception.h>

#include <wx/config.h>
#include <wx/log.h>

namespace ProxyPassword {

namespace {

const char* const Key = "ProxyPassword";

Platform::SecretStore secretStore()
{
    const wxString folder = VornMoviesApp::GetLocalDataDir() + ".secrets";
    return Platform::SecretStore(ApplicationInfo::APP_ID, StdFromWxStr(folder));
}

} // namespace

std::string Load(wxConfigBase& config)
{
    Platform::SecretStore store = secretStore();
    wxString clearText;
    if (config.Read(Key, &clearText)) {
        try {
            // Stored before the setting is deleted, so a failure in between cannot lose the
            // password. It replaces one already stored under this key.
            store.store(Key, clearText.ToStdString());
            config.DeleteEntry(Key);
            config.Flush();
        } catch (const Poco::Exception& error) {
            // Left where it was rather than lost; the next start tries again.
            wxLogDebug("Proxy password not moved to the secret store: %s", wxStrFromStd(error.displayText()));
            return clearText.ToStdString();
        }
    }
    return store.lookup(Key);
}

void Save(const std::string& password)
{
    secretStore().store(Key, password);
}

bool Remove()
{
    Platform::SecretStore store = secretStore();
    store.remove(Key);
    // Looked up again, so the result tells what the store still holds, not merely that removal was
    // attempted.
    return store.lookup(Key).empty();
}

} // namespace ProxyPassword
