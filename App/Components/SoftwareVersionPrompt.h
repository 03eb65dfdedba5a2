#pragma once

#include "Components/SoftwareVersionCheck.h"

class wxWindow;

namespace Zida {
class ContentManager;
}

// The version check as a command that needs the service runs it: a
// failure to reach the service is no answer about this version, so the
// user is offered a retry of the check; any other failure is reported as
// an unknown error. Only the service's own verdict (current, outdated,
// refused) is left to the caller.
class SoftwareVersionPrompt {
public:
    // Main thread only. The service's verdict; Unreachable once the user
    // gave up retrying, Failed after the error was logged.
    static SoftwareVersionCheck::Outcome Run(wxWindow* parent, Zida::ContentManager& manager);
};
