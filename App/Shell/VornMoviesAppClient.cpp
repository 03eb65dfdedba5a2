#include "Shell/VornMoviesAppClient.h"

#include "Front/InstanceHandOver.h"
#include "Front/UserDataFolder.h"

#include <wx/ipcbase.h>

static_assert(InstanceHandOver::UTF8_TEXT_FORMAT == wxIPC_UTF8TEXT);

InstanceHandOver::Outcome VornMoviesAppClient::HandOver(const InstanceHandOver::Request& request)
{
    // The window program waits on for one that does not listen with a
    // notice (VornMoviesApp::EndAsSecondInstance), not here in silence.
    return InstanceHandOver(userLocalDataFolder(), userLoginName()).handOver(request, std::chrono::milliseconds(0));
}

bool VornMoviesAppClient::RunningInstanceListens()
{
    return InstanceHandOver(userLocalDataFolder(), userLoginName()).listens();
}
