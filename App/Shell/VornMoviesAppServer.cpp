/*
 * Serves the requests of other instances over a local socket and answers each with one of three
 * replies. Create starts a Platform::LocalMessageServer whose callback runs Answer for an incoming
 * message; Answer gets a connection from OnAcceptConnection and lets it carry out the request. The
 * targets given to the constructor are copied into each connection, so the messages share no
 * connection object.
 */
#include "Shell/VornMoviesAppServer.h"

#include "Components/ResourceUtil.h"
#include "Front/InstanceHandOver.h"
#include "Front/UserDataFolder.h"

#include "Platform/LocalMessageServer.h"
#include "Platform/PrivateFiles.h"

#include <Poco/Exception.h>

#include <wx/filename.h>
#include <wx/log.h>

#include <unistd.h>
#include <utility>

using Platform::LocalMessage;
using Platform::LocalMessageServer;
using Platform::LocalReply;

VornMoviesAppServer::VornMoviesAppServer(LocalRequestTargets targets)
    : m_targets(std::move(targets))
    , m_allowedUser(::geteuid())
{
}

// Defined here, where LocalMessageServer is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
VornMoviesAppServer::~VornMoviesAppServer() = default;

wxString VornMoviesAppServer::GetServiceName()
{
    const wxString name = wxStrFromStd(InstanceHandOver(userLocalDataFolder(), userLoginName()).socketFile());
    wxLogDebug("Socket FileName = %s", name);
    return name;
}

bool VornMoviesAppServer::Create(const wxString& serviceName)
{
    try {
        Platform::createPrivateFolder(StdFromWxStr(wxFileName(serviceName).GetPath()));
    } catch (const Poco::Exception&) {
        return false;
    }
    auto server = std::make_unique<LocalMessageServer>(StdFromWxStr(serviceName),
                                                       [this](const LocalMessage& message) { return Answer(message); });
    // The user id is handed over here, before the start, so SetAllowedUser belongs before Create.
    server->setAllowedUser(m_allowedUser);
    if (server->start() == LocalMessageServer::Start::Failed) {
        wxLogDebug("%s", wxStrFromStd(server->error()));
        return false;
    }
    // Kept only when the start did not fail. The callback holds this, and m_server, declared last,
    // is destroyed before the members the callback uses.
    m_server = std::move(server);
    return true;
}

LocalReply VornMoviesAppServer::Answer(const LocalMessage& message)
{
    const wxString topic = wxString::FromUTF8(message.topic.data(), message.topic.size());
    std::unique_ptr<VornMoviesAppConnection> connection = OnAcceptConnection(topic);
    LocalReply reply = LocalReply::Refused;
    if (connection) {
        const bool executed = connection->OnExecute(topic, message.data.data(), message.data.size(),
                                                    VornMoviesAppConnection::FormatFromNumber(message.format));
        // Refused stands for a topic that got no connection, NotExecuted for a known topic whose
        // request OnExecute turned down.
        reply = executed ? LocalReply::Executed : LocalReply::NotExecuted;
    }
    // Logged on the server's thread; the log hands the line to the main
    // thread.
    if (reply != LocalReply::Executed)
        wxLogDebug("Refused a request of another instance on \"%s\"", topic);
    return reply;
}

bool VornMoviesAppServer::IsServing() const
{
    return m_server && m_server->serving();
}

std::unique_ptr<VornMoviesAppConnection> VornMoviesAppServer::OnAcceptConnection(const wxString& topic)
{
    if (!VornMoviesAppConnection::IsKnownTopic(topic))
        return nullptr;
    return std::make_unique<VornMoviesAppConnection>(m_targets);
}
