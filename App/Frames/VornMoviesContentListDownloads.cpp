// The main window's download panel with the queue's links, the progress over
// the application's icon, and the row of recommended shop items.

#include "Frames/VornMoviesContentList.h"

#include "Components/PowerHelper.h"
#include "Components/WebLink.h"
#include "Controls/ContentItemsListBox.h"
#include "Controls/WrappedText.h"
#include "Components/ResourceUtil.h"

#include "files/Download.h"
#include "item/ContentItem.h"
#include "net/ShopItem.h"
#include "net/ShopItemCategory.h"
#include "net/ShopItems.h"
#include "net/WebCache.h"

#include <Poco/String.h>

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
// After the native controls, whose headers they need.
#include <wx/generic/statbmpg.h>
#include <wx/generic/stattextg.h>

#include <algorithm>

namespace {

// Window identifiers of the recommended items' pictures and titles: the
// first item's, the next one's one higher.
const int FirstRecommendationId = 1000;

// The title cut to its first `length` characters, without the blanks that
// end the cut, and "..." appended; a title that fits is kept whole.
wxString shortTitle(const std::string& title, size_t length)
{
    const wxString text = wxStrFromStd(title);
    if (text.length() <= length)
        return text;
    wxString cut = text.Left(length);
    cut.Trim(true);
    return cut + "...";
}

// The height of the recommendations' pictures, as the item list's.
int recommendationPictureHeight(const wxWindow& window)
{
    return window.ConvertDialogToPixels(wxSize(0, 22)).y;
}

const Zida::ShopItemCategory* firstRecommendedCategory(const Zida::ContentManager& manager)
{
    const Zida::ShopItems* recommended = manager.getRecommendedItems();
    if (recommended == nullptr || recommended->categories().empty())
        return nullptr;
    const Zida::ShopItemCategory* first = recommended->categories().front().get();
    return first->items.empty() ? nullptr : first;
}

// Rows the list keeps at the window's smallest size.
constexpr int LIST_MINIMUM_ROWS = 3;

// How often the progress of a download is read while it transfers.
constexpr int DownloadProgressInterval = 1000;

} // namespace

void VornMoviesContentList::BindDownloadPanels()
{
    CreateRecommendationsCloseButton();
    m_downloadProgressTimer.Bind(wxEVT_TIMER, &VornMoviesContentList::OnDownloadProgressTimer, this);
    UpdateDownloadStatus(nullptr);
}

// --- download panel ---------------------------------------------------------------

void VornMoviesContentList::UpdateDownloadStatus(const Zida::ContentItemChange* change)
{
    bool wanted = false;
    if (change != nullptr) {
        const auto kind = change->type;
        if (kind == Zida::ContentItemChange::ListReset) {
            // A sign-out cancels the downloads while the library holds its
            // item changes back: the panel hears of it only through the
            // list reset that follows, and goes once nothing is left to load.
            if (!m_downloadPanel->IsShown() || downloadsLeft())
                return;
        } else if (kind == Zida::ContentItemChange::DownloadError) {
            // A download stopped by an error (a full disk, say) has halted
            // the queue: the panel says so and offers Retry instead of
            // Pause, also for a download that failed before the panel
            // showed, so that the reason stays once the prompt is closed.
            wanted = true;
        } else if (kind != Zida::ContentItemChange::DownloadStarted &&
                   kind != Zida::ContentItemChange::DownloadStateChanged &&
                   kind != Zida::ContentItemChange::DownloadProgress) {
            return;
        } else {
            wanted = change->isDownloadStatusRequired();
        }
    }
    m_downloadLabel->SetWholeText(wxStrFromStd(m_contentManager.queueStatusDescriptionText()));

    const Poco::SharedPtr<Zida::Download> download =
        change != nullptr && change->item != nullptr ? change->item->download : Poco::SharedPtr<Zida::Download>();
    // A download that failed before it began has no download yet: the
    // panel names its item all the same.
    if (change != nullptr && change->item != nullptr)
        m_downloadTitleText->SetLabelText(shortTitle(change->item->Title, 20));
    if (download) {
        m_downloadGauge->SetValue(download->progress());
        m_downloadProgressText->SetLabelText(wxStrFromStd(download->progressText()));
        m_shownDownloadId = change->item->ContentId;
        if (download->getStatus() == Zida::Download::STATUS_DOWNLOADING && !m_downloadProgressTimer.IsRunning())
            m_downloadProgressTimer.Start(DownloadProgressInterval);
    }
    if (change != nullptr && change->type == Zida::ContentItemChange::DownloadProgress &&
        m_downloadPanel->IsShown() == wanted)
        return;
    if (!download && m_contentManager.queueStatus() == Zida::ContentManager::QueueDownloading) {
        m_downloadGauge->Pulse();
        m_downloadProgressText->SetLabel(wxEmptyString);
    }
    m_downloadSuspendLink->SetLabel(wxStrFromStd(m_contentManager.queueToggleText()));
    const wxString queued = wxStrFromStd(m_contentManager.queueStatusDetailText());
    m_downloadQueueText->Show(!queued.empty());
    m_downloadQueueText->SetLabel(queued);
    m_downloadPanel->Layout();
    m_downloadPanel->Show(wanted);
    m_contentListPanel->Layout();
}

bool VornMoviesContentList::downloadsLeft() const
{
    const Zida::ContentManager::QueueStatus queue = m_contentManager.queueStatus();
    return (queue != Zida::ContentManager::QueueIdle && queue != Zida::ContentManager::QueueFinished) ||
           m_contentManager.getQueuedCount() > 0;
}

void VornMoviesContentList::OnDownloadProgressTimer(wxTimerEvent&)
{
    const Zida::ContentItem* item = m_contentManager.findItemByID(m_shownDownloadId);
    const Poco::SharedPtr<Zida::Download> download =
        item != nullptr ? item->download : Poco::SharedPtr<Zida::Download>();
    if (!download || download->getStatus() != Zida::Download::STATUS_DOWNLOADING) {
        m_downloadProgressTimer.Stop();
        return;
    }
    m_downloadProgressText->SetLabelText(wxStrFromStd(download->progressText()));
}

void VornMoviesContentList::ShowDownloadActivity(bool active, int progress)
{
    // Progress arrives many times a second; the launcher hears only of what
    // changes (each launcher update starts a process). The power assertion
    // is asked for with every report, as a playback's stop releases it while
    // the download runs on; one already held is kept.
    if (active) {
        if (m_dockProgress < 0)
            m_taskbarHelper.SetProgressState(TaskbarHelperBase::ProgressStateNormal);
        PowerHelper::Update(PowerHelper::PowerStatePreventSystemSleep);
        if (progress != m_dockProgress)
            m_taskbarHelper.SetProgressValue(progress, 100);
        m_dockProgress = progress;
    } else if (m_dockProgress >= 0) {
        m_taskbarHelper.SetProgressState(TaskbarHelperBase::ProgressStateNone);
        PowerHelper::Update(PowerHelper::PowerStateRelease);
        m_dockProgress = -1;
    }
}

void VornMoviesContentList::OnDownloadSuspendClicked(wxHyperlinkEvent&)
{
    m_contentManager.toggleDownloadQueue();
}

void VornMoviesContentList::OnDownloadCancelClicked(wxHyperlinkEvent&)
{
    wxMessageDialog ask(this, _("Are you sure you want to cancel all downloads?"), _("Warning"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    if (ask.ShowModal() == wxID_YES)
        m_contentManager.cancelDownloadQueue();
}

// --- recommendations ----------------------------------------------------------------

void VornMoviesContentList::CreateRecommendationsCloseButton()
{
    wxBitmapButton* close = wxBitmapButton::NewCloseButton(m_recommendationsPanel, wxID_ANY);
    close->Bind(wxEVT_BUTTON, &VornMoviesContentList::OnRecommendationsCloseClicked, this);
    m_recommendationsHeaderSizer->Add(close, 0, wxALIGN_CENTER | wxLEFT, 5);
    // At the window's smallest the list's pane still shows the whole header:
    // a narrower one cut the shop link and hid the close button.
    const int headerWidth = m_recommendationsHeaderSizer->GetMinSize().x;
    if (headerWidth > m_contentListPanel->GetMinSize().x)
        m_contentListPanel->SetMinSize(wxSize(headerWidth, -1));
}

void VornMoviesContentList::UpdateRecommendationsPanel()
{
    const Zida::ShopItemCategory* category = firstRecommendedCategory(m_contentManager);
    if (category == nullptr) {
        m_recommendationsPanel->Hide();
        return;
    }
    m_recommendationsItemsPanel->SetBackgroundColour(*wxWHITE);
    // The pictures asked for by the row being replaced are no longer wanted.
    m_contentManager.webCache()->cancelPendingRequests(this);
    m_recommendationsItemsPanel->GetSizer()->Clear(true);

    const int imageHeight = recommendationPictureHeight(*this);
    wxBitmap placeholder;
    {
        wxLogNull quiet;
        placeholder = GetBitmapFromResource("item_movie", imageHeight);
    }
    for (size_t i = 0; i < category->items.size(); ++i) {
        const Zida::ShopItem& item = *category->items[i];
        const int id = FirstRecommendationId + static_cast<int>(i);
        auto* column = new wxBoxSizer(wxVERTICAL);

        // Generic controls: GTK's own picture and text have no window of their
        // own and miss the clicks.
        auto* bitmap = new wxGenericStaticBitmap(m_recommendationsItemsPanel, id, placeholder);
        // Sized in points like its picture, not in the picture's pixels:
        // else the row keeps a gap as high as the picture below it.
        if (placeholder.IsOk())
            bitmap->SetMinSize(placeholder.GetScaledSize());
        bitmap->SetCursor(wxCursor(wxCURSOR_HAND));
        bitmap->Bind(wxEVT_LEFT_UP, &VornMoviesContentList::OnRecommendationClicked, this);
        column->Add(bitmap, 0, wxALIGN_CENTER, 0);
        // The real picture replaces the placeholder when the web cache
        // delivers it (WebCacheDataAvailable).
        m_contentManager.webCache()->request(item.getImageURLForSize(imageHeight), bitmap, this);

        auto* title = new wxGenericStaticText(m_recommendationsItemsPanel, id,
                                              wxControl::EscapeMnemonics(shortTitle(item.title, 22)));
        title->SetCursor(wxCursor(wxCURSOR_HAND));
        title->Bind(wxEVT_LEFT_UP, &VornMoviesContentList::OnRecommendationClicked, this);
        column->Add(title, 0, wxALIGN_CENTER, 0);

        auto* purchase = new wxStaticText(m_recommendationsItemsPanel, wxID_ANY,
                                         wxControl::EscapeMnemonics(wxStrFromStd(item.priceRange)));
        purchase->SetForegroundColour(wxColour(192, 192, 192));
        column->Add(purchase, 0, wxALIGN_CENTER, 0);

        m_recommendationsItemsPanel->GetSizer()->Add(column, 1, wxALL, 5);
    }
    m_recommendationsItemsPanel->Layout();
    m_recommendationsPanel->Layout();
    m_recommendationsPanel->Show();
    m_contentPanel->Layout();
    m_contentListPanel->Layout();
    KeepListUsable();
}

void VornMoviesContentList::KeepListUsable()
{
    // Measured only while the list is on screen (not behind the player):
    // everything else in the window's height keeps its size when the window
    // shrinks.
    if (!m_contentItemsListBox->IsShownOnScreen())
        return;
    Layout();
    const int besides = GetSize().y - m_contentItemsListBox->GetSize().y;
    const int height = besides + LIST_MINIMUM_ROWS * m_contentItemsListBox->GetRowHeight();
    if (height > GetMinSize().y)
        SetMinSize(wxSize(GetMinSize().x, height));
}

void VornMoviesContentList::OnRecommendationClicked(wxMouseEvent& event)
{
    const Zida::ShopItemCategory* category = firstRecommendedCategory(m_contentManager);
    const int index = event.GetId() - FirstRecommendationId;
    if (category == nullptr || index < 0 || static_cast<size_t>(index) >= category->items.size())
        return;
    WebLink::Open(wxStrFromStd(category->items[static_cast<size_t>(index)]->detailURL));
}

void VornMoviesContentList::ShowRecommendationPicture(void* control, const std::vector<char>& bytes,
                                                      const std::string& url)
{
    // A control of a row that has since been replaced is gone: only the
    // address is compared until the row is found to hold it.
    const wxWindowList& shown = m_recommendationsItemsPanel->GetChildren();
    const auto found = std::find(shown.begin(), shown.end(), static_cast<wxWindow*>(control));
    auto* picture = found != shown.end() ? dynamic_cast<wxGenericStaticBitmap*>(*found) : nullptr;
    if (picture == nullptr)
        return;
    const wxBitmap bitmap = wxGetBitmapFromMemory(bytes.data(), static_cast<int>(bytes.size()),
                                                  recommendationPictureHeight(*this), GetContentScaleFactor());
    if (!bitmap.IsOk()) {
        wxLogDebug("Invalid image: %s", wxString::FromUTF8(url));
        return;
    }
    picture->SetBitmap(bitmap);
    picture->SetMinSize(bitmap.GetScaledSize());
    m_recommendationsItemsPanel->Layout();
}

void VornMoviesContentList::OnRecommendationsCloseClicked(wxCommandEvent&)
{
    m_recommendationsPanel->Hide();
    m_contentListPanel->Layout();
}
