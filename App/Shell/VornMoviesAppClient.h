#pragma once

#include "Front/InstanceHandOver.h"

#include <wx/string.h>

// A second instance's end of the local IPC: one connection per request to
// the running instance's server, which answers before the connection closes.
class VornMoviesAppClient {
public:
    // A second start's hand-over to this user's running instance; one that
    // does not listen (it starts or ends) is not waited for here.
    static InstanceHandOver::Outcome HandOver(const InstanceHandOver::Request& request);
    // Whether the running instance listens for requests now.
    static bool RunningInstanceListens();
};
