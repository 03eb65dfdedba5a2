#pragma once

#include <string>

namespace Zida {
class ContentManager;
}

// Asks the content manager whether the service accepts this application
// version. The first check of a run goes to the service, which may answer
// slowly, so it runs as a task on the manager's task pool; its end is
// waited for on the main thread. Meanwhile the event loop runs on: windows
// paint and timers fire, while the user's input waits as it would for a
// modal dialog (so no second command starts and no window closes under the
// waiting caller) and the events queued in the toolkit, the library's among
// them, wait until the check has ended (so that none overtakes the caller).
class SoftwareVersionCheck {
public:
    enum class Verdict {
        UpToDate,       // the service accepts this version as current
        OutOfDate,      // accepted, but a newer version is offered
        UpdateRequired, // refused: the application must be updated first
        Unreachable,    // a network error or no answer in time; worth a retry
        Failed          // anything else (an unreadable or error reply)
    };

    struct Outcome {
        Verdict verdict = Verdict::Failed;
        // UpdateRequired: the exception's message; Unreachable: its display
        // text (name and message); Failed: what is known of the failure.
        std::string text;
    };

    // Main thread only. Returns once the check has ended.
    static Outcome Run(Zida::ContentManager& manager);
};
