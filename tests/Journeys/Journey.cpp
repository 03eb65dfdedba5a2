#include "Journey.h"

#include "support/Polling.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/String.h>

#include <algorithm>
#include <sstream>

#include <sys/stat.h>

namespace VornJourney {

namespace {

const std::string mainTitle = "Vorn Player";

// Where the item list's covers lie in the main window's client area: the
// column right of the category tree, below the menu and any info bar.
constexpr ClientRect covers{215, 90, 60, 300};

// The label of the item filter below the category tree, which is enabled
// only while the library is ready, online and not updating; measured from
// the client area's bottom.
constexpr ClientRect filterAboveBottom{15, 80, 110, 18};

bool isDarkText(const Rgb& colour)
{
    return colour.red < 80 && colour.green < 80 && colour.blue < 80;
}

// A stretch of the info bar below the menu, between its text and its
// buttons, and its "Sign In" button, in the main window's client area.
constexpr ClientRect infoBarStretch{300, 40, 200, 20};
constexpr int signInButtonX = 686;
constexpr int signInButtonY = 53;

// The info bar's dark grey; a window not painted yet is black.
bool isInfoBarGrey(const Rgb& colour)
{
    return colour.red > 20 && colour.red < 80 && colour.green < 80 && colour.blue < 80;
}

const std::string filmTitle = "Test Pattern";

// The search field above the category tree, the stretch of its frame that
// the focus colours (its top and bottom edges, not the selected category
// below it), the item list's first two rows (their cover, texts and the
// empty part right of them) and the "Start download" link of the details
// panel of a cloud item, in the main window's client area while no
// download shows above the list.
constexpr int searchFieldX = 100;
constexpr int searchFieldY = 37;
constexpr ClientRect searchFieldFrame{10, 26, 180, 38};
// Where typed text stands in the search field, right of its magnifier.
constexpr ClientRect searchFieldText{40, 35, 130, 20};
// How far the info bar, while it shows, moves what lies below the menu.
constexpr int infoBarHeight = 38;
constexpr ClientRect firstRow{215, 30, 380, 60};
constexpr ClientRect secondRow{215, 105, 380, 55};
constexpr int startDownloadX = 645;
constexpr int startDownloadY = 268;
constexpr ClientRect startDownloadLink{620, 262, 120, 12};
// The item's first action link ("Play"), short, and the empty place right
// of it: while the details change, as after a cancel, a longer link can
// stand where "Start download" will be.
constexpr ClientRect firstActionLink{608, 226, 26, 10};
constexpr ClientRect rightOfFirstActionLink{645, 222, 60, 16};
// The third of the small links below it ("Hide"): without "Start download",
// as just after a cancel, "Rate and Share" takes its place and "Hide" moves
// up out of this one.
constexpr ClientRect thirdSmallLink{610, 298, 20, 10};

// The list's own background; a row with an item shows its cover and texts,
// a selected one the selection's colour.
bool isListBackground(const Rgb& colour)
{
    return colour.red > 235 && colour.green > 235 && colour.blue > 235;
}

// A link's text, where the details panel is white.
bool isLinkBlue(const Rgb& colour)
{
    return colour.blue > 200 && colour.red < 160 && colour.green < 160;
}

bool isThemeBlue(const Rgb& colour)
{
    return colour.blue > 180 && colour.red < 120 && colour.blue - colour.red > 100;
}

bool isSelectionBlue(const Rgb& colour)
{
    return colour.blue > 180 && colour.red < 100;
}

// Covers are coloured pictures; the blank list, its loading overlay and a
// window not painted yet are white, grey or black.
bool isCoverColour(const Rgb& colour)
{
    const int high = std::max({colour.red, colour.green, colour.blue});
    const int low = std::min({colour.red, colour.green, colour.blue});
    return high - low > 60;
}

} // namespace

std::vector<QuitWay> quitWays()
{
    return {QuitWay{"AccountExit", [](Journey& journey, WindowId window) { return journey.chooseMenu(window, "a", "x"); }},
            QuitWay{"WindowManagerClose", [](Journey& journey, WindowId window) {
                        return journey.input.closeThroughWindowManager(window);
                    }}};
}

bool isMainWindowTitle(const std::string& title)
{
    // An item being played goes in front: "Test Pattern - Vorn Player".
    const std::size_t played = title.rfind(" - " + mainTitle);
    const std::string own = played == std::string::npos ? title : title.substr(played + 3);
    return own == mainTitle || Poco::startsWith(own, mainTitle + " (") || Poco::startsWith(own, mainTitle + " [");
}

std::string toolkitComplaints(const std::string& log)
{
    std::istringstream lines(log);
    std::string complaints;
    for (std::string line; std::getline(lines, line);)
        if (line.find("Gtk-CRITICAL") != std::string::npos ||
            line.find("Drawing a gadget with negative dimensions") != std::string::npos)
            complaints += line + "\n";
    return complaints;
}

int permissionsOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

std::unique_ptr<JourneyProcess> Journey::start(const std::vector<std::string>& arguments,
                                               const std::map<std::string, std::string>& overrides)
{
    std::map<std::string, std::string> environment = profile.environment();
    for (const auto& [name, value] : service.environment())
        environment[name] = value;
    for (const auto& [name, value] : overrides)
        environment[name] = value;
    ++m_starts;
    return std::make_unique<JourneyProcess>(VORN_PLAYER_PROGRAM, arguments, environment,
                                            profile.outside("start-" + std::to_string(m_starts) + ".log"),
                                            profile.owner());
}

WindowId Journey::startToLibrary(const std::vector<std::string>& arguments)
{
    program = start(arguments);
    const WindowId window = waitForMainWindow();
    if (window == 0) {
        ADD_FAILURE() << "no main window came (" << program->ending() << ")\n" << program->log();
        return 0;
    }
    if (!waitForLibrary(window)) {
        ADD_FAILURE() << "the library did not show; the screen is in " << keepScreen("library") << "\n"
                      << program->log();
        return 0;
    }
    return window;
}

bool Journey::quitThroughAccountMenu(WindowId mainWindow)
{
    return chooseMenu(mainWindow, "a", "x") && program->waitForExit();
}

bool Journey::quitThroughWindowManager(WindowId mainWindow)
{
    return input.closeThroughWindowManager(mainWindow) && program->waitForExit();
}

WindowId Journey::waitForMainWindow(int seconds) const
{
    return display.waitForWindow(isMainWindowTitle, seconds);
}

WindowId Journey::windowOf(const JourneyProcess& process,
                           const std::function<bool(const std::string&)>& titleTest) const
{
    for (WindowId window : display.windows()) {
        if (display.processOf(window) == process.pid() && titleTest(display.title(window)))
            return window;
    }
    return 0;
}

WindowId Journey::mainWindowOf(const JourneyProcess& process) const
{
    return windowOf(process, isMainWindowTitle);
}

bool Journey::waitForLibrary(WindowId mainWindow, int seconds) const
{
    return VornTest::waitUntil([&] {
        return display.shareOfPixels(mainWindow, covers, isCoverColour) > 0.1 && showsFilterEnabled(mainWindow);
    }, seconds);
}

bool Journey::waitForCovers(WindowId mainWindow, int seconds) const
{
    return VornTest::waitUntil([&] { return display.shareOfPixels(mainWindow, covers, isCoverColour) > 0.1; }, seconds);
}

bool Journey::waitForUsable(WindowId mainWindow, int seconds) const
{
    return VornTest::waitUntil([&] { return showsFilterEnabled(mainWindow); }, seconds);
}

bool Journey::showsFilterEnabled(WindowId mainWindow) const
{
    ClientRect filter = filterAboveBottom;
    filter.y = display.area(mainWindow).height - filterAboveBottom.y;
    return display.shareOfPixels(mainWindow, filter, isDarkText) > 0.02;
}

bool Journey::showsSignInOffer(WindowId mainWindow) const
{
    return display.shareOfPixels(mainWindow, infoBarStretch, isInfoBarGrey) > 0.9;
}

bool Journey::signInThroughDialog(WindowId mainWindow)
{
    input.clickIn(mainWindow, signInButtonX, signInButtonY);
    const WindowId dialog = display.waitForTitle("Sign In");
    if (dialog == 0 || !input.focus(dialog))
        return false;
    // The address field has the keyboard when the dialog opens.
    const VornTest::ServiceAccount account = service.standIn.accountCopy();
    input.type(account.user);
    input.press("Tab");
    input.type(account.password);
    input.press("Return");
    return VornTest::waitUntil([&] { return !display.isListed(dialog); });
}

bool Journey::chooseMenu(WindowId mainWindow, const std::string& menuKey, const std::string& entryKey)
{
    if (!input.focus(mainWindow))
        return false;
    // The entry's key goes to the menu only once it is open: a key pressed
    // before would reach the window.
    const int before = display.popups();
    input.press("alt+" + menuKey);
    if (!VornTest::waitUntil([&] { return display.popups() > before; }))
        return false;
    input.press(entryKey);
    return true;
}

WindowId Journey::openPreferences(WindowId mainWindow)
{
    if (!chooseMenu(mainWindow, "a", "e"))
        return 0;
    return display.waitForTitle("Vorn Player Preferences");
}

bool Journey::showsChecked(WindowId window, const ClientRect& box) const
{
    return display.shareOfPixels(window, box, isThemeBlue) > 0.5;
}

bool Journey::closePreferences(WindowId preferences)
{
    if (!input.focus(preferences))
        return false;
    input.press("Escape");
    return VornTest::waitUntil([&] { return !display.isListed(preferences); });
}

WindowId Journey::typeContentFolder(WindowId mainWindow, const std::string& folder)
{
    const WindowId preferences = openPreferences(mainWindow);
    if (preferences == 0)
        return 0;
    // The content path has the keyboard when the window opens.
    input.press("ctrl+a");
    input.type(folder);
    input.press("Return");
    return preferences;
}

std::string Journey::filmToOpen() const
{
    const std::string film = profile.outside("Test Pattern.vornmobile");
    if (!Poco::File(film).exists())
        Poco::File(JourneyService::sampleFile("Test Pattern.vornmobile")).copyTo(film);
    return film;
}

bool Journey::waitForFilmPlaying(int seconds) const
{
    return waitForItemPlaying(filmTitle, seconds) != 0;
}

WindowId Journey::waitForItemPlaying(const std::string& itemTitle, int seconds) const
{
    // The title names the item while it plays; the playback server's port
    // is not looked at, since another program on this machine may share it.
    return display.waitForWindow(
        [&](const std::string& title) { return Poco::startsWith(title, itemTitle + " - ") && isMainWindowTitle(title); },
        seconds);
}

bool Journey::selectOnlyMatch(WindowId mainWindow, const std::string& searchText)
{
    const auto showsOneRow = [&] {
        return display.shareOfPixels(mainWindow, firstRow, isListBackground) < 0.8 &&
               display.shareOfPixels(mainWindow, secondRow, isListBackground) > 0.99;
    };
    // openbox holds a click on a client window until it has handled the
    // click itself (to raise and focus the window), and lets keys through
    // meanwhile: keys typed right behind the click reach the program first
    // and go to the list, which had the keyboard; the field takes it only
    // when the click is let go. As a person does, the text is typed once
    // the field shows the focus; the search applies after a typing pause.
    if (!input.focus(mainWindow))
        return false;
    input.clickIn(mainWindow, searchFieldX, searchFieldY);
    if (!VornTest::waitUntil([&] { return showsSearchFocus(mainWindow); }))
        return false;
    // An earlier search is cleared first (Escape, which applies at once):
    // its one row would pass for the new search's before the pause.
    input.press("Escape");
    if (!VornTest::waitUntil([&] { return !showsOneRow(); }))
        return false;
    input.type(searchText);
    if (!VornTest::waitUntil(showsOneRow))
        return false;
    input.clickIn(mainWindow, firstRow.x + firstRow.width / 2, firstRow.y + firstRow.height / 2);
    // The list may select its one row by itself, before the click is let
    // go: the click has landed once the field no longer shows the focus.
    return VornTest::waitUntil([&] { return showsFirstRowSelected(mainWindow) && !showsSearchFocus(mainWindow); });
}

bool Journey::typeIntoSearchField(WindowId mainWindow, const std::string& text, int seconds)
{
    // As in selectOnlyMatch: keys typed before the field shows the focus
    // would reach the list.
    if (!input.focus(mainWindow))
        return false;
    const int below = showsSignInOffer(mainWindow) ? infoBarHeight : 0;
    ClientRect frame = searchFieldFrame;
    frame.y += below;
    ClientRect typed = searchFieldText;
    typed.y += below;
    input.clickIn(mainWindow, searchFieldX, searchFieldY + below);
    if (!VornTest::waitUntil([&] { return display.shareOfPixels(mainWindow, frame, isSelectionBlue) > 0.05; },
                             seconds))
        return false;
    input.type(text);
    return VornTest::waitUntil([&] { return display.shareOfPixels(mainWindow, typed, isDarkText) > 0.03; },
                               seconds);
}

bool Journey::showsFirstRowSelected(WindowId mainWindow) const
{
    return display.shareOfPixels(mainWindow, firstRow, isSelectionBlue) > 0.3;
}

bool Journey::showsSearchFocus(WindowId mainWindow) const
{
    return display.shareOfPixels(mainWindow, searchFieldFrame, isSelectionBlue) > 0.05;
}

bool Journey::startDownloadOfSelected(WindowId mainWindow)
{
    const auto settled = [&] {
        return display.shareOfPixels(mainWindow, firstActionLink, isLinkBlue) > 0.03 &&
               display.shareOfPixels(mainWindow, rightOfFirstActionLink, isLinkBlue) == 0 &&
               display.shareOfPixels(mainWindow, startDownloadLink, isLinkBlue) > 0.03 &&
               display.shareOfPixels(mainWindow, thirdSmallLink, isLinkBlue) > 0.03;
    };
    if (!VornTest::waitUntil(settled))
        return false;
    input.clickIn(mainWindow, startDownloadX, startDownloadY);
    return true;
}

WindowId Journey::waitForOtherWindow() const
{
    return display.waitForWindow([](const std::string& title) { return !title.empty() && !isMainWindowTitle(title); });
}

bool Journey::dismiss(WindowId message)
{
    if (!input.focus(message))
        return false;
    input.press("Return");
    return VornTest::waitUntil([&] { return !display.isListed(message); });
}

void Journey::answerSlowLineQuestion()
{
    for (WindowId shown : display.windows())
        if (display.title(shown) == "Warning" && input.focus(shown)) {
            input.press("alt+n");
            VornTest::waitUntil([&] { return !display.isListed(shown); });
        }
}

std::string Journey::crashReports() const
{
    const Poco::File folder(profile.dataFolder() + "/DiagnosticReports");
    if (!folder.exists())
        return "no crash report";
    std::vector<std::string> names;
    folder.list(names);
    std::string reports;
    for (const std::string& name : names)
        reports += name + ":\n" + VornTest::readFile(folder.path() + "/" + name) + "\n";
    return reports;
}

std::string Journey::keepScreen(const std::string& name) const
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string journeyName = test == nullptr ? std::string("journey") : std::string(test->name());
    std::replace(journeyName.begin(), journeyName.end(), '/', '-');
    const std::string path = Poco::Path::temp() + journeyName + "-" + name + ".ppm";
    display.saveScreen(path);
    std::string seen = path + "; windows:";
    for (WindowId window : display.windows())
        seen += " \"" + display.title(window) + "\"" + (window == display.activeWindow() ? " (active)" : "");
    if (display.pointerGrabbed())
        seen += "; the pointer is grabbed";
    return seen;
}

} // namespace VornJourney
