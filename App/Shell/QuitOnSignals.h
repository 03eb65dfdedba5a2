#pragma once

// The ends that a desktop session and a terminal ask of a program: SIGTERM
// at logout and shutdown, SIGHUP when the terminal goes, SIGINT on Ctrl+C.
// Each is taken as a quit that asks nothing, as the window manager's close
// without the questions: an open question is answered as its window's
// close answers it, then the main window closes, so that the application
// ends as after any quit (downloads paused with their chunk tables written,
// settings saved, the catalogue closed, status 0). The close waits until
// the event loop is at its top, as the window's own code may be yielding
// inside one of its methods. The handling stays in place for the object's
// life: a second request while the application ends changes nothing.

#include <functional>
#include <vector>

class wxIdleEvent;
class wxTopLevelWindow;

class QuitOnSignals {
public:
    // mainWindow answers the window whose close quits the application, or
    // null while there is none.
    explicit QuitOnSignals(std::function<wxTopLevelWindow*()> mainWindow);
    ~QuitOnSignals();
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

private:
    void OnIdle(wxIdleEvent& event);
    // Answers the modal dialog or question that runs now as its close
    // would; false when none runs.
    static bool EndModalDialog();

    std::function<wxTopLevelWindow*()> m_mainWindow;
    std::vector<unsigned> m_sources;
    bool m_requested = false;
};
