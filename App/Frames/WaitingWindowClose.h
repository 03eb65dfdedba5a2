#pragma once

// The window manager's close request for a top-level window that disables
// itself while it waits: for the library's start, for an item's
// preparation. The toolkit on GTK drops a close request that reaches a
// disabled window, as it does behind a modal dialog, so a person who closes
// the window during such a wait would see the click ignored. While the
// window is disabled and `waiting` answers true, the request is kept. It
// closes the window once the event loop is back at its top and either the
// wait has ended or `leavable` answers true: the window's own code may be
// yielding inside one of its methods, and the last status of a wait that
// cannot be left may still be on its way, and the window must not be
// destroyed under either. A wait that can be left (the library's start,
// which may last as long as another program holds its catalogue) ends with
// the window. A modal dialog holds GTK's grab, and GTK never hands the
// request to the window behind it.

#include <functional>

class wxIdleEvent;
class wxTopLevelWindow;

class WaitingWindowClose {
public:
    WaitingWindowClose(wxTopLevelWindow& window, std::function<bool()> waiting, std::function<bool()> leavable);
    ~WaitingWindowClose();
    WaitingWindowClose(const WaitingWindowClose&) = delete;
    WaitingWindowClose& operator=(const WaitingWindowClose&) = delete;

private:
    // Whether a close request now waits here; otherwise the toolkit's own
    // handling decides.
    bool takesCloseRequest() const;
    // Closes the window for a kept request once it is enabled again or its
    // wait may be left, no loop yields and no modal dialog runs.
    void OnIdle(wxIdleEvent& event);

    wxTopLevelWindow& m_window;
    std::function<bool()> m_waiting;
    std::function<bool()> m_leavable;
    unsigned long m_handler = 0;
    bool m_closeRequested = false;
};
