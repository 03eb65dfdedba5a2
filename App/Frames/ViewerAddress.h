#pragma once

#include "playback/PlaybackHTTPServer.h"

#include <wx/string.h>

// How the viewer window reads the addresses its pages navigate to, apart
// from the window: the addresses are made by page script, so none of this
// may trust them.
class ViewerAddress {
public:
    enum class Action {
        Follow,       // the web view loads the address itself
        Close,        // "vpreader://close": the viewer closes
        OpenInViewer, // a document or medium: its viewer page loads instead
        OpenOutside   // an outside page: the user's browser opens it
    };

    struct Decision {
        Action action = Action::Follow;
        wxString viewerURL; // for OpenInViewer
    };

    // What to do with a navigation to the address; without a server every
    // address but the closing one is followed.
    static Decision Decide(const Zida::PlaybackHTTPServer* server, const wxString& url);

    // "vpreader://close" closes the viewer. Scheme and host are compared as
    // written: "VPREADER://close" is an ordinary address.
    static bool IsCloseRequest(const wxString& url);

    // The server's advice on an address; an address it cannot read gets the
    // advice for an ordinary page, and the web view deals with it.
    static Zida::PlaybackHTTPServer::NavigationInformation NavigationOf(const Zida::PlaybackHTTPServer& server,
                                                                        const wxString& url);

    // The address's last path segment, without query and fragment.
    static wxString LastPathComponent(const wxString& url);
};
