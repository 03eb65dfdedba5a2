#pragma once

#include "Frames/VornMoviesContentList.h"
#include "LogCapture.h"
#include "MediaTestSupport.h"

#include "EmbeddedRZK/remux/RemuxDisc.h"

#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"

#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/splitter.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VPMediaCtrl;

namespace PlayerTest {

// A film archive of the media file as the service delivers one.
std::string FilmArchive(const std::string& mediaFile);

// A square cover as PNG: red, its top third blue.
std::string CoverPicture();

// The main window with its player's state in reach of the tests.
class PlayerWindow : public VornMoviesContentList {
public:
    using VornMoviesContentList::VornMoviesContentList;

    using VornMoviesContentList::OnCharHook;
    using VornMoviesContentList::OnContentDataStatusChanged;
    using VornMoviesContentList::m_audioView;
    using VornMoviesContentList::m_chapterListCtrl;
    using VornMoviesContentList::m_contentItemsListBox;
    using VornMoviesContentList::m_contentListSplitter;
    using VornMoviesContentList::m_contentSizer;
    using VornMoviesContentList::m_controlsSeparator;
    using VornMoviesContentList::m_coverBackground;
    using VornMoviesContentList::m_coverBitmap;
    using VornMoviesContentList::m_currentChapter;
    using VornMoviesContentList::m_currentTitle;
    using VornMoviesContentList::m_hideApplication;
    using VornMoviesContentList::m_itemData;
    using VornMoviesContentList::m_mediaCtrl;
    using VornMoviesContentList::m_mediaSizer;
    using VornMoviesContentList::m_metaDataPanel;
    using VornMoviesContentList::m_menuButton;
    using VornMoviesContentList::m_menubar;
    using VornMoviesContentList::m_navigation;
    using VornMoviesContentList::m_playMenu;
    using VornMoviesContentList::m_playbackServer;
    using VornMoviesContentList::m_playbackUpdateTimer;
    using VornMoviesContentList::m_playerControlPanel;
    using VornMoviesContentList::m_seekingBlocked;
    using VornMoviesContentList::m_statusText;
    using VornMoviesContentList::m_stopButton;
    using VornMoviesContentList::m_taskbarHelper;
    using VornMoviesContentList::m_timeSlider;
    using VornMoviesContentList::m_timeText;
    using VornMoviesContentList::m_videoPanel;
    using VornMoviesContentList::m_videoSizer;
    using VornMoviesContentList::m_volumeSlider;

    // A menu command as a click on it sends it.
    void Command(int id);
    // Whether events queued from other threads wait for the event loop.
    bool HasQueuedEvents();
    // The events waiting in the window's queue, taken out of it as a busy
    // main thread leaves them waiting; Requeue puts them back behind what
    // came meanwhile.
    std::vector<wxEvent*> TakeQueuedEvents();
    void Requeue(const std::vector<wxEvent*>& events);
};

// Answers every modal dialog with the next answer given (Cancel when none
// is left), keeping the message boxes' texts.
class DialogAnswers : public wxModalDialogHook {
public:
    DialogAnswers() { Register(); }
    ~DialogAnswers() override { Unregister(); }

    std::deque<int> answers;
    std::vector<wxString> messages;
    // Runs once, while the next dialog shows, before its answer.
    std::function<void()> whileNextShows;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// Bytes of one entry of a package inverted, as a damaged copy holds them.
struct PackageDamage {
    std::string entry; // "AV_TS/VTS_01_1.ASI"; none when empty
    std::size_t at = std::string::npos; // the first byte inverted; npos: the entry's middle bytes
    std::size_t length = 64;
};

// The main window on a content manager of its own (fresh folders, the
// service stand-in, the stand-in's user signed in beforehand), its playback
// server on a free port, the player drawing into an appsink unless a test
// asks for the desktop's sink.
class PlayerTest : public ::testing::Test {
protected:
    PlayerTest();
    ~PlayerTest() override;

    // Creates the window; the player draws through these sinks.
    void OpenWindow(const Platform::MediaOutput& output = MediaTest::AppSinkOutput());

    // A stored item of the content folder holding the bytes.
    Zida::ContentItem* AddItem(const std::string& bytes, const std::string& name,
                               Zida::ContentItem::ContentType type);
    // The same, in the catalogue of another manager of the same folders.
    Zida::ContentItem* AddItemTo(Zida::ContentManager& owner, const std::string& bytes, const std::string& name,
                                 Zida::ContentItem::ContentType type);
    // A film: a video archive of the 2 s test video.
    Zida::ContentItem* AddFilm();
    // An audio collection of one-second tracks; music or an audio book.
    Zida::ContentItem* AddAudio(int tracks, bool music);
    // The test disc: a title menu of two buttons and two playable titles,
    // made with these options (always playable), with the damage given.
    Zida::ContentItem* AddDisc(RemuxTest::DiscOptions options = {}, const PackageDamage& damage = {});
    // The sample library's disc, as scripts/run offers it (made once per
    // build folder); null when the tools that make it are missing.
    Zida::ContentItem* AddSampleDisc();

    // Starts the play action and runs until the media control plays.
    bool PlayUntilPlaying(Zida::ContentItem* item);
    // While the next dialog shows, the item is handed over from outside to
    // be played, and its action takes the running one's place.
    void PlayFromOutsideWhileAsked(Zida::ContentItem* item);
    // Runs until the condition holds; when it never does, the errors logged,
    // the messages shown and the action's state fail the test.
    bool WaitOrExplain(const std::function<bool()>& condition);
    // Runs until the appsink has a frame; its pixels (BGRx).
    bool WaitForFrame(std::vector<unsigned char>& pixels, int& width, int& height);
    bool Playing() const;
    bool InLibraryView() const;

    VornTest::TempDir dir;
    VornTest::ServiceStandIn standIn;
    std::unique_ptr<Zida::ContentManager> manager;
    PlayerWindow* window = nullptr;
    DialogAnswers dialogs;
    VornTest::LogCapture log;
};

} // namespace PlayerTest
