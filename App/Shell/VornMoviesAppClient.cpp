#include "Shell/VornMoviesAppClient.h"

#include "Components/ResourceUtil.h"
#include "Shell/VornMoviesAppConnection.h"

#include "Front/InstanceHandOver.h"
#include "Front/UserDataFolder.h"

#include "Platform/LocalMessageClient.h"

#include <wx/ipcbase.h>

static_assert(InstanceHandOver::UTF8_TEXT_FORMAT == wxIPC_UTF8TEXT);

bool VornMoviesAppClient::SendContentDisc(const wxString& serviceName, const wxString& path)
{
    return Send(serviceName, {InstanceHandOver::Request::Kind::ContentDisc, {}, StdFromWxStr(path)});
}

bool VornMoviesAppClient::SendLocalFileAction(const wxString& serviceName, const wxString& action, const wxString& file)
{
    return Send(serviceName,
                {InstanceHandOver::Request::Kind::LocalFileAction, StdFromWxStr(action), StdFromWxStr(file)});
}

bool VornMoviesAppClient::HandOver(const InstanceHandOver::Request& request)
{
    const InstanceHandOver handOver(userLocalDataFolder(), userLoginName());
    return handOver.handOver(request) != InstanceHandOver::Outcome::StartOwn;
}

bool VornMoviesAppClient::Send(const wxString& serviceName, const InstanceHandOver::Request& request)
{
    return Platform::sendLocalMessage(StdFromWxStr(serviceName), InstanceHandOver::messageOf(request)) ==
        Platform::LocalReply::Executed;
}
