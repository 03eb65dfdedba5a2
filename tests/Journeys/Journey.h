#pragma once

// One journey: the built program on a fresh profile against the service
// stand-in, on the display the test runs on, driven by real input and
// judged by what a person would see.

#include "FreshProfile.h"
#include "JourneyProcess.h"
#include "JourneyService.h"
#include "XDisplay.h"
#include "XInput.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VornJourney {

class Journey {
public:
    // Starts the program (build/App/VornPlayer) with the arguments, on the
    // profile, against the service; each start logs to a file of its own.
    // The environment's variables go on top, as another service's address.
    std::unique_ptr<JourneyProcess> start(const std::vector<std::string>& arguments = {},
                                          const std::map<std::string, std::string>& environment = {});
    // Starts the program and waits for its main window to show the library
    // settled; the process is kept in `program`. Returns the main window, 0
    // when it did not come (the failure is reported to the test).
    WindowId startToLibrary(const std::vector<std::string>& arguments = {});
    // Quits with Account > Exit from the keyboard and waits for the end;
    // false when the program still runs at the deadline.
    bool quitThroughAccountMenu(WindowId mainWindow);
    // Closes the main window with the window manager's close button and
    // waits for the end; false when the program still runs at the deadline.
    bool quitThroughWindowManager(WindowId mainWindow);
    // Waits for the main window ("Vorn Player", with the account's state or
    // the service's name in its title, and the item played in front); 0
    // when it did not come.
    WindowId waitForMainWindow(int seconds = VornTest::machineWaitSeconds()) const;
    // The window of the process whose title passes the test, when it shows
    // one now; 0 otherwise.
    WindowId windowOf(const JourneyProcess& process, const std::function<bool(const std::string&)>& titleTest) const;
    // The main window of the process, when it shows one now; 0 otherwise.
    WindowId mainWindowOf(const JourneyProcess& process) const;
    // Waits until the main window shows the library settled: the item
    // list shows the items' covers where it was blank, and the item filter
    // below the categories is enabled, as it is only while the library is
    // ready and not updating.
    bool waitForLibrary(WindowId mainWindow, int seconds = VornTest::machineWaitSeconds()) const;
    // Waits until the item list shows the items' covers, as it does once
    // the library has read its catalogue, also while an update waits for
    // the service.
    bool waitForCovers(WindowId mainWindow, int seconds = VornTest::machineWaitSeconds()) const;
    // Waits until the main window takes input again, as after an item
    // action's preparation (the busy cursor gone): keys and commands given
    // while it is disabled go nowhere. Judged by the item filter's label.
    bool waitForUsable(WindowId mainWindow, int seconds = VornTest::machineWaitSeconds()) const;
    // Whether the main window's info bar shows (dark, below the menu), as it
    // does with the sign-in offer once a library nobody signed in to is ready.
    bool showsSignInOffer(WindowId mainWindow) const;
    // Signs the service's user in with the info bar's "Sign In" button and
    // the sign-in dialog, typing the address and password; false when the
    // dialog did not come or stayed.
    bool signInThroughDialog(WindowId mainWindow);
    // Opens a menu of the main window with its mnemonic and chooses the
    // entry by its mnemonic, as a person does with the keyboard; false when
    // the menu did not open.
    bool chooseMenu(WindowId mainWindow, const std::string& menuKey, const std::string& entryKey);
    // Opens the preferences window with Account > Settings; 0 when it did
    // not come.
    WindowId openPreferences(WindowId mainWindow);
    // Whether the check box in the window's client area shows checked:
    // filled with the theme's blue.
    bool showsChecked(WindowId window, const ClientRect& box) const;
    // Closes the preferences window with Escape, as its Close button does;
    // false when it stayed.
    bool closePreferences(WindowId preferences);
    // Opens the preferences and types the folder as the new content path;
    // the move then runs. The preferences window, 0 when it did not come.
    WindowId typeContentFolder(WindowId mainWindow, const std::string& folder);
    // A film of the sample library copied outside the profile, as a file
    // a person opens with the program.
    std::string filmToOpen() const;
    // Waits until the main window's title names the film being played.
    bool waitForFilmPlaying(int seconds = VornTest::machineWaitSeconds()) const;
    // Waits until the main window's title names the item being played
    // ("Round Pattern - Vorn Player ..."); 0 when it did not come.
    WindowId waitForItemPlaying(const std::string& itemTitle, int seconds = VornTest::machineWaitSeconds()) const;
    // Types the text into the search field above the categories (clearing
    // an earlier search first), waits until the item list shows one row
    // and clicks it, as a person picks an item wherever the list was
    // scrolled to: the item is selected and the list has the keyboard.
    // False when the list did not come to one row.
    bool selectOnlyMatch(WindowId mainWindow, const std::string& searchText);
    // Whether the search field shows the keyboard's focus. It may still
    // show it from an earlier search while the keyboard is elsewhere, as
    // after the player took it: a click in the list then takes it away.
    bool showsSearchFocus(WindowId mainWindow) const;
    // Clicks the search field above the categories (below the info bar
    // while it shows) and types the text once the field shows the focus;
    // false when the focus or the typed text did not show within the
    // seconds, each.
    bool typeIntoSearchField(WindowId mainWindow, const std::string& text, int seconds);
    // Whether the item list's first row on the screen shows the selection.
    bool showsFirstRowSelected(WindowId mainWindow) const;
    // Clicks "Start download" in the details of the selected cloud item once
    // the details show the links of a cloud item that plays, its first link
    // "Play" and "Start download" in their places; false when they did not.
    bool startDownloadOfSelected(WindowId mainWindow);
    // Waits for a window other than the main window, as a message shows;
    // 0 when none came.
    WindowId waitForOtherWindow() const;
    // Answers a message window with Return and waits until it has gone;
    // false when it stayed.
    bool dismiss(WindowId message);
    // Answers the slow-line question ("Your internet connection speed ...",
    // in a window titled "Warning"), when it has come, with "No", to play on
    // as a person would.
    void answerSlowLineQuestion();
    // Saves the screen in the temporary folder, for a look after a failure;
    // returns where, with the windows listed and which one is active.
    std::string keepScreen(const std::string& name) const;
    // The crash reports the program wrote in the profile, for the failure
    // message of a program a signal ended.
    std::string crashReports() const;
    // The item filter below the categories is drawn enabled only while the
    // window takes input and the library is ready, online and not updating.
    bool showsFilterEnabled(WindowId mainWindow) const;

    XDisplay display;
    XInput input{display};
    FreshProfile profile;
    JourneyService service;
    std::unique_ptr<JourneyProcess> program;

private:
    int m_starts = 0;
};

// A way a person quits the program: its name for the case, and the steps,
// false when they could not be taken.
struct QuitWay {
    const char* name;
    std::function<bool(Journey&, WindowId)> quit;
};

// Account > Exit from the keyboard, and the window manager's close button.
std::vector<QuitWay> quitWays();

// Whether the main window's title is that of the main window.
bool isMainWindowTitle(const std::string& title);

// The lines of the program's output that tell of a fault of ours in the
// toolkit's use: a critical is a failed precondition of a GTK call; a
// gadget with negative dimensions was drawn before it had its place.
std::string toolkitComplaints(const std::string& log);

// The file's permission bits (0700, say); -1 when it does not exist.
int permissionsOf(const std::string& path);

} // namespace VornJourney
