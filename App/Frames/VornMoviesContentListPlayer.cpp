// The main window's item actions and its player: the start of an action and
// the preparation's statuses, the resume prompt, playback start and stop,
// the player's controls and media events, the chapter, title, audio and
// subtitle menus, full screen and the audio metadata panel. The window's
// library side lives in VornMoviesContentList.cpp.

#include "Frames/VornMoviesContentList.h"

#include "Controls/ContentItemsListBox.h"
#include "Controls/PreparationGauge.h"
#include "Components/CoverBackground.h"
#include "Components/PowerHelper.h"
#include "Components/WebViewHelper.h"
#include "Player/wxMediaCtrlNavigation.h"
#include "Controls/ContentItemsListBox.h"
#include "Frames/ContentBrowserFrame.h"
#include "Components/ResourceUtil.h"
#include "SUUpdateChecker.h"
#include "Player/VPMediaCtrl.h"
#include "Controls/wxCustomSlider.h"
#include "Controls/wxFlatButton.h"
#include "Player/wxVornMediaBackend.h"

#include "files/Download.h"
#include "item/Bookmark.h"
#include "item/ContentChapter.h"
#include "net/URI.h"
#include "net/WebCache.h"
#include "playback/PlaybackHTTPServer.h"
#include "playback/PlaybackHTTPServerParams.h"

#include <Poco/Delegate.h>
#include <Poco/Exception.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/graphics.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

wxDEFINE_EVENT(wxEVT_CONTENT_DATA_STATUS_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_BUFFERING_PROGRESS, wxCommandEvent);

namespace {

enum {
    ID_GOTO_MENU = 1800,
    ID_AUDIO_MENU = 1801,
    ID_SUBTITLE_MENU = 1802,
    ID_AUDIO_FIRST = 2000,
    ID_AUDIO_LAST = 2008,
    ID_SUBTITLE_OFF = 2100,
    ID_SUBTITLE_LAST = 2132,
    ID_GOTO_FIRST = 10000,
    ID_GOTO_LAST = 19999,
};

// Said while an action asked for during a download's start waits for it.
wxString waitingForDownloadStartText()
{
    return _("Waiting for the download to start...");
}

const int PlaybackUpdateInterval = 100;
const int PreparingProgressInterval = 250;
const int BufferingDisplayDelay = 1000;
const int FullScreenControlsDelay = 4000;
// How far an arrow key seeks, in milliseconds.
const wxFileOffset ArrowSeekStep = 10000;
// The DVD navigation's domain of a title; every other one is a menu.
const int TitleDomain = 3;

// A VR film is an MP4 in its archive as a video archive's is, and plays
// in the same view: the player shows its whole picture.
bool isArchivedFilm(Zida::ContentItem::ContentType type)
{
    return type == Zida::ContentItem::VideoArchive || type == Zida::ContentItem::VRVideo;
}

bool isMusic(const Zida::ContentItem& item)
{
    return item.Type == Zida::ContentItem::AudioCollection && item.fileKind == 2;
}

// The bitmaps of the player's buttons; a missing picture leaves the button
// as it is rather than interrupting the user.
wxBitmap buttonPicture(const wxString& name)
{
    wxLogNull quiet;
    return GetBitmapFromResource(name, 0);
}

void setButtonPicture(wxFlatButton* button, const wxString& name)
{
    const wxBitmap bitmap = buttonPicture(name);
    if (bitmap.IsOk())
        button->SetBitmap(bitmap);
}

// The item's picture of the size from the web cache only; empty when the
// cache holds none.
std::vector<char> cachedPicture(Zida::ContentManager& manager, const Zida::ContentItem& item,
                                Zida::ContentItem::ImageType size)
{
    try {
        return manager.webCache()->getCacheEntry(item.getImageURL(size));
    } catch (const Poco::Exception& error) {
        wxLogDebug("No cover: %s", wxStrFromStd(error.displayText()));
        return std::vector<char>();
    }
}

// A message box over the window (or over none), with the busy cursor
// lifted while it shows.
int showMessage(wxWindow* parent, const wxString& text, const wxString& caption, long style)
{
    wxBusyCursorSuspender notBusy;
    wxMessageDialog dialog(parent, text, caption, style);
    return dialog.ShowModal();
}

} // namespace

// --- set-up and tear-down ----------------------------------------------------------

void VornMoviesContentList::initPlayer()
{
    m_preparingDataTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &VornMoviesContentList::OnPreparingDataProgressTimer, this, m_preparingDataTimer.GetId());
    m_playbackUpdateTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &VornMoviesContentList::playbackUpdateTimerNotify, this, m_playbackUpdateTimer.GetId());
    m_bufferingTimer.Bind(wxEVT_TIMER, &VornMoviesContentList::bufferingDisplayTimerNotify, this);
    Bind(wxEVT_CONTENT_DATA_STATUS_CHANGED, &VornMoviesContentList::OnContentDataStatusChanged, this);
    Bind(wxEVT_BUFFERING_PROGRESS, &VornMoviesContentList::BufferingProgress, this);
    Bind(wxEVT_CHAR_HOOK, &VornMoviesContentList::OnCharHook, this);
    Bind(wxEVT_MENU, &VornMoviesContentList::OnGoTo, this, ID_GOTO_FIRST, ID_GOTO_LAST);
    Bind(wxEVT_MENU, &VornMoviesContentList::SelectAudioLanguageAction, this, ID_AUDIO_FIRST, ID_AUDIO_LAST);
    Bind(wxEVT_MENU, &VornMoviesContentList::SelectSubtitleLanguageAction, this, ID_SUBTITLE_OFF,
         ID_SUBTITLE_LAST);
    m_timeSlider->Bind(wxEVT_SCROLL_THUMBTRACK, &VornMoviesContentList::timeSliderThumbTrack, this);
    m_timeSlider->Bind(wxEVT_SCROLL_THUMBRELEASE, &VornMoviesContentList::timeSliderThumbRelease, this);
    m_volumeSlider->Bind(wxEVT_SCROLL_THUMBRELEASE, &VornMoviesContentList::volumeSliderThumbRelease, this);

    // The play command starts the selected item; mute and volume work
    // whether or not something plays.
    m_menubar->Enable(ID_PLAY_PAUSE, true);
    m_menubar->Enable(ID_MUTE, true);
    m_playButton->Enable();
    m_muteButton->Enable();
    m_volumeSlider->Enable();

    m_lastVolume = std::clamp(wxConfigBase::Get()->ReadDouble("LastVolume", 1.0), 0.0, 1.0);
    m_muted = true;
    wxCommandEvent unmute;
    muteAction(unmute);

    UpdateGoToMenu();
    UpdateLanguageTracks();
    watchWindowState();
}

void VornMoviesContentList::endPlayer()
{
    // The window is going: no dialog, no close of its own, nothing queued
    // for it any more.
    m_closing = true;
    stopPlayback();
    wxConfigBase::Get()->Write("LastVolume", m_lastVolume);
}

void VornMoviesContentList::ShowContentView(ContentView view)
{
    const bool libraryReturns = view == LibraryView && !m_contentListSplitter->IsShown();
    m_contentSizer->Show(m_contentListSplitter, view == LibraryView);
    m_contentSizer->Show(m_mediaSizer, view == VideoView);
    m_contentSizer->Show(m_audioView, view == AudioView);
    // Else the description stays blank below its label after a long film.
    if (libraryReturns)
        WebViewHelper::DrawAnew(m_descriptionWebView);
}

Zida::ContentItem* VornMoviesContentList::actionItem() const
{
    return m_itemData ? m_itemData->item : nullptr;
}

bool VornMoviesContentList::isPlaybackActive() const
{
    return m_itemData && m_itemData->accessType == Zida::ContentItemData::AccessPlay;
}

// --- starting an item action -------------------------------------------------------

bool VornMoviesContentList::isNewActionAllowed(Zida::ContentItemData::AccessType access)
{
    if (!m_itemData)
        return true;
    const Zida::ContentItemData::AccessType running = m_itemData->accessType;
    if (running == Zida::ContentItemData::AccessBurn || running == Zida::ContentItemData::AccessExport) {
        // Named by their actions ("Export needs to be finished before
        // starting play."), without a parent: the request may come from
        // outside while the window is hidden.
        showMessage(nullptr,
                    wxString::Format(_("%s needs to be finished before starting %s."), actionToString(running),
                                     actionToString(access).Lower()),
                    _("Error"), wxOK | wxICON_EXCLAMATION);
        return false;
    }
    // A playback gives way; a queued download loads on in the queue.
    stopPlayback();
    return true;
}

void VornMoviesContentList::startItemAction(Zida::ContentItemData::AccessType access, Zida::ContentItem* item)
{
    if (!item)
        item = selectedItem();
    if (!item)
        return;
    if (isDownloadStarting()) {
        // Ending the download's start would wait for it on this thread:
        // the new action follows it instead.
        m_actionAfterDownloadStart = access;
        m_itemAfterDownloadStart = item->ContentId;
        setStatusMessage(StatusMessageActivity, waitingForDownloadStartText());
        return;
    }
    if (!isNewActionAllowed(access))
        return;

    wxBeginBusyCursor();
    m_actionBusy = true;
    // A download only starts here and then loads in the queue: the window
    // goes on taking commands, so that Play pressed meanwhile is not lost
    // (a disabled window drops the keys).
    if (access != Zida::ContentItemData::AccessDownload)
        Enable(false);
    m_infoBar->Dismiss();

    {
        std::lock_guard<std::mutex> handOver(m_itemDataLock);
        m_itemData = new Zida::ContentItemData(item, access);
        ++m_itemDataGeneration;
    }
    m_itemData->statusChanged += Poco::delegate(this, &VornMoviesContentList::contentDataStatusChanged);

    if (access == Zida::ContentItemData::AccessPlay) {
        switch (item->Type) {
        case Zida::ContentItem::VideoArchive:
        case Zida::ContentItem::VRVideo:
        case Zida::ContentItem::DVDVideo:
            if (preparePlaybackUI() && !item->isComplete())
                AddPrepareItemStatusCtrls(m_videoPanel, item);
            break;
        case Zida::ContentItem::Package:
        case Zida::ContentItem::EBook:
            PrepareBrowserFrame();
            break;
        default:
            break;
        }
    }
    m_itemData->prepare();
}

void VornMoviesContentList::contentDataStatusChanged(const void* sender,
                                                     const Zida::ContentItemData::Status& status)
{
    // The preparation's thread: the status and the number of the action it
    // belongs to travel to the main thread, nothing else is touched. A
    // preparation that is being ended has already let go of its place.
    unsigned generation;
    {
        std::lock_guard<std::mutex> handOver(m_itemDataLock);
        if (sender != m_itemData)
            return;
        generation = m_itemDataGeneration;
    }
    wxThreadEvent event(wxEVT_CONTENT_DATA_STATUS_CHANGED, wxID_ANY);
    event.SetInt(status);
    event.SetPayload<unsigned>(generation);
    AddPendingEvent(event);
}

bool VornMoviesContentList::isCurrentAction(unsigned generation) const
{
    return m_itemData && generation == m_itemDataGeneration;
}

bool VornMoviesContentList::isDownloadStarting() const
{
    if (!m_actionBusy || !m_itemData || m_itemData->accessType != Zida::ContentItemData::AccessDownload)
        return false;
    // A preparation that has come to its end (its status still on the way
    // here) has nothing left to wait for: a new action takes its place.
    switch (m_itemData->status) {
    case Zida::ContentItemData::StatusReady:
    case Zida::ContentItemData::StatusNotAccessible:
    case Zida::ContentItemData::StatusNetworkError:
    case Zida::ContentItemData::StatusCancelled:
        return false;
    default:
        return true;
    }
}

void VornMoviesContentList::startActionAfterDownloadStart(const std::string& contentId)
{
    Zida::ContentItem* item = m_contentManager.findItemByID(contentId);
    if (!item) {
        wxLogError(_("The item to %s is no longer in the library."),
                   actionToString(m_actionAfterDownloadStart).Lower());
        return;
    }
    try {
        startItemAction(m_actionAfterDownloadStart, item);
    } catch (const Poco::Exception& error) {
        wxLogError("%s", wxStrFromStd(error.message()));
    }
}

void VornMoviesContentList::OnContentDataStatusChanged(wxThreadEvent& event)
{
    // A status of a preparation that has since been ended and deleted.
    const unsigned generation = event.GetPayload<unsigned>();
    if (!isCurrentAction(generation))
        return;
    wxLogDebug("OnContentDataStatusChanged %d", event.GetInt());
    wxString text;
    bool ended = false;
    // The item of an action that waited for this download's start.
    std::string startNext;
    switch (event.GetInt()) {
    case Zida::ContentItemData::StatusStartingDownload:
        text = _("Initializing download...");
        break;
    case Zida::ContentItemData::StatusPreparing:
        text = _("Preparing data...");
        break;
    case Zida::ContentItemData::StatusReady:
        m_preparingDataTimer.Stop();
        switch (m_itemData->accessType) {
        case Zida::ContentItemData::AccessExport:
            // The export takes the action over and ends it when it is done.
            startItemExportAsync();
            break;
        case Zida::ContentItemData::AccessBurn:
            stopPlayback();
            wxLogError(_("Discs cannot be burned in this version."));
            break;
        case Zida::ContentItemData::AccessDownload:
            startNext = std::exchange(m_itemAfterDownloadStart, std::string());
            stopPlayback();
            break;
        case Zida::ContentItemData::AccessPlay:
            startPlaybackOrEnd(true);
            break;
        }
        ended = true;
        break;
    case Zida::ContentItemData::StatusNotAccessible: {
        wxString error = wxStrFromStd(m_itemData->errorText);
        if (error.empty())
            error = _("Cannot access content");
        // A preparation that failed on the download queue's error has its
        // own prompt with Retry (ShowDownloadError): a second box would
        // only repeat the reason. The queue may have left its error state
        // by now, as when that prompt's Retry came first.
        const bool downloadFailed = m_itemData->errorText == m_contentManager.queueError();
        stopPlayback();
        if (!downloadFailed)
            wxLogError("%s", error);
        ended = true;
        break;
    }
    case Zida::ContentItemData::StatusNetworkError: {
        const wxString error = wxStrFromStd(m_itemData->errorText);
        const wxString description =
            error.empty() ? wxString() : wxString::Format(_("Description: %s"), error) + "\n\n";
        wxMessageDialog ask(this,
                            wxString::Format(_("Network Error\n\n%sMake sure you are connected to the internet and "
                                               "retry."),
                                             description),
                            _("Error"), wxOK | wxCANCEL | wxICON_ERROR);
        ask.SetOKLabel(_("Retry"));
        int answer;
        {
            wxBusyCursorSuspender notBusy;
            answer = ask.ShowModal();
        }
        setStatusMessage(StatusMessageClear, wxEmptyString);
        // While the question showed, another action may have replaced this
        // one (which ended with it): the answer was not meant for that one.
        if (!isCurrentAction(generation))
            return;
        if (answer == wxID_OK) {
            m_itemData->prepare();
            return;
        }
        stopPlayback();
        ended = true;
        break;
    }
    case Zida::ContentItemData::StatusCancelled:
        stopPlayback();
        if (m_infoBarActionType == Zida::UserAction::SoftwareUpdateRequired && m_updateChecker) {
            m_updateChecker->Check(true, wxEmptyString);
            CallAfter(&VornMoviesContentList::ShowUpdateNotification);
        }
        ended = true;
        break;
    case Zida::ContentItemData::StatusConnectionTooSlow: {
        const int answer = showMessage(this,
                                       _("Your internet connection speed seems to be too slow for streaming.\nIt is "
                                         "recommended to complete the download before playing the content.\n\nDo "
                                         "you wish to download now?"),
                                       _("Warning"), wxYES_NO | wxICON_EXCLAMATION | wxCENTRE);
        if (!isCurrentAction(generation))
            return;
        if (answer == wxID_YES)
            m_itemData->cancelPrepare();
        else
            m_itemData->resumePrepare();
        break;
    }
    case Zida::ContentItemData::StatusMobileDownloadNotAllowed:
        // This platform never reports a mobile network; should it ever,
        // the preparation goes on as on any other network.
        m_itemData->resumePrepare();
        break;
    default:
        break;
    }
    // The start's statuses can reach the window after the action that waits
    // for it was asked for: the person is told that it waits until it follows.
    if (ended)
        endItemActionWait();
    else if (!m_itemAfterDownloadStart.empty())
        text = waitingForDownloadStartText();
    setStatusMessage(text.empty() ? StatusMessageClear : StatusMessageActivity, text);
    if (!startNext.empty())
        startActionAfterDownloadStart(startNext);
}

void VornMoviesContentList::endItemActionWait()
{
    if (m_actionBusy) {
        m_actionBusy = false;
        if (wxIsBusy())
            wxEndBusyCursor();
    }
    Enable(true);
    if (m_focusedControl)
        m_focusedControl->SetFocus();
    m_playerControlPanel->Refresh(true);
    m_playerControlPanel->Update();
}

void VornMoviesContentList::focusControl(wxWindow* control)
{
    m_focusedControl = control;
    control->SetFocus();
}

void VornMoviesContentList::AddPrepareItemStatusCtrls(wxWindow* parent, const Zida::ContentItem* item)
{
    wxSizer* parentSizer = parent->GetSizer();
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    const std::vector<char> cover = cachedPicture(m_contentManager, *item, Zida::ContentItem::ImageNormal);
    if (!cover.empty()) {
        const wxBitmap bitmap = wxGetBitmapFromMemory(cover.data(), static_cast<int>(cover.size()),
                                                      ConvertDialogToPixels(wxSize(72, 0)).x,
                                                      GetContentScaleFactor());
        if (bitmap.IsOk())
            row->Add(new wxStaticBitmap(parent, wxID_ANY, bitmap, wxDefaultPosition, wxDefaultSize, 0,
                                        "staticBitmap"),
                     0, wxALL | wxALIGN_CENTER, 5);
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(parent, wxID_ANY, wxControl::EscapeMnemonics(wxStrFromStd(item->Title)),
                                   wxDefaultPosition, wxDefaultSize, 0, "staticText");
    title->SetFont(title->GetFont().Scaled(1.2f).Scaled(1.2f));
    column->Add(title, 0, wxALL, 5);
    column->AddStretchSpacer(1);
    auto* gauge = new PreparationGauge(parent, "gauge");
    gauge->Pulse();
    column->Add(gauge, 0, wxEXPAND | wxALL, 5);
    auto* status = new wxStaticText(parent, wxID_ANY, _("Preparing..."), wxDefaultPosition,
                                    wxSize(ConvertDialogToPixels(wxSize(100, 0)).x, -1), wxST_NO_AUTORESIZE,
                                    "staticText");
    status->SetFont(status->GetFont().Scaled(1.2f));
    column->Add(status, 0, wxEXPAND | wxALL, 5);
    row->Add(column, 0, wxEXPAND | wxALL, 5);

    parentSizer->AddStretchSpacer(1);
    parentSizer->Add(row, 0, wxALIGN_CENTER);
    parentSizer->AddStretchSpacer(1);
    parent->Layout();
    m_prepareStatusText = status;
    m_prepareGauge = gauge;
    m_preparingDataTimer.Start(PreparingProgressInterval, wxTIMER_CONTINUOUS);
}

void VornMoviesContentList::OnPreparingDataProgressTimer(wxTimerEvent&)
{
    // As long as the preparation row shows, its gauge moves: the share the
    // preparation measured, else a pulse. A bar that stands still while the
    // film's first bytes load over a slow line looks like a hang.
    if (!m_itemData || !m_prepareGauge) {
        m_preparingDataTimer.Stop();
        return;
    }
    const int progress = m_itemData->progress;
    if (progress == -1)
        m_prepareGauge->Pulse();
    else
        m_prepareGauge->SetValue(progress);
}

void VornMoviesContentList::PrepareBrowserFrame()
{
    auto* frame = new ContentBrowserFrame(nullptr, nullptr);
    frame->SetTitle(wxStrFromStd(m_itemData->item->Title));
    AddPrepareItemStatusCtrls(frame->m_startPanel, m_itemData->item);
    frame->EnableCloseButton(false);
    m_browserFrame = frame;
    m_browserFrame->Bind(wxEVT_CLOSE_WINDOW, &VornMoviesContentList::browserFrameClosed, this);
    Hide();
    m_browserFrame->Show();
}

void VornMoviesContentList::browserFrameClosed(wxCloseEvent&)
{
    // The frame itself goes with the action.
    stopPlayback();
}

// --- the resume prompt -------------------------------------------------------------

bool VornMoviesContentList::showResumePrompt()
{
    Zida::ContentItem* item = actionItem();
    if (!item)
        return true;
    if (!isArchivedFilm(item->Type) && item->Type != Zida::ContentItem::DVDVideo)
        return true;
    const Zida::Bookmark resume = item->getResumeBookmark();
    if (resume.chapter <= 0 && resume.position <= 0 && resume.data.size() == 0)
        return true;

    m_prepareGauge = nullptr;
    m_prepareStatusText = nullptr;
    m_videoSizer->Clear(true);
    endItemActionWait();

    auto* question = new wxStaticText(m_videoPanel, wxID_ANY, _("Do you want to resume playback?"),
                                      wxDefaultPosition, wxDefaultSize, 0, "staticText");
    question->SetFont(question->GetFont().Scaled(1.2f));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* resumeButton = new wxButton(m_videoPanel, wxID_YES, _("Resume"), wxDefaultPosition, wxDefaultSize, 0,
                                      wxDefaultValidator, "button");
    auto* restartButton = new wxButton(m_videoPanel, wxID_NO, _("Restart"), wxDefaultPosition, wxDefaultSize, 0,
                                       wxDefaultValidator, "button");
    resumeButton->Bind(wxEVT_BUTTON, &VornMoviesContentList::OnResumeButtonClicked, this);
    restartButton->Bind(wxEVT_BUTTON, &VornMoviesContentList::OnResumeButtonClicked, this);
    // The question keeps the keys until it is answered: Tab and Shift+Tab
    // move them from one answer to the other, never to the panels hidden
    // behind the video area.
    const auto tabToTheOtherAnswer = [resumeButton, restartButton](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_TAB || event.ControlDown() || event.AltDown()) {
            event.Skip();
            return;
        }
        (event.GetEventObject() == resumeButton ? restartButton : resumeButton)->SetFocus();
    };
    resumeButton->Bind(wxEVT_KEY_DOWN, tabToTheOtherAnswer);
    restartButton->Bind(wxEVT_KEY_DOWN, tabToTheOtherAnswer);
    buttons->Add(resumeButton, 0, wxALL, 5);
    buttons->Add(restartButton, 0, wxALL, 5);
    m_videoSizer->AddStretchSpacer(1);
    m_videoSizer->Add(question, 0, wxALL | wxALIGN_CENTER, 5);
    m_videoSizer->Add(buttons, 0, wxALL | wxALIGN_CENTER, 5);
    m_videoSizer->AddStretchSpacer(1);
    // The view's control from now on: the end of the action's wait, which
    // follows, gives the keyboard back to it, not to the list hidden
    // behind the video area that a stop left it with.
    focusControl(resumeButton);
    m_videoPanel->Layout();
    return false;
}

void VornMoviesContentList::OnResumeButtonClicked(wxCommandEvent& event)
{
    Zida::ContentItem* item = actionItem();
    if (!item)
        return;
    if (event.GetId() == wxID_NO)
        item->setResumeBookmark(Zida::Bookmark());
    // The buttons are deleted with the prompt; the start runs after their
    // handler has returned.
    CallAfter([this] {
        if (isPlaybackActive())
            startPlaybackOrEnd(false);
    });
}

void VornMoviesContentList::startPlaybackOrEnd(bool askResume)
{
    // A start that fails (the server's port taken, an item that cannot be
    // served) is reported with its reason and ends the action, whether the
    // ready state or an answer to the resume prompt asked for it.
    try {
        if ((!askResume || showResumePrompt()) && preparePlaybackUI())
            startItemPlayback();
    } catch (const Poco::Exception& error) {
        wxLogError("%s", wxStrFromStd(error.message()));
        stopPlayback();
    } catch (const std::exception& error) {
        wxLogError("%s", wxString::FromUTF8(error.what()));
        stopPlayback();
    }
}

// --- playback start and stop -------------------------------------------------------

void VornMoviesContentList::initPlaybackServer()
{
    if (m_playbackServer)
        return;
    wxLogDebug("Creating playback server...");
    auto server = std::make_unique<Zida::PlaybackHTTPServer>("127.0.0.1", m_playbackServerPort);
    server->start();
    m_playbackServer = server.release();
}

bool VornMoviesContentList::preparePlaybackUI()
{
    Zida::ContentItem* item = actionItem();
    if (!item)
        return false;
    m_videoPanel->SetForegroundColour(*wxWHITE);
    m_prepareGauge = nullptr;
    m_prepareStatusText = nullptr;
    m_videoSizer->Clear(true);
    m_stopButton->Enable();
    m_menubar->Enable(ID_STOP, true);

    switch (item->Type) {
    case Zida::ContentItem::VideoArchive:
    case Zida::ContentItem::VRVideo:
    case Zida::ContentItem::DVDVideo:
        ShowContentView(VideoView);
        if (item->Type == Zida::ContentItem::DVDVideo) {
            m_menuButton->Show();
            m_menuButton->Enable();
            m_menubar->Enable(ID_MENU, true);
            m_volumeSlider->Refresh();
        }
        break;
    case Zida::ContentItem::AudioCollection: {
        ShowContentView(AudioView);
        m_nextButton->Enable();
        m_prevButton->Enable();
        m_menubar->Enable(ID_PREVIOUS, true);
        m_menubar->Enable(ID_NEXT, true);

        const std::vector<char> cover = cachedPicture(m_contentManager, *item, Zida::ContentItem::ImageLarge);
        if (!cover.empty()) {
            const wxImage image = wxGetImageFromMemory(cover.data(), static_cast<int>(cover.size()));
            if (image.IsOk()) {
                m_coverBitmap = wxBitmap(image);
                m_coverBackground = wxBitmap(CoverBackground::Blurred(image));
                m_metaDataPanel->Refresh();
            }
        }
        m_taskbarHelper.EnableTool(ID_PREVIOUS, true);
        m_taskbarHelper.EnableTool(ID_NEXT, true);

        m_chapterListCtrl->DeleteAllItems();
        m_chapterListCtrl->Freeze();
        showPlayerStatusText(wxEmptyString);
        const bool music = isMusic(*item);
        for (std::size_t i = 0; i < item->chapters.size(); ++i) {
            const Zida::ContentChapter* chapter = item->chapters[i];
            wxString title = wxStrFromStd(chapter->title);
            if (title.empty())
                title = wxString::Format(music ? _("Track %d") : _("Chapter %d"), static_cast<int>(i + 1));
            const long row = m_chapterListCtrl->InsertItem(static_cast<long>(i), title);
            if (chapter->runtime != 0)
                m_chapterListCtrl->SetItem(row, 1, secondsToTime(chapter->runtime));
        }
        m_chapterListCtrl->Thaw();
        if (music) {
            m_repeatButton->Show();
            m_shuffleButton->Show();
            m_repeatButton->Enable();
            m_shuffleButton->Enable();
            m_menubar->Enable(ID_SHUFFLE, true);
            m_menubar->Enable(ID_REPEAT, true);
            UpdatePlaybackModeUI();
        }
        break;
    }
    case Zida::ContentItem::Package:
    case Zida::ContentItem::EBook:
        break;
    default:
        showMessage(this, _("Content type is not supported for playback"), _("Error"), wxOK | wxICON_EXCLAMATION);
        return false;
    }

    m_mediaLength = -1;
    m_seekingBlocked = false;
    m_startPositionApplied = false;
    m_taskbarHelper.EnableTool(ID_PLAY_PAUSE, true);
    UpdateTitle();
    if (item->Type != Zida::ContentItem::Package) {
        m_playerControlSizer->Show(m_timeSliderSizer, true);
        m_playerControlSizer->Layout();
        m_frameSizer->Layout();
        m_volumeSlider->Show();
        m_volumeSlider->SetValue(effectiveVolumePercent());
    }
    Layout();
    // The new view is drawn before the slower work of the start. Only
    // drawing: an action queued meanwhile (files handed over one after
    // another) would start inside this one's start and take its place
    // before its preparation runs.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_UI);
    return true;
}

void VornMoviesContentList::startItemPlayback()
{
    Zida::ContentItem* item = actionItem();
    if (!item)
        return;
    initPlaybackServer();

    Zida::PlaybackHTTPServerParams* created = nullptr;
    if (item->Type == Zida::ContentItem::DVDVideo) {
        Zida::URI uri;
        uri.setScheme("contentitem");
        uri.setPath(item->localFileName());
        m_playbackURL = wxStrFromStd(uri.toString());
    } else {
        item->createPlaybackParams(Zida::AccessServed, &created);
        if (!created)
            throw Poco::Exception("The item cannot be served");
        created->setPort(m_playbackServer->port());
        m_playbackURL = wxStrFromStd(created->_playbackURL);
    }
    wxLogDebug("Playback URL: %s", m_playbackURL);
    m_playbackParams = created;
    if (m_playbackParams)
        m_playbackServer->addParams(m_playbackParams);
    const Zida::Bookmark resume = item->getResumeBookmark();
    m_updateGoToMenuPending = true;
    m_bufferingDelegateAttached = true;

    if (item->Type == Zida::ContentItem::EBook || item->Type == Zida::ContentItem::Package) {
        for (const char* viewer : {"video", "viewer"}) {
            Zida::PlaybackHTTPServerParams* viewerParams = nullptr;
            item->createViewerParams(viewer, &viewerParams);
            if (viewerParams) {
                viewerParams->setPort(m_playbackServer->port());
                m_playbackServer->addParams(Poco::SharedPtr<Zida::PlaybackHTTPServerParams>(viewerParams));
            }
        }
        m_playbackServer->_externalPrintType = 1;
        if (m_browserFrame) {
            m_browserFrame->m_playbackServer = m_playbackServer;
            m_browserFrame->SetContentItemData(m_itemData);
            m_browserFrame->SetStartURL(m_playbackURL);
            m_browserFrame->StartPresentation();
        }
    } else {
        {
            // A backend that cannot be made says so through the failed
            // load below, not with a toolkit message of its own.
            wxLogNull quiet;
            auto* ctrl = new VPMediaCtrl;
            if (!ctrl->Create(m_videoPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                              "wxVornMediaBackend", wxDefaultValidator, "mediaCtrl")) {
                delete ctrl;
                throw Poco::Exception("The media control cannot be created");
            }
            m_mediaCtrl = ctrl;
            ++m_mediaCtrlGeneration;
        }
        m_mediaCtrl->SetBackgroundColour(*wxBLACK);
        auto* backend = dynamic_cast<ContentItemMediaBackend*>(m_mediaCtrl->GetMediaBackend());
        if (backend) {
            backend->m_contentManager = &m_contentManager;
            backend->m_playbackServer = m_playbackServer;
        }
        m_mediaCtrl->Bind(wxEVT_MEDIA_LOAD_FAILED, &VornMoviesContentList::mediaCtrlLoadFailed, this);
        if (item->Type != Zida::ContentItem::AudioCollection) {
            m_prepareGauge = nullptr;
            m_prepareStatusText = nullptr;
            m_videoSizer->Clear(true);
            // The whole area from the start and for good, for a film as for a
            // disc: the sink fits each picture into it in its own display
            // aspect, and the first picture comes before the video's size is
            // known. A control reshaped then would make the picture jump.
            m_videoSizer->Add(m_mediaCtrl, 1, wxEXPAND);
            m_videoSizer->Layout();
            m_mediaCtrl->Bind(wxEVT_MEDIA_DVD_DOMAIN_CHANGE, &VornMoviesContentList::mediaCtrlDomainChange, this);
            m_mediaCtrl->Bind(wxEVT_MEDIA_DVD_TITLE_CHANGE, &VornMoviesContentList::mediaCtrlTitleChange, this);
            m_mediaCtrl->Bind(wxEVT_MEDIA_DVD_CHOICE_FAILED, &VornMoviesContentList::mediaCtrlChoiceFailed, this);
            m_mediaCtrl->Bind(wxEVT_MEDIA_DVD_CHAPTER_START, &VornMoviesContentList::mediaCtrlChapterStart, this);
            m_mediaCtrl->Bind(wxEVT_MEDIA_NAVIGATION_AVAILABLE, &VornMoviesContentList::mediaCtrlNavigationAvailable,
                              this);
            m_mediaCtrl->Bind(wxEVT_MEDIA_DVD_AUDIO_STREAM_CHANGE,
                              &VornMoviesContentList::mediaCtrlAudioStreamChanged, this);
            m_mediaCtrl->Bind(wxEVT_CONTEXT_MENU, &VornMoviesContentList::mediaCtrlContextMenu, this);
            m_mediaCtrl->Bind(wxEVT_MEDIA_BUFFERING, &VornMoviesContentList::PlaybackBufferingProgress, this);
            m_mediaCtrl->Bind(wxEVT_KEY_DOWN, &VornMoviesContentList::mediaCtrlKeyDown, this);
            focusControl(m_mediaCtrl);
            m_menubar->Enable(ID_FULL_SCREEN, true);
            m_fullscreenButton->Enable();
            if (backend && isArchivedFilm(item->Type))
                backend->m_contentItem = item;
        } else {
            // Audio plays without a picture: the control stays out of sight.
            m_mediaCtrl->Hide();
        }
        m_mediaCtrl->SetVolume(effectiveVolume());
        m_mediaCtrl->Bind(wxEVT_MEDIA_FINISHED, &VornMoviesContentList::mediaCtrlFinished, this);
        m_mediaCtrl->Bind(wxEVT_MEDIA_LOADED, &VornMoviesContentList::mediaCtrlLoaded, this);
        m_mediaCtrl->Bind(wxEVT_MEDIA_STATECHANGED, &VornMoviesContentList::mediaCtrlStateChanged, this);
        m_mediaCtrl->Bind(wxEVT_MEDIA_STOP, &VornMoviesContentList::mediaCtrlStop, this);
        m_timeSlider->SetValue(0);
        m_timeText->SetLabel(wxString::Format("%d:%02d", 0, 0));
        attachBufferingDelegate(true);
        setCurrentChapter(resume.chapter > 0 ? resume.chapter - 1 : resume.chapter);
        checkFullScreenControls();
    }
    if (m_browserFrame && !m_browserFrame->IsShown()) {
        Hide();
        m_browserFrame->Show();
    }
}

void VornMoviesContentList::attachBufferingDelegate(bool attach)
{
    if (attach) {
        Zida::ContentItem* item = actionItem();
        if (!item || !m_bufferingDelegateAttached)
            return;
        m_bufferingDownload = item->download;
        if (!m_bufferingDownload)
            return;
        m_bufferingDownload->bufferingProgress += Poco::delegate(this, &VornMoviesContentList::onBufferingProgress);
        return;
    }
    if (m_bufferingDownload) {
        m_bufferingDownload->bufferingProgress -= Poco::delegate(this, &VornMoviesContentList::onBufferingProgress);
        m_bufferingDownload = nullptr;
    }
    m_bufferingDelegateAttached = false;
}

void VornMoviesContentList::stopPlayback()
{
    Zida::ContentItem* item = actionItem();
    wxLogDebug("stopPlayback");
    // An action that waited for a download's start goes with it.
    m_itemAfterDownloadStart.clear();
    m_prepareGauge = nullptr;
    m_prepareStatusText = nullptr;
    m_preparingDataTimer.Stop();
    m_controlsSeparator->Show();

    // The resume point belongs to the item being played, whatever the list
    // selects by now.
    if (item && isPlaybackActive() && m_mediaCtrl && item->Type != Zida::ContentItem::Package &&
        item->Type != Zida::ContentItem::DVDVideo && item->Type != Zida::ContentItem::EBook) {
        int position = m_timeSlider->GetValue() / 10;
        int chapter = 0;
        if (position >= m_timeSlider->GetMax() / 10)
            position = -1;
        else if (item->Type == Zida::ContentItem::AudioCollection && position >= 0)
            chapter = m_currentChapter + 1;
        item->setResumeBookmark(Zida::Bookmark(position, chapter));
    }
    // The played item's new access date can move it in the list.
    if (!m_closing)
        m_contentItemsListBox->updateView();

    if (m_browserFrame) {
        m_browserFrame->Unbind(wxEVT_CLOSE_WINDOW, &VornMoviesContentList::browserFrameClosed, this);
        m_browserFrame->Destroy();
        m_browserFrame = nullptr;
        if (!IsShown() && !m_closing)
            Show();
    }

    if (m_bufferingDownload || m_bufferingDelegateAttached) {
        attachBufferingDelegate(false);
        m_bufferingTimer.Stop();
        setStatusMessage(StatusMessageClear, wxEmptyString);
    }

    m_navigation = nullptr;
    UpdateGoToMenu();
    UpdateLanguageTracks();
    enableMediaSeeking(false, false);

    if (m_mediaCtrl) {
        // The stored volume is the user's choice, whatever the pipeline
        // ended at.
        m_mediaCtrl->Stop();
        wxMediaEvent stopped(wxEVT_NULL, 0);
        mediaCtrlStateChanged(stopped);
        wxLogDebug("deleting mediaCtrl");
        m_videoSizer->Detach(m_mediaCtrl);
        delete m_mediaCtrl;
        m_mediaCtrl = nullptr;
    }
    if (m_playbackParams) {
        if (m_playbackServer)
            m_playbackServer->removeParams(m_playbackParams);
        m_playbackParams = nullptr;
    }

    m_coverBitmap = wxNullBitmap;
    m_coverBackground = wxNullBitmap;

    if (!m_closing) {
        m_videoSizer->Clear(true);
        ShowContentView(LibraryView);
        focusControl(m_contentItemsListBox);
        showPlayerStatusText(wxEmptyString);
        m_playerControlSizer->Show(m_timeSliderSizer, false);
        for (wxWindow* button : {static_cast<wxWindow*>(m_nextButton), static_cast<wxWindow*>(m_prevButton),
                                 static_cast<wxWindow*>(m_stopButton)})
            button->Disable();
        for (int id : {ID_PREVIOUS, ID_NEXT, ID_MENU, ID_SHUFFLE, ID_REPEAT, ID_STOP, ID_FULL_SCREEN})
            m_menubar->Enable(id, false);
        for (int id : {ID_PREVIOUS, ID_NEXT, ID_PLAY_PAUSE})
            m_taskbarHelper.EnableTool(id, false);
        m_menuButton->Hide();
        m_repeatButton->Hide();
        m_shuffleButton->Hide();
        m_fullscreenButton->Disable();
        m_frameSizer->Layout();
        Layout();
        m_contentItemsListBox->SetFocus();
        if (IsFullScreen()) {
            setFullScreenOSX(false);
            checkFullScreenControls();
        }
        if (m_hideApplication)
            Close(false);
    }
    PowerHelper::Update(PowerHelper::PowerStateRelease);
    // A long playback may ask for a rating; never while the window is being
    // destroyed.
    if (!m_closing) {
        if (Zida::ContentItem* rated = m_contentManager.requestItemForFeedback())
            ShowItemFeedback(rated, true);
    }
    setButtonPicture(m_playButton, "btn_play");

    if (m_playbackServer) {
        m_playbackServer->stop();
        delete m_playbackServer;
        m_playbackServer = nullptr;
    }
    Zida::ContentItemData* ending = nullptr;
    {
        std::lock_guard<std::mutex> handOver(m_itemDataLock);
        std::swap(ending, m_itemData);
    }
    if (ending) {
        ending->statusChanged -= Poco::delegate(this, &VornMoviesContentList::contentDataStatusChanged);
        delete ending;
    }
    // Named without the item once its action has ended.
    UpdateTitle();
    if (m_actionBusy && !m_closing)
        endItemActionWait();
}

wxString VornMoviesContentList::secondsToTime(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds - 60 * minutes;
    if (seconds < 3600)
        return wxString::Format("%d:%02d", minutes, rest);
    return wxString::Format("%d:%02d:%02d", seconds / 3600, minutes % 60, rest);
}

void VornMoviesContentList::setContentDescription(const wxString& text)
{
    showPlayerStatusText(text);
}

void VornMoviesContentList::showPlayerStatusText(const wxString& text)
{
    m_playerStatusText = text;
    if (m_statusMessage.empty())
        m_statusText->SetLabelText(text);
}

int VornMoviesContentList::effectiveVolumePercent() const
{
    return static_cast<int>(effectiveVolume() * 100);
}

// --- the player's controls ---------------------------------------------------------

void VornMoviesContentList::itemPlayAction(wxCommandEvent&)
{
    if (isPlaybackActive()) {
        if (!m_mediaCtrl)
            return;
        if (m_mediaCtrl->GetState() == wxMEDIASTATE_PLAYING)
            m_mediaCtrl->Pause();
        else
            m_mediaCtrl->Play();
        return;
    }
    Zida::ContentItem* item = selectedItem();
    if (!item)
        return;
    // Only data that is all here can be saved; anything else plays, which
    // fetches what is missing.
    if (wxGetKeyState(WXK_SHIFT) && item->isComplete()) {
        SaveItemAs(item);
        return;
    }
    try {
        startItemAction(Zida::ContentItemData::AccessPlay, item);
    } catch (const Poco::Exception& error) {
        wxLogError(_("Playback Error: %s"), wxStrFromStd(error.message()));
    }
}

void VornMoviesContentList::itemStopAction(wxCommandEvent&)
{
    stopPlayback();
}

void VornMoviesContentList::mediaMenuAction(wxCommandEvent&)
{
    if (m_navigation)
        m_navigation->ShowMenu(wxMEDIA_DVD_MENU_ROOT);
}

void VornMoviesContentList::mediaRepeatAction(wxCommandEvent&)
{
    if (!m_itemData)
        return;
    m_itemData->setPlaybackRepeat(!m_itemData->playRepeat);
    UpdatePlaybackModeUI();
}

void VornMoviesContentList::mediaShuffleAction(wxCommandEvent&)
{
    if (!m_itemData)
        return;
    m_itemData->setPlaybackShuffle(!m_itemData->playShuffle);
    UpdatePlaybackModeUI();
}

void VornMoviesContentList::UpdatePlaybackModeUI()
{
    if (!m_itemData) {
        m_menubar->Check(ID_REPEAT, false);
        m_menubar->Check(ID_SHUFFLE, false);
        return;
    }
    m_menubar->Check(ID_REPEAT, m_itemData->playRepeat);
    m_menubar->Check(ID_SHUFFLE, m_itemData->playShuffle);
    m_shuffleButton->SetValue(m_itemData->playShuffle);
    m_repeatButton->SetValue(m_itemData->playRepeat);
}

void VornMoviesContentList::muteAction(wxCommandEvent&)
{
    m_muted = !m_muted;
    setButtonPicture(m_muteButton, m_muted ? "btn_mute" : "btn_sound");
    m_menubar->Check(ID_MUTE, m_muted);
    m_volumeSlider->SetValue(effectiveVolumePercent());
    if (m_mediaCtrl)
        m_mediaCtrl->SetVolume(effectiveVolume());
}

void VornMoviesContentList::volumeSliderThumbRelease(wxScrollEvent&)
{
    const int value = m_volumeSlider->GetValue();
    if (m_muted) {
        wxCommandEvent unmute;
        muteAction(unmute);
        m_volumeSlider->SetValue(value);
    }
    m_lastVolume = value / 100.0;
    if (m_mediaCtrl)
        m_mediaCtrl->SetVolume(m_lastVolume);
}

void VornMoviesContentList::timeSliderThumbTrack(wxScrollEvent&)
{
    m_playbackUpdateTimer.Stop();
    m_timeText->SetLabel(secondsToTime(m_timeSlider->GetValue() / 10));
}

void VornMoviesContentList::mediaCtrlKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Also while paused, but not in a DVD menu, and not before the length
    // is known.
    if ((key != WXK_LEFT && key != WXK_RIGHT) || event.HasAnyModifiers() || !m_mediaCtrl || m_seekingBlocked ||
        m_mediaLength <= 0) {
        event.Skip();
        return;
    }
    const wxFileOffset step = key == WXK_LEFT ? -ArrowSeekStep : ArrowSeekStep;
    const wxFileOffset length = m_mediaCtrl->Length();
    m_mediaCtrl->Seek(std::clamp<wxFileOffset>(m_mediaCtrl->Tell() + step, 0, std::max<wxFileOffset>(length, 0)));
    showPlaybackPosition();
}

void VornMoviesContentList::timeSliderThumbRelease(wxScrollEvent& event)
{
    // Where the person let go: the film's end, told just before, may have
    // moved the thumb to the end since.
    if (m_mediaCtrl)
        m_mediaCtrl->Seek(static_cast<wxFileOffset>(event.GetPosition()) * 100);
    showPlaybackPosition();
    m_playbackUpdateTimer.Start(PlaybackUpdateInterval, wxTIMER_CONTINUOUS);
}

void VornMoviesContentList::showPlaybackPosition()
{
    // A DVD's menu has no position to show. A thumb the person holds shows
    // where they drag it: the drag's notice that stops the updates is
    // posted, and a busy machine may bring an update before it.
    if (!m_mediaCtrl || m_seekingBlocked || m_timeSlider->IsDragging())
        return;
    // Asked for the position, a film's navigation also announces the
    // chapter it lies in.
    const wxFileOffset position = m_mediaCtrl->Tell();
    m_timeSlider->SetValue(static_cast<int>(position / 100));
    m_timeText->SetLabel(wxString::Format("%s / %s", secondsToTime(static_cast<int>(position / 1000)),
                                          secondsToTime(m_mediaLength / 10)));
}

void VornMoviesContentList::playbackUpdateTimerNotify(wxTimerEvent&)
{
    if (!m_mediaCtrl)
        return;
    showPlaybackPosition();
    const bool audio = m_itemData && m_itemData->item->Type == Zida::ContentItem::AudioCollection;
    PowerHelper::Update(audio ? PowerHelper::PowerStatePreventSystemSleep : PowerHelper::PowerStatePreventDisplaySleep);
}

void VornMoviesContentList::enableMediaSeeking(bool enable, bool keepDisplay)
{
    const bool seeking = enable && !m_seekingBlocked;
    if (seeking) {
        if (m_mediaLength < 0 && m_mediaCtrl)
            m_mediaLength = static_cast<int>(m_mediaCtrl->Length() / 100);
        m_timeSlider->SetRange(m_timeSlider->GetMin(), std::max(m_mediaLength, m_timeSlider->GetMin()));
        if (!keepDisplay)
            m_timeText->SetLabel(
                wxString::Format("%s / %s", wxString::Format("%d:%02d", 0, 0), secondsToTime(m_mediaLength / 10)));
        m_timeSliderSizer->Layout();
        m_playbackUpdateTimer.Start(PlaybackUpdateInterval, wxTIMER_CONTINUOUS);
    } else {
        m_playbackUpdateTimer.Stop();
        if (!keepDisplay) {
            m_mediaLength = -1;
            m_timeText->SetLabel(wxString::Format("%d:%02d", 0, 0));
            m_timeSlider->SetValue(0);
        }
    }
    m_timeSlider->Enable(seeking);
}

void VornMoviesContentList::OnCharHook(wxKeyEvent& event)
{
    switch (event.GetUnicodeKey()) {
    case WXK_SPACE:
        // Space pauses and plays what plays; while the resume question
        // shows, nothing plays yet and it presses the focused answer.
        if (isPlaybackActive() && m_mediaCtrl) {
            wxCommandEvent toggle;
            itemPlayAction(toggle);
            // The key has done its work: a focused button must not press too.
            return;
        }
        break;
    case WXK_ESCAPE:
        if (IsFullScreen()) {
            setFullScreenOSX(false);
            checkFullScreenControls();
        }
        break;
    default:
        break;
    }
    event.Skip();
}

// --- media events -------------------------------------------------------------------

void VornMoviesContentList::mediaCtrlLoaded(wxMediaEvent&)
{
    wxLogDebug("mediaCtrlLoaded");
    if (m_mediaCtrl && !m_mediaCtrl->Play())
        showMessage(this, _("Could not start playback"), _("Error"), wxOK | wxICON_ERROR);
}

void VornMoviesContentList::mediaCtrlLoadFailed(wxCommandEvent& event)
{
    endFailedPlayback(event.GetString());
}

void VornMoviesContentList::endFailedPlayback(const wxString& text)
{
    // Called from the media control's own handlers: the control is deleted
    // once they have returned, and only when it still plays this action.
    if (!m_mediaCtrl)
        return;
    const unsigned failed = m_mediaCtrlGeneration;
    CallAfter([this, failed, text] {
        if (!m_mediaCtrl || failed != m_mediaCtrlGeneration)
            return;
        stopPlayback();
        showMessage(nullptr, text, _("Error"), wxOK | wxICON_ERROR);
    });
}

void VornMoviesContentList::mediaCtrlStateChanged(wxMediaEvent&)
{
    if (!m_mediaCtrl)
        return;
    const wxMediaState state = m_mediaCtrl->GetState();
    wxLogDebug("mediaCtrlStateChanged state = %d", static_cast<int>(state));
    switch (state) {
    case wxMEDIASTATE_STOPPED:
    case wxMEDIASTATE_PAUSED:
        setButtonPicture(m_playButton, "btn_play");
        // Where it stands: the last position tick came up to a tick before.
        if (state == wxMEDIASTATE_PAUSED && m_mediaLength > 0)
            showPlaybackPosition();
        m_playbackUpdateTimer.Stop();
        m_timeSlider->Disable();
        if (m_itemData)
            m_itemData->setUsageState(Zida::ContentItemData::UsageNotInUse);
        break;
    case wxMEDIASTATE_PLAYING: {
        Zida::ContentItem* item = actionItem();
        // A DVD's navigation restores its own resume point.
        if (item && item->Type != Zida::ContentItem::DVDVideo && !m_startPositionApplied && !m_seekingBlocked) {
            const Zida::Bookmark resume = item->getResumeBookmark();
            if (resume.position > 0) {
                wxLogDebug("Seeking to %d", resume.position);
                if (m_mediaCtrl->Seek(static_cast<wxFileOffset>(resume.position) * 1000) > 0)
                    m_startPositionApplied = true;
                else
                    showMessage(this, _("Could not resume playback"), _("Error"), wxOK | wxICON_ERROR);
            }
        }
        setButtonPicture(m_playButton, "btn_pause");
        enableMediaSeeking(true, true);
        if (m_itemData)
            m_itemData->setUsageState(Zida::ContentItemData::UsageInUse);
        break;
    }
    default:
        break;
    }
}

void VornMoviesContentList::mediaCtrlFinished(wxMediaEvent&)
{
    wxLogDebug("mediaCtrlFinished");
    Zida::ContentItem* item = actionItem();
    if (!isPlaybackActive() || !item)
        return;
    if (item->Type != Zida::ContentItem::AudioCollection) {
        // The last position tick may have come a moment before the end; a
        // stop now stores that the item was played to its end. The film
        // stays on its last frame, and a click on the slider seeks from there.
        // The toolkit takes keys before queued events, so a seek made from
        // the end (Previous, an arrow) may come before this notice: the
        // position it showed stays.
        if (!m_mediaCtrl || m_mediaCtrl->Tell() + 1000 >= m_mediaCtrl->Length())
            m_timeSlider->SetValue(m_timeSlider->GetMax());
        m_timeSlider->Enable(!m_seekingBlocked);
        return;
    }
    const int next = m_itemData->getNextPlaybackChapter(m_currentChapter);
    if (next >= 0) {
        setCurrentChapter(next);
        return;
    }
    m_currentChapter = 0;
    m_timeSlider->SetValue(0);
}

void VornMoviesContentList::mediaCtrlStop(wxMediaEvent&)
{
    wxLogDebug("mediaCtrlStop");
}

void VornMoviesContentList::mediaCtrlDomainChange(wxCommandEvent& event)
{
    wxLogDebug("mediaCtrlDomainChange");
    m_seekingBlocked = event.GetInt() != TitleDomain;
    if (m_seekingBlocked) {
        showPlayerStatusText(_("Menu"));
        enableMediaSeeking(false, false);
    } else {
        enableMediaSeeking(true, false);
    }
    if (m_navigation) {
        m_nextButton->Enable(!m_seekingBlocked);
        m_prevButton->Enable(!m_seekingBlocked);
        m_menubar->Enable(ID_PREVIOUS, !m_seekingBlocked);
        m_menubar->Enable(ID_NEXT, !m_seekingBlocked);
    }
}

void VornMoviesContentList::mediaCtrlTitleChange(wxCommandEvent& event)
{
    if (m_updateGoToMenuPending) {
        UpdateGoToMenu();
        m_updateGoToMenuPending = false;
    }
    m_currentTitle = event.GetInt();
    UpdateLanguageTracks();
    if (wxMenuItem* goTo = m_playMenu->FindChildItem(ID_GOTO_MENU)) {
        for (wxMenuItem* entry : goTo->GetSubMenu()->GetMenuItems())
            if (entry->IsCheckable())
                entry->Check(entry->GetId() == ID_GOTO_FIRST + 100 * m_currentTitle);
    }
}

void VornMoviesContentList::mediaCtrlChoiceFailed(wxCommandEvent& event)
{
    showMessage(this, wxString::Format(_("The title cannot be played.\n\n%s"), event.GetString()), _("Error"),
                wxOK | wxICON_ERROR);
}

void VornMoviesContentList::mediaCtrlChapterStart(wxCommandEvent& event)
{
    if (m_mediaCtrl) {
        m_mediaLength = static_cast<int>(m_mediaCtrl->Length() / 100);
        m_timeSlider->SetRange(m_timeSlider->GetMin(), std::max(m_mediaLength, m_timeSlider->GetMin()));
    }
    const int chapter = event.GetInt();
    wxString text;
    if (m_navigation && m_navigation->GetTitleCount() <= 1) {
        text = wxString::Format(_("Chapter %d"), chapter);
        const wxString title = m_navigation->GetChapterTitle(m_currentTitle, chapter);
        if (!title.empty())
            text += ": " + title;
    } else {
        text = wxString::Format(_("Title %d, Chapter %d"), m_currentTitle, chapter);
    }
    showPlayerStatusText(text);
}

void VornMoviesContentList::mediaCtrlNavigationAvailable(wxCommandEvent& event)
{
    m_navigation = dynamic_cast<wxMediaCtrlNavigation*>(event.GetEventObject());
    // A disc that opens with its menu offers its titles and chapters from
    // the start, not only once a title has played.
    UpdateGoToMenu();
}

void VornMoviesContentList::mediaCtrlAudioStreamChanged(wxCommandEvent&)
{
}

void VornMoviesContentList::mediaCtrlContextMenu(wxContextMenuEvent& event)
{
    event.Skip();
}

void VornMoviesContentList::PlaybackBufferingProgress(wxCommandEvent& event)
{
    if (event.GetInt() >= 100)
        setStatusMessage(StatusMessageClear, wxEmptyString);
    else
        setStatusMessage(StatusMessageActivity, _("Buffering..."));
}

void VornMoviesContentList::onBufferingProgress(const int& percent)
{
    wxCommandEvent event(wxEVT_BUFFERING_PROGRESS, 0);
    event.SetInt(percent);
    AddPendingEvent(event);
}

void VornMoviesContentList::BufferingProgress(wxCommandEvent& event)
{
    if (!m_mediaCtrl)
        return;
    if (event.GetInt() >= 100) {
        m_bufferingTimer.StartOnce(BufferingDisplayDelay);
        return;
    }
    setStatusMessage(StatusMessageActivity, _("Buffering..."));
    m_bufferingTimer.Stop();
}

void VornMoviesContentList::bufferingDisplayTimerNotify(wxTimerEvent&)
{
    setStatusMessage(StatusMessageClear, wxEmptyString);
}

// --- chapters, titles, audio tracks and subtitles ----------------------------------

void VornMoviesContentList::setCurrentChapter(int chapter)
{
    wxLogDebug("setCurrentChapter %d", chapter);
    m_currentChapter = chapter;
    Zida::ContentItem* item = actionItem();
    if (!item || !m_mediaCtrl)
        return;
    wxString url = m_playbackURL;
    if (item->Type == Zida::ContentItem::AudioCollection) {
        const int count = static_cast<int>(item->chapters.size());
        if (m_currentChapter < 0 || m_currentChapter >= count)
            m_currentChapter = 0;
        url += wxString::Format("?chapter=%d", m_currentChapter);
        if (m_currentChapter < m_chapterListCtrl->GetItemCount()) {
            m_chapterListCtrl->SetItemState(m_currentChapter, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            m_chapterListCtrl->EnsureVisible(m_currentChapter);
        }
        if (count > 0) {
            const Zida::ContentChapter* current = item->chapters[static_cast<std::size_t>(m_currentChapter)];
            const wxString title = wxStrFromStd(current->title);
            if (!title.empty())
                showPlayerStatusText(wxString::Format("%d/%d: %s", m_currentChapter + 1, count, title));
            else
                showPlayerStatusText(
                    wxString::Format(isMusic(*item) ? _("Track %d/%d") : _("Chapter %d/%d"), m_currentChapter + 1,
                                     count));
            m_mediaLength = current->runtime * 10;
        }
    }
    m_timeSlider->SetValue(0);
    wxLogDebug("Load URI: %s", url);
    const bool loaded = url.StartsWith("http") || url.StartsWith("contentitem") ? m_mediaCtrl->Load(wxURI(url))
                                                                                 : m_mediaCtrl->Load(url);
    if (loaded) {
        m_mediaCtrl->SetVolume(effectiveVolume());
        return;
    }
    endFailedPlayback(_("Playback could not be started."));
}

void VornMoviesContentList::skipPrevAction(wxCommandEvent&)
{
    if (m_navigation) {
        m_navigation->PlayPrevChapter();
        showPlaybackPosition();
        return;
    }
    if (!m_mediaCtrl)
        return;
    if (m_mediaCtrl->Tell() >= 3000) {
        m_mediaCtrl->Seek(0);
        showPlaybackPosition();
    } else if (m_currentChapter > 0) {
        setCurrentChapter(m_currentChapter - 1);
    }
}

void VornMoviesContentList::skipNextAction(wxCommandEvent&)
{
    if (m_navigation) {
        m_navigation->PlayNextChapter();
        showPlaybackPosition();
        return;
    }
    if (!m_itemData || !m_mediaCtrl)
        return;
    const int next = m_itemData->getNextPlaybackChapter(m_currentChapter);
    if (next >= 0)
        setCurrentChapter(next);
}

void VornMoviesContentList::chapterKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_RETURN) {
        event.Skip();
        return;
    }
    const long row = m_chapterListCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row >= 0)
        setCurrentChapter(static_cast<int>(row));
}

void VornMoviesContentList::chapterSelectDblClick(wxMouseEvent&)
{
    const long row = m_chapterListCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row >= 0)
        setCurrentChapter(static_cast<int>(row));
}

void VornMoviesContentList::UpdateGoToMenu()
{
    auto* menu = new wxMenu;
    int titles = 0;
    if (m_navigation) {
        titles = m_navigation->GetTitleCount();
        wxLogDebug("TitleCount = (%d) %x", titles, titles);
        for (int title = 1; title <= titles; ++title) {
            const int chapters = m_navigation->GetChapterCount(static_cast<unsigned>(title));
            wxMenu* chapterMenu = nullptr;
            if (chapters >= 2) {
                chapterMenu = new wxMenu;
                for (int chapter = 1; chapter <= chapters; ++chapter) {
                    wxString label = m_navigation->GetChapterTitle(title, chapter);
                    if (label.empty())
                        label = wxString::Format(_("Chapter %d"), chapter);
                    chapterMenu->Append(ID_GOTO_FIRST + 100 * title + chapter, wxControl::EscapeMnemonics(label));
                }
            }
            // Check items, not radio items: while a menu shows no title is
            // playing, and a title with chapters has no mark of its own.
            auto* entry = new wxMenuItem(menu, ID_GOTO_FIRST + 100 * title, wxString::Format(_("Title %d"), title),
                                         wxEmptyString, chapterMenu ? wxITEM_NORMAL : wxITEM_CHECK, chapterMenu);
            menu->Append(entry);
        }
    }
    const int position = m_playMenu->GetMenuItems().IndexOf(m_playMenu->FindChildItem(ID_MENU));
    if (m_playMenu->FindChildItem(ID_GOTO_MENU))
        m_playMenu->Destroy(ID_GOTO_MENU);
    m_playMenu->Insert(static_cast<size_t>(position + 2), ID_GOTO_MENU, _("&Go To"), menu);
    m_playMenu->Enable(ID_GOTO_MENU, m_navigation && titles > 0);
}

void VornMoviesContentList::UpdateLanguageTracks()
{
    auto* audio = new wxMenu;
    auto* subtitles = new wxMenu;
    bool audioEnabled = false;
    bool subtitlesEnabled = false;
    if (m_navigation) {
        wxArrayString names;
        if (m_navigation->GetAudioTrackDescriptions(names)) {
            for (size_t i = 0; i < names.size(); ++i) {
                wxMenuItem* entry = audio->AppendRadioItem(ID_AUDIO_FIRST + static_cast<int>(i),
                                                                  wxControl::EscapeMnemonics(names[i]));
                entry->Enable(m_navigation->IsAudioTrackEnabled(static_cast<int>(i)));
            }
            const int current = m_navigation->GetCurrentAudioTrack();
            if (current >= 0 && current < static_cast<int>(names.size()))
                audio->Check(ID_AUDIO_FIRST + current, true);
            audioEnabled = names.size() >= 2;
        }
        names.clear();
        if (m_navigation->GetSubtitleDescriptions(names) && !names.empty()) {
            subtitles->AppendRadioItem(ID_SUBTITLE_OFF, _("Off"));
            for (size_t j = 0; j < names.size(); ++j) {
                wxMenuItem* entry = subtitles->AppendRadioItem(ID_SUBTITLE_OFF + 1 + static_cast<int>(j),
                                                                      wxControl::EscapeMnemonics(names[j]));
                entry->Enable(m_navigation->IsSubtitleTrackEnabled(static_cast<int>(j)));
            }
            const int current = m_navigation->GetCurrentSubtitle();
            subtitles->Check(current >= 0 && current < static_cast<int>(names.size()) ? ID_SUBTITLE_OFF + 1 + current
                                                                                       : ID_SUBTITLE_OFF,
                             true);
            subtitlesEnabled = true;
        }
    }
    const int position = m_playMenu->GetMenuItems().IndexOf(m_playMenu->FindChildItem(ID_MENU));
    if (m_playMenu->FindChildItem(ID_AUDIO_MENU))
        m_playMenu->Destroy(ID_AUDIO_MENU);
    m_playMenu->Insert(static_cast<size_t>(position + 3), ID_AUDIO_MENU, _("&Audio Language"), audio);
    if (m_playMenu->FindChildItem(ID_SUBTITLE_MENU))
        m_playMenu->Destroy(ID_SUBTITLE_MENU);
    m_playMenu->Insert(static_cast<size_t>(position + 4), ID_SUBTITLE_MENU, _("&Subtitles"), subtitles);
    m_playMenu->Enable(ID_AUDIO_MENU, audioEnabled);
    m_playMenu->Enable(ID_SUBTITLE_MENU, subtitlesEnabled);
}

void VornMoviesContentList::OnGoTo(wxCommandEvent& event)
{
    const int title = (event.GetId() - ID_GOTO_FIRST) / 100;
    const int chapter = (event.GetId() - ID_GOTO_FIRST) % 100;
    wxLogDebug("Jumping to Title %d, Chapter %d", title, chapter);
    if (!m_navigation)
        return;
    if (chapter == 0)
        m_navigation->PlayTitle(title);
    else if (!m_navigation->PlayChapterInTitle(title, chapter))
        wxLogError(_("Could not jump to Title %d, Chapter %d"), title, chapter);
    showPlaybackPosition();
}

void VornMoviesContentList::SelectAudioLanguageAction(wxCommandEvent& event)
{
    if (m_navigation)
        m_navigation->SetCurrentAudioTrack(event.GetId() - ID_AUDIO_FIRST);
    event.Skip();
}

void VornMoviesContentList::SelectSubtitleLanguageAction(wxCommandEvent& event)
{
    if (m_navigation)
        m_navigation->SetCurrentSubtitle(event.GetId() - (ID_SUBTITLE_OFF + 1));
    event.Skip();
}

// --- full screen --------------------------------------------------------------------

void VornMoviesContentList::watchWindowState()
{
    // The window manager tells when the window has entered or left full
    // screen; only then the player's bar follows.
    g_signal_connect(m_widget, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* state, VornMoviesContentList* window) {
                         if (state->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) {
                             window->m_fullScreen = (state->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
                             window->CallAfter(&VornMoviesContentList::checkFullScreenControls);
                         }
                         return FALSE;
                     }),
                     this);
}

bool VornMoviesContentList::IsFullScreen() const
{
    return m_fullScreen;
}

void VornMoviesContentList::setFullScreenOSX(bool fullScreen)
{
    if (IsFullScreen() == fullScreen)
        return;
    ShowFullScreen(fullScreen, wxFULLSCREEN_ALL);
}

void VornMoviesContentList::setFullScreen(bool fullScreen)
{
    setFullScreenOSX(fullScreen);
    checkFullScreenControls();
}

void VornMoviesContentList::fullscreenAction(wxCommandEvent&)
{
    setFullScreenOSX(!IsFullScreen());
    checkFullScreenControls();
}

wxWindow* VornMoviesContentList::GetFullScreenCtrl() const
{
    if (!m_mediaCtrl)
        return nullptr;
    const wxWindowList& children = m_mediaCtrl->GetChildren();
    return children.empty() ? static_cast<wxWindow*>(m_mediaCtrl) : children.back();
}

void VornMoviesContentList::checkFullScreenControls()
{
    const bool full = IsFullScreen();
    // A stop in full screen is over before the window manager reports the
    // way out: the bar comes back then too.
    if (!isPlaybackActive() && (full || m_playerControlPanel->IsShown()))
        return;
    m_playerControlPanel->Show(!full);
    m_controlsSeparator->Show(!full);
    Layout();
    wxWindow* video = GetFullScreenCtrl();
    if (!video)
        return;
    if (full) {
        m_fullscreenControlsHidden = true;
        video->Bind(wxEVT_MOTION, &VornMoviesContentList::fullscreenMotion, this);
        m_fullscreenCtrlTimer.Bind(wxEVT_TIMER, &VornMoviesContentList::fullscreenCtrlTimerNotify, this);
        video->SetCursor(wxCursor(wxCURSOR_BLANK));
        video->SetFocus();
    } else {
        m_fullscreenCtrlTimer.Stop();
        video->Unbind(wxEVT_MOTION, &VornMoviesContentList::fullscreenMotion, this);
        m_fullscreenCtrlTimer.Unbind(wxEVT_TIMER, &VornMoviesContentList::fullscreenCtrlTimerNotify, this);
        video->SetCursor(wxCursor(wxCURSOR_ARROW));
    }
}

void VornMoviesContentList::fullscreenMotion(wxMouseEvent& event)
{
    event.Skip();
    if (!IsFullScreen())
        return;
    if (m_fullscreenControlsHidden) {
        m_fullscreenControlsHidden = false;
        return;
    }
    m_fullscreenCtrlTimer.Stop();
    m_playerControlPanel->Show();
    m_frameSizer->Layout();
    if (wxWindow* video = GetFullScreenCtrl())
        video->SetCursor(wxCursor(wxCURSOR_ARROW));
    m_fullscreenCtrlTimer.StartOnce(FullScreenControlsDelay);
}

void VornMoviesContentList::fullscreenCtrlTimerNotify(wxTimerEvent&)
{
    if (!isPlaybackActive())
        return;
    m_playerControlPanel->Hide();
    m_frameSizer->Layout();
    if (wxWindow* video = GetFullScreenCtrl())
        video->SetCursor(wxCursor(wxCURSOR_BLANK));
}

// --- the audio metadata panel -------------------------------------------------------

void VornMoviesContentList::metaDataPanelErase(wxEraseEvent&)
{
    // The paint handler draws every pixel.
}

void VornMoviesContentList::metaDataPanelPaint(wxPaintEvent&)
{
    wxPaintDC dc(m_metaDataPanel);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    const wxSize size = m_metaDataPanel->GetClientSize();
    const int areaWidth = size.x - 8;
    const int areaHeight = size.y - 8;
    if (m_coverBitmap.IsOk() && m_coverBitmap.GetWidth() > 0 && m_coverBitmap.GetHeight() > 0) {
        const int coverWidth = m_coverBitmap.GetWidth();
        const int coverHeight = m_coverBitmap.GetHeight();
        if (m_coverBackground.IsOk())
            gc->DrawBitmap(m_coverBackground, 0, 0, size.x, size.y);
        int drawnWidth = areaWidth;
        int drawnHeight = static_cast<int>(static_cast<long long>(areaWidth) * coverHeight / coverWidth);
        if (drawnHeight > areaHeight) {
            drawnHeight = areaHeight;
            drawnWidth = static_cast<int>(static_cast<long long>(coverWidth) * areaHeight / coverHeight);
        }
        gc->DrawBitmap(m_coverBitmap, 4 + (areaWidth - drawnWidth) / 2, 4 + (areaHeight - drawnHeight) / 2,
                       drawnWidth, drawnHeight);
    } else {
        gc->SetBrush(*wxBLACK_BRUSH);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->DrawRectangle(0, 0, size.x, size.y);
    }
    const Zida::ContentItem* item = actionItem();
    if (!item)
        return;
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Scaled(1.2f);
    gc->SetFont(font.Bold(), *wxWHITE);
    const wxString title = wxStrFromStd(item->Title);
    gc->DrawText(title, 4, 4);
    const wxString authors = wxStrFromStd(item->Director);
    const int year = item->Year;
    if (year > 0 && !authors.empty()) {
        gc->SetFont(font, *wxWHITE);
        gc->DrawText(wxString::Format("%d, %s", year, authors), 4, 4 + dc.GetTextExtent(title).y);
    }
}
