#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>

// The notice of a start that finds another run of the program on this
// profile still starting or ending: it says that this start waits for that
// one, and closes by itself once the wait is over. A profile's library is
// used by one process at a time.
class RunningInstanceWait : public wxDialog {
public:
    // waitOver is asked on the main thread, a few times a second.
    explicit RunningInstanceWait(std::function<bool()> waitOver);

    // Shows the notice until the wait is over (true) or the user cancels
    // it (false); true at once, without a window, when it is over already.
    bool Wait();

private:
    std::function<bool()> m_waitOver;
    wxTimer m_timer;
};
