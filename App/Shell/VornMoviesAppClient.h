#pragma once

#include "Front/InstanceHandOver.h"

#include <wx/string.h>

// A second instance's end of the local IPC: one connection per request to
// the running instance's server, which answers before the connection closes.
class VornMoviesAppClient {
public:
    // True when the running instance took the request; false when none
    // answered at the service name or it turned the request down.
    static bool SendContentDisc(const wxString& serviceName, const wxString& path);
    // Sends the action, ";" and the file.
    static bool SendLocalFileAction(const wxString& serviceName, const wxString& action, const wxString& file);
    // A second start's hand-over to this user's running instance, which is
    // waited for while it does not listen (it starts or ends); false when
    // the lock went meanwhile and this start is to run on its own.
    static bool HandOver(const InstanceHandOver::Request& request);

private:
    static bool Send(const wxString& serviceName, const InstanceHandOver::Request& request);
};
