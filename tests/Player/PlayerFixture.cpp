/*
 * Builds the surroundings of a player test and drives the window in them. The constructor prepares
 * settings, folders and a signed-in manager; OpenWindow must follow before a helper that reads the
 * window is used. The Add helpers put a package together in memory, write it into the content
 * folder and enter it in the manager's catalogue. The play and wait helpers start an action and
 * run the event loop until a condition holds. Modal dialogs opened meanwhile are answered by
 * DialogAnswers, whose recorded messages WaitOrExplain reports when a wait fails.
 */
#include "PlayerFixture.h"

#include "Components/ResourceUtil.h"
#include "Player/VPMediaCtrl.h"
#include "Player/wxVornMediaBackend.h"

#include "dvd_mp4/DvdPackage.h"
#include "EmbeddedRZK/remux/RemuxDisc.h"
#include "files/ZipArchive.h"
#include "net/NetworkSettings.h"
#include "net/URI.h"
#include "support/SampleLibrary.h"
#include "support/service/ServiceAccount.h"

#include <Poco/File.h>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <sstream>
#include <utility>

namespace PlayerTest {

void PlayerWindow::Command(int id)
{
    // Processed synchronously: the handlers have run when Command returns, so a test can check
    // their direct effects on its next line.
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}

bool PlayerWindow::HasQueuedEvents()
{
    // Other threads append to this list, so it is read only under its lock. The list does not
    // exist until a first event was queued, hence the null test.
    wxCriticalSectionLocker queue(m_pendingEventsLock);
    return m_pendingEvents && !m_pendingEvents->IsEmpty();
}

// The caller owns the returned events until Requeue hands them back; events dropped in between
// would leak.
std::vector<wxEvent*> PlayerWindow::TakeQueuedEvents()
{
    std::vector<wxEvent*> taken;
    {
        wxCriticalSectionLocker queue(m_pendingEventsLock);
        if (m_pendingEvents) {
            for (wxList::compatibility_iterator node = m_pendingEvents->GetFirst(); node; node = node->GetNext())
                taken.push_back(static_cast<wxEvent*>(node->GetData()));
            // Clearing removes the list's nodes but does not delete the events, which now live on
            // in the returned vector.
            m_pendingEvents->Clear();
        }
    }
    // With its queue empty the window must also leave the application's list of handlers with
    // pending events. QueueEvent enters it there again.
    wxTheApp->RemovePendingEventHandler(this);
    return taken;
}

void PlayerWindow::Requeue(const std::vector<wxEvent*>& events)
{
    // QueueEvent takes ownership of each event, so the vector's pointers must not be used
    // afterwards. The events keep their order among themselves.
    for (wxEvent* event : events)
        QueueEvent(event);
}

// A result other than wxID_NONE keeps the dialog from being shown and becomes what ShowModal
// returns.
int DialogAnswers::Enter(wxDialog* dialog)
{
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
        messages.push_back(box->GetMessage());
    // The task is cleared before it runs, so a further dialog opened from within it does not start
    // it a second time.
    if (const std::function<void()> task = std::exchange(whileNextShows, nullptr))
        task();
    if (answers.empty())
        return wxID_CANCEL;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

PlayerTest::PlayerTest()
{
    // The machine's routes are not the test's business: it is online.
    Zida::NetworkSettings::defaultSettings().holdNetworkType(Zida::NetworkSettings::Online);
    SetResourcesDir(VORN_RESOURCES_DIR);
    // Set returns the configuration it replaces, which the caller must delete. The new one uses a
    // local file in the test's folder alone, so the user's own settings are neither read nor
    // changed.
    delete wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, dir.file("VornPlayer.conf"),
                                              wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    for (const char* folder : {"status", "content"})
        Poco::File(dir.file(folder)).createDirectories();
    const VornTest::ServiceAccount account = standIn.accountCopy();
    {
        // The user signed in at an earlier run.
        Zida::ContentManager earlier;
        earlier.setStatusPath(dir.file("status"));
        earlier.setContentPath(dir.file("content"));
        earlier.setServiceURL(standIn.baseURL());
        earlier.setTokenURL(standIn.tokenURL());
        earlier.initDataBase();
        earlier.setUserCredentials(account.user, account.password);
    }
    // The earlier manager ended with its block, so the two never work on the same folders at once.
    manager = std::make_unique<Zida::ContentManager>();
    manager->setStatusPath(dir.file("status"));
    manager->setContentPath(dir.file("content"));
    manager->setServiceURL(standIn.baseURL());
    manager->setTokenURL(standIn.tokenURL());
}

PlayerTest::~PlayerTest()
{
    // The window holds a reference to the manager and must go first. A derived fixture that
    // deletes the window itself sets the pointer to null, which prevents a second delete here.
    if (window) {
        delete window;
        MediaTest::RunUntil([] { return false; }, 0);
    }
    manager.reset();
    delete wxConfigBase::Set(nullptr);
}

void PlayerTest::OpenWindow(const Platform::MediaOutput& output)
{
    // Set before the window exists, so that it is in place for the first media control.
    wxVornMediaBackend::SetMediaOutput(output);
    window = new PlayerWindow(nullptr, *manager);
    window->setPlaybackServerPort(0);
    window->SetSize(wxSize(900, 650));
    window->Show();
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(MediaTest::RunUntil([&] { return window->IsEnabled(); }));
    // The library's first update runs on behind the window.
    ASSERT_TRUE(MediaTest::RunUntil([&] { return manager->status() == Zida::ContentManager::Ready; }));
}

Zida::ContentItem* PlayerTest::AddItem(const std::string& bytes, const std::string& name,
                                       Zida::ContentItem::ContentType type)
{
    return AddItemTo(*manager, bytes, name, type);
}

Zida::ContentItem* PlayerTest::AddItemTo(Zida::ContentManager& owner, const std::string& bytes,
                                         const std::string& name, Zida::ContentItem::ContentType type)
{
    const Zida::URI uri = Zida::URI::forFile(dir.write("content/" + name, bytes));
    auto* item = new Zida::ContentItem(&owner, uri, type, false);
    // The file name serves as the title, which is why the window's title starts with
    // "film.vornvideo" while that film plays.
    item->Title = name;
    owner.addItem(item, true);
    return item;
}

std::string FilmArchive(const std::string& mediaFile)
{
    return Mp4Test::zipStored({{"Version.xml", "<?xml version=\"1.0\"?>\n<versioninfo><videoformat>QT</videoformat>"
                                               "<audioformat>AAC</audioformat></versioninfo>\n"},
                               {"AV_TS.DAT", VornTest::readFile(mediaFile)}});
}

Zida::ContentItem* PlayerTest::AddFilm()
{
    return AddItem(FilmArchive(MediaTest::testMedia().video()), "film.vornvideo", Zida::ContentItem::VideoArchive);
}

std::string CoverPicture()
{
    wxImage cover(60, 60);
    cover.SetRGB(wxRect(0, 0, 60, 60), 200, 30, 30);
    // Paints over the red: rows 0 to 19 become blue, 20 to 59 stay red. A sixth of the way down,
    // row 10, is thus the middle of the blue.
    cover.SetRGB(wxRect(0, 0, 60, 20), 30, 30, 200);
    wxMemoryOutputStream bytes;
    cover.SaveFile(bytes, wxBITMAP_TYPE_PNG);
    std::string png(bytes.GetLength(), '\0');
    bytes.CopyTo(png.data(), png.size());
    return png;
}

Zida::ContentItem* PlayerTest::AddAudio(int tracks, bool music)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::string chapters;
    const std::string track = VornTest::readFile(MediaTest::testMedia().track());
    for (int number = 1; number <= tracks; ++number) {
        const std::string name = "0" + std::to_string(number) + ".mp3";
        entries.emplace_back(name, track);
        // The empty title makes the list show a numbered name such as "Track 2" or "Chapter 1",
        // and the length of 1 appears as "0:01".
        chapters += "<Chapter><Source>" + name + "</Source><Title></Title><PlayLength>1</PlayLength></Chapter>";
    }
    entries.emplace_back("VornAudio.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VornAudio version=\"1\">"
                                          "<Chapters>" + chapters + "</Chapters></VornAudio>\n");
    entries.emplace_back("INFO/content.xml",
                         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Movie><Info><TextEncoding>utf-8</TextEncoding>"
                         "</Info><Titles><Original>Tones</Original></Titles><Year>2026</Year><Director>Sine "
                         "Ensemble</Director><Picture>cover.png</Picture><CustomData><data identifier=\"IsMusic\">" +
                             std::string(music ? "1" : "0") + "</data></CustomData></Movie>\n");
    entries.emplace_back("INFO/cover.png", CoverPicture());
    Zida::ContentItem* item = AddItem(Mp4Test::zipStored(entries), "tones.vornaudio",
                                      Zida::ContentItem::AudioCollection);
    item->refreshFileInformation();
    item->prepareAudioChapters();
    return item;
}

Zida::ContentItem* PlayerTest::AddDisc(RemuxTest::DiscOptions options, const PackageDamage& damage)
{
    // The options came by value, so the caller's copy keeps its setting.
    options.playable = true;
    // The package with what says that it is one, as the service delivers it.
    std::istringstream built(RemuxTest::buildDisc(options));
    const Zida::ZipArchive archive(built);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Zida::ZipArchiveFile& file : archive.files)
        entries.emplace_back(file.name, archive.getFileAsString(file.name));
    // Without a named entry there is nothing to damage, and the check after the loop passes.
    bool damagedFound = damage.entry.empty();
    for (auto& [name, bytes] : entries) {
        // For the middle, 1000 bytes and a length of 64 give (1000 - 64) / 2 = 468, so bytes 468
        // to 531 are inverted. An entry of 40 bytes gives 0, but 0 + 64 exceeds its size: it stays
        // whole and the check below fails the test.
        const std::size_t first =
            damage.at == std::string::npos ? (bytes.size() - std::min(bytes.size(), damage.length)) / 2 : damage.at;
        if (name != damage.entry || first + damage.length > bytes.size())
            continue;
        // Inverting changes every byte in the range whatever its value, which writing a fixed
        // value would not.
        for (std::size_t at = first; at < first + damage.length; ++at)
            bytes[at] = static_cast<char>(~bytes[at]);
        damagedFound = true;
    }
    EXPECT_TRUE(damagedFound) << "the package has no entry " << damage.entry << " with bytes " << damage.at << " + "
                              << damage.length;
    entries.emplace_back("Version.xml", "<?xml version=\"1.0\"?>\n<versioninfo><videoformat>DVD</videoformat>"
                                        "<audioformat>AAC</audioformat></versioninfo>\n");
    return AddItem(Mp4Test::zipStored(entries), "disc.vorndvd", Zida::ContentItem::DVDVideo);
}

Zida::ContentItem* PlayerTest::AddSampleDisc()
{
    // Null comes back silently here, but with a recorded failure when making the library fails;
    // callers must test for it.
    if (!VornTest::sampleToolsInstalled())
        return nullptr;
    if (!VornTest::makeSampleLibrary()) {
        ADD_FAILURE() << "make-library failed";
        return nullptr;
    }
    const std::string disc = VornTest::readFile(VornTest::sampleLibraryFolder() + "/Menu Disc.vorndvd");
    return AddItem(disc, "Menu Disc.vorndvd", Zida::ContentItem::DVDVideo);
}

bool PlayerTest::Playing() const
{
    return window->m_mediaCtrl && window->m_mediaCtrl->GetState() == wxMEDIASTATE_PLAYING;
}

bool PlayerTest::InLibraryView() const
{
    return !window->m_itemData && !window->m_mediaCtrl && window->m_contentListSplitter->IsShown() &&
           window->IsEnabled();
}

bool PlayerTest::PlayUntilPlaying(Zida::ContentItem* item)
{
    window->startItemAction(Zida::ContentItemData::AccessPlay, item);
    return WaitOrExplain([&] { return Playing(); });
}

void PlayerTest::PlayFromOutsideWhileAsked(Zida::ContentItem* item)
{
    // This only arms the hook, so it must be called before the step that opens the dialog. The
    // item is captured by value because the lambda runs after this function has returned.
    dialogs.whileNextShows = [this, item] {
        window->localFileAction("play", item);
        // The dialog's own loop would run the request.
        EXPECT_TRUE(MediaTest::RunUntil([&] { return window->m_itemData && window->m_itemData->item == item; }));
    };
}

bool PlayerTest::WaitOrExplain(const std::function<bool()>& condition)
{
    if (MediaTest::RunUntil(condition))
        return true;
    // What stood in the way.
    for (const std::string& error : log.errors())
        ADD_FAILURE() << "logged: " << error;
    for (const wxString& message : dialogs.messages)
        ADD_FAILURE() << "asked: " << message;
    // A -1 stands for no action or no control.
    ADD_FAILURE() << "action " << (window->m_itemData ? int(window->m_itemData->status) : -1) << ", control "
                  << (window->m_mediaCtrl ? int(window->m_mediaCtrl->GetState()) : -1);
    return false;
}

bool PlayerTest::WaitForFrame(std::vector<unsigned char>& pixels, int& width, int& height)
{
    return MediaTest::RunUntil([&] {
        // Control and backend are looked up anew on each pass, since they may not exist yet when
        // the wait begins.
        if (!window->m_mediaCtrl)
            return false;
        auto* backend = dynamic_cast<wxVornMediaBackend*>(window->m_mediaCtrl->GetMediaBackend());
        return backend && backend->GetMediaPlayer() &&
               MediaTest::LastFrame(*backend->GetMediaPlayer(), pixels, width, height);
    });
}

} // namespace PlayerTest
