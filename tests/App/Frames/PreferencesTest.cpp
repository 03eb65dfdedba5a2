// The preferences window and its pages on a ready library: the content
// folder's move from the General page, the proxy of the Network page, the
// Advanced page's cache reset, the Subscriptions page's rows and which pages
// the window offers.

#include "Frames/PreferencesEditor.h"
#include "Frames/PrefsPageSubscriptions.h"
#include "Frames/VPPrefPanelAdvanced.h"
#include "Frames/VPPrefPanelGeneral.h"
#include "Frames/VPPrefPanelNetwork.h"

#include "Controls/ContentFolderPicker.h"
#include "LogCapture.h"
#include "Shell/ProxyPassword.h"
#include "Screenshot.h"
#include "StandInLibrary.h"
#include "SyntheticInput.h"
#include "WindowSearch.h"
#include "support/Polling.h"
#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"

#include "manager/ContentManager.h"
#include "manager/ContentSubscription.h"
#include "manager/ContentSubscriptionTypeHandler.h"
#include "manager/Preferences.h"
#include "net/NetworkSettings.h"

#include <Poco/Data/Session.h>
#include <Poco/File.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/preferences.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using Zida::ContentManager;

// Answers message boxes with OK and notes their texts.
class MessageBoxes : public wxModalDialogHook {
public:
    // The hook works from construction to destruction, so the object must be created before the
    // action whose message boxes it should answer.
    MessageBoxes() { Register(); }
    ~MessageBoxes() override { Unregister(); }
    // wxID_NONE lets the toolkit show the dialog as usual, which keeps other modal dialogs
    // untouched. Any other value becomes the result of ShowModal() without the dialog appearing,
    // so wxID_OK keeps a message box from blocking the test.
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (!box)
            return wxID_NONE;
        std::lock_guard<std::mutex> lock(mutex);
        texts.push_back(box->GetMessage());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
    std::vector<wxString> shown()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return texts;
    }

private:
    std::mutex mutex;
    std::vector<wxString> texts;
};

// File operations whose target lies on another volume, which may fill up;
// the files named in renamed are renamed as on one volume.
class OtherVolume : public ContentFolderMove::FileOperations {
public:
    // EXDEV is what the system reports for a rename across volumes. It is returned when the
    // destination begins with target and the rest of the path is not in renamed. With target
    // ".../Full/", moving to ".../Full/film.vornmobile" fails this way, while ".../Full/notes.txt"
    // is really renamed if "notes.txt" is listed. Moving a file back out of the folder is not
    // affected.
    int rename(const std::string& from, const std::string& to) override
    {
        const bool elsewhere = to.rfind(target, 0) == 0 && !renamed.count(to.substr(target.size()));
        return elsewhere ? EXDEV : FileOperations::rename(from, to);
    }
    int copy(const std::string& from, const std::string& to,
             const std::function<bool(std::uint64_t)>& progress) override
    {
        // Fails before a byte is written, and only for destinations on the simulated volume.
        // Otherwise the real copy runs with its progress callback.
        if (full && to.rfind(target, 0) == 0)
            return ENOSPC;
        return FileOperations::copy(from, to, progress);
    }
    // Path prefix of the simulated volume. It must end with a slash so that the rest of a path is
    // the bare file name looked up in renamed. Left empty, it would match every destination.
    std::string target;
    std::set<std::string> renamed;
    bool full = false;
};

// SetValue() changes the box without sending an event, so the event a user's click would cause is
// built by hand. Its integer carries the new state for handlers that ask the event and not the
// box.
void sendCheckBox(wxCheckBox* box, bool value)
{
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(value ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

// A ready library on the stand-in, its settings in a file of the test, and
// a frame for the pages.
class Preferences : public ::testing::Test {
protected:
    // wxConfigBase::Set returns the configuration that was active before, which is kept for the
    // destructor. The settings file lies in dir, so dir must be declared before previous.
    Preferences()
        : previous(wxConfigBase::Set(new wxFileConfig("", "", dir.file("settings.ini"), "", wxCONFIG_USE_LOCAL_FILE)))
    {
        VornTest::readyOnStandIn(manager, standIn, dir);
        // The library's folder, which the tests fill with files to be moved.
        Poco::File(dir.file("Downloads")).createDirectories();
        frame = new wxFrame(nullptr, wxID_ANY, "Library");
    }
    // The order matters. The frame goes first with its pages, which refer to the manager, and
    // running the queue completes its deferred destruction. The manager's tasks are then waited
    // for, while the configuration still exists. Last, Set puts the previous configuration back
    // and returns the test's own, which is deleted while its folder is still there.
    ~Preferences() override
    {
        frame->Destroy();
        DeliverPostedEvents();
        manager.waitForTasks();
        delete wxConfigBase::Set(previous);
    }

    // The callback given to the pages for a finished move. It notes the folder and points the
    // manager at it, so contentPath() follows a successful move and a second move starts from the
    // new folder. It captures the fixture and must not outlive it.
    std::function<void(const wxString&)> activation()
    {
        return [this](const wxString& path) {
            std::lock_guard<std::mutex> lock(mutex);
            activated.push_back(path);
            manager.setContentPath(std::string(path.utf8_str()));
        };
    }
    // Returns a copy made under the mutex that the callback also takes, so the list can be read
    // while a move is still running.
    std::vector<wxString> activations()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return activated;
    }

    // Builds the page directly on the frame, without a dialog that would fill its controls, hence
    // the explicit TransferDataToWindow(). The frame owns the page, so tests do not delete it.
    // Passing other operations lets a test simulate failing or slow file systems.
    VPPrefPanelGeneral* generalPage(std::shared_ptr<ContentFolderMove::FileOperations> operations =
                                        std::make_shared<ContentFolderMove::FileOperations>())
    {
        auto* page = new VPPrefPanelGeneral(frame, manager, activation(), std::move(operations));
        page->TransferDataToWindow();
        return page;
    }

    // Binds the whole vector to one statement, which runs once for each subscription. The ten
    // placeholders must match the columns that the type handler binds. use() keeps a reference,
    // and now executes the statement while the parameter is still alive.
    void storeSubscriptions(std::vector<Zida::ContentSubscription> subscriptions)
    {
        using Poco::Data::Keywords::now;
        using Poco::Data::Keywords::use;
        manager.getSession() << "INSERT INTO Subscriptions VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", use(subscriptions),
            now;
    }

    std::string contentPath() const { return manager.contentPath(); }

    // Members are destroyed in reverse order, so the manager goes before the folder and the
    // service it was set up with. Keep this order when adding members.
    VornTest::ServiceStandIn standIn;
    VornTest::TempDir dir;
    ContentManager manager;
    wxConfigBase* previous;
    // Not deleted by the fixture but handed to Destroy(), as wxWidgets requires for top-level
    // windows.
    wxFrame* frame = nullptr;
    std::mutex mutex;
    std::vector<wxString> activated;
};

// Tries two unusable folders and the current folder in two spellings. In each case the content
// path must stay as it was, and the return value is true exactly where no error is expected.
TEST_F(Preferences, GeneralPageRefusesFoldersThatCannotTakeTheLibrary)
{
    dir.write("Downloads/film.vornmobile", "film");
    // A lone hidden file is enough to make the folder count as not empty.
    dir.write("Taken/.directory", "left by a file browser");
    const std::string before = contentPath();
    const struct {
        std::string folder;
        const char* error; // null: accepted without a word
    } cases[] = {
        {dir.file("Taken"), "Content path must be empty"},
        {dir.file("Missing/Deeper"), "Could not create content directory"},
        {dir.file("Downloads"), nullptr},
        {dir.file("Downloads/"), nullptr},
    };
    VPPrefPanelGeneral* page = generalPage();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.folder);
        // Created anew for each row, so an error logged for one folder is not counted against the
        // next.
        VornTest::LogCapture log;
        EXPECT_EQ(page->UpdateContentPath(wxString::FromUTF8(row.folder)), row.error == nullptr);
        EXPECT_EQ(log.errors(), row.error ? std::vector<std::string>{row.error} : std::vector<std::string>{});
        EXPECT_EQ(contentPath(), before);
    }
    // Accepting the folder the library already has is not a move, so the activation callback is
    // not called for it either.
    EXPECT_TRUE(activations().empty());
    EXPECT_EQ(VornTest::readFile(dir.file("Downloads/film.vornmobile")), "film");
}

// Covers the three ways in which a new path can reach the page: typing, Enter and the picker's
// dialog. Only the last two may move files.
TEST_F(Preferences, GeneralPageMovesTheLibraryOnlyWhenAFolderIsChosenOrConfirmed)
{
    dir.write("Downloads/film.vornmobile", "film");
    dir.write("Downloads/.hidden", "hidden");
    dir.write("Downloads/sub/kept", "kept");
    VPPrefPanelGeneral* page = generalPage();
    wxTextCtrl* field = page->m_contentDirPicker->GetTextCtrl();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue(), wxString::FromUTF8(contentPath()));

    // Typing passes through folders nobody chose: nothing moves.
    const wxString target = wxString::FromUTF8(dir.file("Moved"));
    // SetValue() on a text control sends a text event, as typing does. The values are the test's
    // own folder, an unfinished name and the full target, and none of them may start a move or
    // create a folder.
    for (const wxString& typed : {wxString::FromUTF8(dir.path()), wxString::FromUTF8(dir.file("Mo")), target})
        field->SetValue(typed);
    EXPECT_TRUE(activations().empty());
    EXPECT_FALSE(wxDirExists(target));

    // Enter confirms the typed folder.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    enter.SetString(target);
    // Handled synchronously. The move within one volume is done by renaming, so the results can be
    // checked right after without polling.
    field->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(activations(), std::vector<wxString>{target});
    EXPECT_EQ(VornTest::readFile(dir.file("Moved/film.vornmobile")), "film");
    EXPECT_EQ(VornTest::readFile(dir.file("Moved/.hidden")), "hidden");
    EXPECT_FALSE(Poco::File(dir.file("Downloads/film.vornmobile")).exists());
    // Files directly in the folder move, hidden ones included, but a subfolder and its contents
    // stay where they were.
    EXPECT_EQ(VornTest::readFile(dir.file("Downloads/sub/kept")), "kept");

    // A folder chosen in the picker's dialog moves at once.
    const wxString chosen = wxString::FromUTF8(dir.file("Chosen"));
    wxFileDirPickerEvent picked(wxEVT_DIRPICKER_CHANGED, page->m_contentDirPicker, page->m_contentDirPicker->GetId(),
                                chosen);
    // Set before the event is sent, so that the control and the event name the same folder, as
    // they do after a choice in the dialog.
    page->m_contentDirPicker->SetPath(chosen);
    page->m_contentDirPicker->GetEventHandler()->ProcessEvent(picked);
    // Both moves in order. The second one takes the film out of Moved, which works because the
    // callback has made that folder the content path.
    EXPECT_EQ(activations(), (std::vector<wxString>{target, chosen}));
    EXPECT_EQ(VornTest::readFile(dir.file("Chosen/film.vornmobile")), "film");
}

TEST_F(Preferences, GeneralPageKeepsTheOldFolderWhenTheMoveFailsOrCannotBeCopied)
{
    dir.write("Downloads/film.vornmobile", "film");
    const std::string before = contentPath();

    // A file appears in the way between the check and the move.
    struct InTheWay : ContentFolderMove::FileOperations {
        // Refuses each rename with EEXIST although the target folder passed the page's own check,
        // so the error can only come from the move itself.
        int rename(const std::string&, const std::string&) override { return EEXIST; }
    };
    {
        VornTest::LogCapture log;
        VPPrefPanelGeneral* page = generalPage(std::make_shared<InTheWay>());
        EXPECT_FALSE(page->UpdateContentPath(wxString::FromUTF8(dir.file("Blocked"))));
        ASSERT_EQ(log.errors().size(), 1u);
        // The log carries the system's text for the error number, so only that part of the message
        // is compared.
        EXPECT_NE(log.errors()[0].find("File exists"), std::string::npos) << log.errors()[0];
    }
    EXPECT_EQ(contentPath(), before);
    EXPECT_EQ(VornTest::readFile(dir.file("Downloads/film.vornmobile")), "film");

    // Another volume that is full: the copy behind the progress dialog
    // fails, the file stays, the file renamed before goes back, the library
    // keeps its folder.
    dir.write("Downloads/notes.txt", "notes");
    auto full = std::make_shared<OtherVolume>();
    full->target = dir.file("Full/");
    // The notes file is renamed into the new folder, while the film gets EXDEV and must be copied,
    // which then fails with ENOSPC. That leaves a half-finished move to be undone.
    full->renamed = {"notes.txt"};
    full->full = true;
    MessageBoxes boxes;
    VornTest::LogCapture log;
    VPPrefPanelGeneral* page = generalPage(full);
    // True although the move is going to fail: the result only tells that the folder was accepted
    // and the copying started. The failure arrives later through the log.
    EXPECT_TRUE(page->UpdateContentPath(wxString::FromUTF8(dir.file("Full"))));
    // The progress dialog and the end of the copy need the event loop, so it is run between the
    // checks.
    ASSERT_TRUE(VornTest::waitUntil([&] {
        wxTheApp->Yield(true);
        return !log.errors().empty();
    }, 30));
    EXPECT_NE(log.errors()[0].find("No space left on device"), std::string::npos) << log.errors()[0];
    EXPECT_EQ(contentPath(), before);
    EXPECT_TRUE(activations().empty());
    EXPECT_EQ(VornTest::readFile(dir.file("Downloads/film.vornmobile")), "film");
    EXPECT_FALSE(Poco::File(dir.file("Full/film.vornmobile")).exists());
    // The notes file must be back in the old folder and gone from the new one, because the library
    // keeps a single folder for its files.
    EXPECT_EQ(VornTest::readFile(dir.file("Downloads/notes.txt")), "notes");
    EXPECT_FALSE(Poco::File(dir.file("Full/notes.txt")).exists());
    // The box that announces a finished move must not appear after a failure.
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Preferences, GeneralPageCopiesToAnotherVolumeBehindTheProgressDialog)
{
    // Three mebibytes, 3145728 bytes, and the same size is expected at the destination.
    dir.write("Downloads/film.vornmobile", std::string(3 * 1024 * 1024, 'f'));
    auto other = std::make_shared<OtherVolume>();
    // With renamed left empty, each rename into this folder reports EXDEV, so the film can only
    // arrive by being copied.
    other->target = dir.file("Elsewhere/");
    MessageBoxes boxes;
    VPPrefPanelGeneral* page = generalPage(other);
    EXPECT_TRUE(page->UpdateContentPath(wxString::FromUTF8(dir.file("Elsewhere"))));
    // Waits for the closing message, which MessageBoxes answers without showing it. The callback's
    // record and the files are checked after that, when the move is complete.
    ASSERT_TRUE(VornTest::waitUntil([&] {
        wxTheApp->Yield(true);
        return !boxes.shown().empty();
    }, 30));
    EXPECT_EQ(boxes.shown(), std::vector<wxString>{"Content moved to folder"});
    EXPECT_EQ(activations(), std::vector<wxString>{wxString::FromUTF8(dir.file("Elsewhere"))});
    EXPECT_EQ(VornTest::readFile(dir.file("Elsewhere/film.vornmobile")).size(), 3u * 1024 * 1024);
    EXPECT_FALSE(Poco::File(dir.file("Downloads/film.vornmobile")).exists());
}

// Each switch is written as soon as its event is handled, with no OK button. The senses differ:
// unticking usage data stores DisableUsageData as 1, while unticking the update switch stores
// DisableAutoUpdate as 0, so that box is ticked when updates are disabled.
TEST_F(Preferences, GeneralPageSwitchesAreStoredAtOnce)
{
    manager.preferences()->write("DisableAutoUpdate", 1);
    VPPrefPanelGeneral* page = generalPage();
    EXPECT_FALSE(page->m_connectionSettingsButton->IsShown());
    EXPECT_TRUE(page->m_usageDataCheck->GetValue()) << "no preference: usage data allowed";
    EXPECT_TRUE(page->m_autoUpdateCheck->GetValue());
    EXPECT_EQ(page->m_recommendationsCheck->GetValue(), manager.recommendationsEnabled());

    sendCheckBox(page->m_usageDataCheck, false);
    sendCheckBox(page->m_autoUpdateCheck, false);
    sendCheckBox(page->m_recommendationsCheck, false);
    EXPECT_EQ(manager.preferences()->readInt("DisableUsageData"), 1);
    EXPECT_EQ(manager.preferences()->readInt("DisableAutoUpdate"), 0);
    EXPECT_FALSE(manager.recommendationsEnabled());
    // The default of true makes the check meaningful: false can only come from a stored entry.
    EXPECT_FALSE(wxConfigBase::Get()->ReadBool("RecommendationsEnabled", true));
}

// The proxy reaches the network settings and the stores only when the
// window is closed; the password goes to the secret store, not the file.
TEST_F(Preferences, NetworkPageAppliesTheProxyWhenTheWindowCloses)
{
    // Keeps the password store inside the test. Data files go to the temporary folder, and the
    // session bus address names a socket that does not exist, so the user's own secret service is
    // not reached.
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str(), 1);
    Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
    // These settings are one object for the whole process, so a known host and a switched-off
    // proxy are set before the page reads them.
    settings.setProxy(false, "old.example", 8080, "", "");

    auto* window = new wxDialog(frame, wxID_ANY, "Preferences");
    auto* page = new VPPrefPanelNetwork(window);
    // Fills the page's controls from the settings, which the next check relies on. The fields are
    // then disabled because the proxy is off.
    window->InitDialog();
    window->Show();
    EXPECT_EQ(page->m_hostText->GetValue(), "old.example");
    for (wxWindow* field : std::vector<wxWindow*>{page->m_hostText, page->m_portSpin, page->m_loginText,
                                                  page->m_passwordText})
        EXPECT_FALSE(field->IsEnabled());
    EXPECT_TRUE(page->m_passwordText->HasFlag(wxTE_PASSWORD));

    sendCheckBox(page->m_useProxyCheck, true);
    EXPECT_TRUE(page->m_hostText->IsEnabled());
    page->m_hostText->SetValue("proxy.example");
    page->m_portSpin->SetValue(3128);
    page->m_loginText->SetValue("user");
    page->m_passwordText->SetValue("pass word");
    {
        // Held in a block of its own so that it is released before the window is hidden. Poco's
        // FastMutex is not recursive, so applying the proxy on this thread while holding it could
        // deadlock.
        Poco::FastMutex::ScopedLock lock(settings.valuesMutex);
        EXPECT_FALSE(settings.useProxy) << "nothing applied while the window is open";
    }

    VornTest::keepScreenshot(VornTest::screenshot(*window), "network");
    // Hiding is what applies the values. The window itself lives on until Destroy() at the end, so
    // nothing here depends on its destruction.
    window->Hide();
    {
        Poco::FastMutex::ScopedLock lock(settings.valuesMutex);
        EXPECT_TRUE(settings.useProxy);
        EXPECT_EQ(settings.proxyHost, "proxy.example");
        EXPECT_EQ(settings.proxyPort, 3128);
        EXPECT_EQ(settings.proxyUser, "user");
        EXPECT_EQ(settings.proxyPassword, "pass word");
    }
    wxConfigBase* config = wxConfigBase::Get();
    EXPECT_TRUE(config->ReadBool("UseProxy", false));
    EXPECT_EQ(config->ReadLong("ProxyPort", 0), 3128);
    EXPECT_EQ(config->Read("ProxyHost", ""), "proxy.example");
    EXPECT_EQ(config->Read("ProxyLogin", ""), "user");
    // Looks in the configuration in memory, and the next check searches the text of the settings
    // file itself. Together they cover an entry stored under another name.
    EXPECT_FALSE(config->HasEntry("ProxyPassword"));
    EXPECT_EQ(VornTest::readFile(dir.file("settings.ini")).find("pass word"), std::string::npos);
    EXPECT_EQ(ProxyPassword::Load(*config), "pass word") << "the start-up finds it";

    // The settings object and the password store are not part of the fixture, so the proxy is
    // switched off and the password replaced before the next test.
    settings.setProxy(false, "", 80, "", "");
    ProxyPassword::Save("");
    window->Destroy();
}

// Clicks twice because the second reset meets a cache that is already empty and must still end
// with the same message.
TEST_F(Preferences, AdvancedPageEmptiesTheCacheEachTime)
{
    MessageBoxes boxes;
    auto* page = new VPPrefPanelAdvanced(frame, manager);
    for (int i = 0; i < 2; ++i) {
        wxCommandEvent click(wxEVT_BUTTON, page->m_resetWebCacheButton->GetId());
        click.SetEventObject(page->m_resetWebCacheButton);
        page->m_resetWebCacheButton->GetEventHandler()->ProcessEvent(click);
    }
    EXPECT_EQ(boxes.shown(), std::vector<wxString>(2, "The web cache has been cleared."));
}

Zida::ContentSubscription subscription(const std::string& title, bool active, double amount)
{
    Zida::ContentSubscription made;
    // Taken from the length of the title, so "Music" gets 5 and "Film Club" gets 9. Subscriptions
    // stored together need titles of different lengths to have different ids.
    made.id = static_cast<std::uint32_t>(title.size());
    made.title = title;
    made.description = title + " every month";
    made.active = active;
    made.chargeForNextBillingDate = amount;
    made.currency = "EUR";
    made.nextBillingDate = Poco::Timestamp::fromEpochTime(1767225600); // 2026-01-01
    made.cancelationDate = Poco::Timestamp::fromEpochTime(1798761600); // 2027-01-01
    return made;
}

TEST(SubscriptionRows, ShowDatesAndPriceOnlyForActiveSubscriptions)
{
    // Formatted with the locale's own date form, in the local time zone, so the expected text
    // follows the machine the test runs on.
    const wxString billing = wxDateTime(static_cast<time_t>(1767225600)).Format("%x");
    const wxString cancellation = wxDateTime(static_cast<time_t>(1798761600)).Format("%x");
    // Column order is title, description, cancellation date, billing date, price. An amount of
    // 12.5 becomes "12.50 EUR", and zero or a negative amount leaves the price blank. For an
    // inactive subscription the word Inactive takes the cancellation column, and billing date and
    // price stay blank even with an amount of 12.5.
    const struct {
        bool active;
        double amount;
        std::vector<wxString> row;
    } cases[] = {
        {true, 12.5, {"Club", "Club every month", cancellation, billing, "12.50 EUR"}},
        {true, 0, {"Club", "Club every month", cancellation, billing, ""}},
        {true, -3, {"Club", "Club every month", cancellation, billing, ""}},
        {false, 12.5, {"Club", "Club every month", "Inactive", "", ""}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(PrefsPageSubscriptions::RowOf(subscription("Club", row.active, row.amount)), row.row);
}

// The pages of the window as its notebook shows them.
std::vector<wxString> pagesOf(wxWindow* window)
{
    std::vector<wxString> pages;
    // Without a notebook the result is an empty list, which fails the comparison in the test
    // instead of crashing it.
    if (auto* book = findChild<wxNotebook>(window)) {
        for (size_t i = 0; i < book->GetPageCount(); ++i)
            pages.push_back(book->GetPageText(i));
    }
    return pages;
}

// The preferences window that the editor showed over the frame.
wxWindow* shownEditorWindow(wxWindow* frame)
{
    // Searches the toolkit's list of top-level windows, because the editor does not hand out its
    // window. The first visible one whose parent is the frame is taken, so an earlier editor's
    // window must be gone before a second one is looked up.
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->GetParent() == frame && window->IsShown())
            return window;
    }
    return nullptr;
}

TEST_F(Preferences, TheWindowOffersSubscriptionsAndAdvancedOnlyWhenThereAreAny)
{
    frame->Show();
    {
        // The block ends the first editor before the second is made, and DeliverPostedEvents()
        // after it completes the window's destruction, so shownEditorWindow() cannot find the old
        // one.
        std::unique_ptr<wxPreferencesEditor> editor(CreatePreferencesEditor(manager, activation(), false));
        editor->Show(frame);
        wxWindow* window = shownEditorWindow(frame);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(pagesOf(window), (std::vector<wxString>{"General", "Network"}));
    }
    DeliverPostedEvents();

    // Stored in the opposite order to the one expected in the list, so the check of the first row
    // really tests the sorting by title.
    storeSubscriptions({subscription("Music", false, 0), subscription("Film Club", true, 12.5)});
    std::unique_ptr<wxPreferencesEditor> editor(CreatePreferencesEditor(manager, activation(), true));
    editor->Show(frame);
    wxWindow* window = shownEditorWindow(frame);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(pagesOf(window), (std::vector<wxString>{"General", "Network", "Subscriptions", "Advanced"}));
    auto* list = findChild<wxDataViewListCtrl>(window);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetTextValue(0, 0), "Film Club") << "ordered by title";
    EXPECT_EQ(list->GetTextValue(0, 4), "12.50 EUR");
    EXPECT_EQ(list->GetTextValue(1, 2), "Inactive");
    // Fixed-width columns are wide enough for their whole titles.
    for (unsigned column = 0; column < list->GetColumnCount(); ++column) {
        wxDataViewColumn* shown = list->GetColumn(column);
        // Columns left at the default width are sized by the toolkit and are skipped. The others
        // must be more than 16 pixels wider than their title, which leaves room for the padding of
        // the header.
        if (shown->GetWidth() != wxCOL_WIDTH_DEFAULT) {
            EXPECT_GT(shown->GetWidth(), list->GetTextExtent(shown->GetTitle()).x + 16) << shown->GetTitle();
        }
    }

    // The General page as it is shown: the folder field with the library's
    // folder, three switches, no proxy button.
    ASSERT_TRUE(VornTest::waitUntil([&] {
        // Pixels are read below, so the window has to be on the screen first.
        wxTheApp->Yield(true);
        return window->IsShownOnScreen();
    }));
    auto* general = findChild<VPPrefPanelGeneral>(window);
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(general->m_usageDataCheck->GetValue());
    EXPECT_FALSE(general->m_autoUpdateCheck->GetValue());
    // Turns a control's position into coordinates of the window's client area, the ones used to
    // read the screenshot. Going by way of screen coordinates works however deeply the control is
    // nested.
    const auto inWindow = [&](wxWindow* control) {
        return window->ScreenToClient(control->GetScreenPosition());
    };
    // A point of a switch's fill that its tick never covers: in the upper
    // left of its box, found right of the first pixel of its border on the
    // middle line. The box's centre will not do: the tick's white stroke
    // runs through it while the window has the focus, and the window gets
    // the focus or not depending on how fast the display answered.
    const auto boxFill = [&](const wxImage& shot, wxCheckBox* box) {
        // Starts at the left edge on the middle line and steps right until the colour changes, at
        // most 30 pixels. If the border is met at x = 3, the result lies 7 pixels right of the
        // start and 5 above it. The caller must pass a screenshot in which the switch is already
        // drawn.
        const wxPoint at = inWindow(box) + wxPoint(0, box->GetSize().y / 2);
        const wxColour background = VornTest::pixel(shot, at);
        int x = 0;
        while (x < 30 && VornTest::pixel(shot, at + wxPoint(x, 0)) == background)
            ++x;
        return at + wxPoint(x + 4, -5);
    };
    const auto isLight = [](const wxColour& c) { return c.Red() > 200 && c.Green() > 200 && c.Blue() > 200; };
    // Drawn once the toolkit has painted the ticked switch.
    wxImage shot;
    // Each round takes a new picture and keeps it in shot, so the checks below work on the last
    // one taken. The wait's result is not tested here, because the same condition is asserted
    // below.
    VornTest::waitUntil([&] {
        shot = VornTest::screenshot(*window);
        return !isLight(VornTest::pixel(shot, boxFill(shot, general->m_usageDataCheck)));
    });
    VornTest::keepScreenshot(shot, "preferences");

    // The folder field is a white text box with the path written in it.
    wxTextCtrl* field = general->m_contentDirPicker->GetTextCtrl();
    const wxPoint fieldAt = inWindow(field);
    const wxSize fieldSize = field->GetSize();
    // Six pixels from the right edge on the middle line, inside the border and beyond the end of
    // the path.
    EXPECT_EQ(VornTest::pixel(shot, fieldAt + wxPoint(fieldSize.x - 6, fieldSize.y / 2)), *wxWHITE);
    // Counts dark pixels along the middle line of the left half, starting 4 pixels in to stay
    // clear of the border. A pixel counts when red, green and blue are all below 128, and at least
    // four are needed.
    int dark = 0;
    for (int x = 4; x < fieldSize.x / 2; ++x) {
        const wxColour c = VornTest::pixel(shot, fieldAt + wxPoint(x, fieldSize.y / 2));
        dark += c.Red() < 128 && c.Green() < 128 && c.Blue() < 128 ? 1 : 0;
    }
    EXPECT_GT(dark, 3) << "the path is written in the field";
    // The ticked switch is filled, the unticked ones are light inside.
    EXPECT_FALSE(isLight(VornTest::pixel(shot, boxFill(shot, general->m_usageDataCheck))));
    // The update switch is unticked because no preference is stored in this test, unlike in the
    // one that writes DisableAutoUpdate first.
    EXPECT_TRUE(isLight(VornTest::pixel(shot, boxFill(shot, general->m_autoUpdateCheck))));
    EXPECT_TRUE(isLight(VornTest::pixel(shot, boxFill(shot, general->m_recommendationsCheck))));
    // The proxy button is not there; the switches lie inside the window.
    EXPECT_FALSE(general->m_connectionSettingsButton->IsShown());
    // Compares the switch's lower edge, its top plus its height, with the height of the client
    // area, so a switch cut off at the bottom fails.
    EXPECT_LT(inWindow(general->m_usageDataCheck).y + general->m_usageDataCheck->GetSize().y,
              window->GetClientSize().y);
}

} // namespace
