#include "Shell/VornMoviesAppClient.h"

#include "Front/InstanceHandOver.h"
#include "Front/UserDataFolder.h"

#include <wx/ipcbase.h>

static_assert(InstanceHandOver::UTF8_TEXT_FORMAT == wxIPC_UTF8TEXT);

bool VornMoviesAppClient::HandOver(const InstanceHandOver::Request& request)
{
    const InstanceHandOver handOver(userLocalDataFolder(), userLoginName());
    return handOver.handOver(request) != InstanceHandOver::Outcome::StartOwn;
}
