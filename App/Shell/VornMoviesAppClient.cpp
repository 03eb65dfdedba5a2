#include "Shell/VornMoviesAppClient.h"

#include "Components/ResourceUtil.h"
#include "Shell/VornMoviesAppConnection.h"

#include "Platform/LocalMessageClient.h"

#include <wx/ipcbase.h>

bool VornMoviesAppClient::SendContentDisc(const wxString& serviceName, const wxString& path)
{
    return Send(serviceName, VornMoviesAppConnection::TOPIC_CONTENT_DISC, path);
}

bool VornMoviesAppClient::SendLocalFileAction(const wxString& serviceName, const wxString& action, const wxString& file)
{
    return Send(serviceName, VornMoviesAppConnection::TOPIC_LOCAL_FILE_ACTION, action + ";" + file);
}

bool VornMoviesAppClient::Send(const wxString& serviceName, const wxString& topic, const wxString& text)
{
    Platform::LocalMessage message;
    message.topic = StdFromWxStr(topic);
    message.format = wxIPC_UTF8TEXT;
    // UTF-8 bytes and one terminating zero byte.
    message.data = StdFromWxStr(text);
    message.data.push_back('\0');
    return Platform::sendLocalMessage(StdFromWxStr(serviceName), message) == Platform::LocalReply::Executed;
}
