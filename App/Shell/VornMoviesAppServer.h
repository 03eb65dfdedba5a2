#pragma once

#include "Shell/VornMoviesAppConnection.h"

#include "Platform/LocalMessage.h"

#include <wx/string.h>

#include <memory>
#include <sys/types.h>

namespace Platform {
class LocalMessageServer;
}

// The first instance's end of the local IPC: a socket file ".VPIPC" in the
// user's local data folder (Platform::LocalMessageServer) on which second
// instances hand over their disc paths and file actions. Only processes of
// this user are heard, only the two topics are accepted, and a message is
// at most 64 KiB.
class VornMoviesAppServer {
public:
    explicit VornMoviesAppServer(LocalRequestTargets targets);
    virtual ~VornMoviesAppServer();

    // The full path of ".VPIPC" in the user's local data folder.
    static wxString GetServiceName();

    // Creates the socket (and the local data folder, the owner's alone, when
    // missing). True when it serves, or when a process that is still ending
    // holds the socket and it will take over as soon as that one is gone
    // (the relaunch after an update); false when no server can be made.
    bool Create(const wxString& serviceName);
    // Whether requests are being served now.
    bool IsServing() const;

    // A connection for the two known topics (exact comparison); none for
    // any other topic.
    virtual std::unique_ptr<VornMoviesAppConnection> OnAcceptConnection(const wxString& topic);

    // The answer to one message a second instance sent: its request is
    // checked here and, when taken, delivered on the main thread; a request
    // not taken is logged at debug level.
    Platform::LocalReply Answer(const Platform::LocalMessage& message);

    // Hears only processes of this user; the tests name another user.
    void SetAllowedUser(uid_t user) { m_allowedUser = user; }

private:
    LocalRequestTargets m_targets;
    uid_t m_allowedUser;
    std::unique_ptr<Platform::LocalMessageServer> m_server;
};
