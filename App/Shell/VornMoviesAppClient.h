#pragma once

#include "Front/InstanceHandOver.h"

#include <wx/string.h>

// A second instance's end of the local IPC: one connection per request to
// the running instance's server, which answers before the connection closes.
class VornMoviesAppClient {
public:
    // A second start's hand-over to this user's running instance, which is
    // waited for while it does not listen (it starts or ends); false when
    // the lock went meanwhile and this start is to run on its own.
    static bool HandOver(const InstanceHandOver::Request& request);
};
