#pragma once

// The ends asked of the program from outside: SIGTERM at logout and
// shutdown, SIGHUP when the terminal goes, SIGINT on Ctrl+C, and the loss
// of the display (the X server gone). A signal is taken as a quit that
// asks nothing, as the window manager's close without the questions: an open
// question is answered as its window's close answers it, then the main
// window closes, so that the application ends as after any quit (downloads
// paused with their chunk tables written, settings saved, the catalogue
// closed, status 0). The close waits until the event loop is at its top,
// as the window's own code may be yielding inside one of its methods. The
// handling stays in place for the object's life: a second request while
// the application ends changes nothing. Without its display the toolkit
// can neither draw nor close a window (a drawing on the lost display
// crashes in the X libraries): the application then ends at once, without
// the toolkit, through endWithoutDisplay, which does not return.

#include <functional>
#include <vector>

class wxIdleEvent;
class wxTopLevelWindow;

class QuitFromOutside {
public:
    // mainWindow answers the window whose close quits the application, or
    // null while there is none.
    QuitFromOutside(std::function<wxTopLevelWindow*()> mainWindow, std::function<void()> endWithoutDisplay);
    ~QuitFromOutside();
    QuitFromOutside(const QuitFromOutside&) = delete;
    QuitFromOutside& operator=(const QuitFromOutside&) = delete;

private:
    void Request();
    // Takes over Xlib's handling of a lost connection to the display, which
    // would end the process with status 1.
    void TakeDisplayLoss();
    void OnIdle(wxIdleEvent& event);
    // Answers the modal dialog or question that runs now as its close
    // would; false when none runs.
    static bool EndModalDialog();

    std::function<wxTopLevelWindow*()> m_mainWindow;
    std::function<void()> m_endWithoutDisplay;
    std::vector<unsigned> m_sources;
    bool m_requested = false;
};
