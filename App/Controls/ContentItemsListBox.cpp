/*
 * Lists the library's items in sections, with cover, title, status and type-ahead search. Changes
 * reach onContentItemChanged inside the library's notice, possibly on another thread; it marks the
 * rows stale and queues HandOnChange, after which ContentItemChanged reloads through updateView or
 * redraws on the main thread. m_rowsLock guards the rows and their stale flag; until the reload,
 * UsableRows hands out an empty list, so that pointers to deleted items stay unused. Covers take
 * their own path: UpdateScrollbar requests the visible ones, WebDataAvailable decodes them,
 * CoverArrived announces them. setContentManager starts and ends the subscriptions.
 */
#include "Controls/ContentItemsListBox.h"

#include "Layouts/NoContentPanel.h"
#include "Components/ResourceUtil.h"
#include "Controls/WrapWithin.h"

#include "files/Download.h"
#include "item/GroupedContentItemList.h"
#include "manager/ContentManager.h"
#include "net/WebCache.h"
#include "net/WebCacheData.h"

#include <Poco/Delegate.h>

#include <wx/dcclient.h>
#include <wx/wupdlock.h>
#include <wx/log.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

wxDEFINE_EVENT(wxEVT_CONTENTITEM_CHANGED, ContentItemEvent);
wxDEFINE_EVENT(wxEVT_CONTENT_DOWNLOAD_STATUS, ContentDownloadEvent);
wxDEFINE_EVENT(wxEVT_CONTENTITEM_SELECTED, ContentItemEvent);

wxIMPLEMENT_DYNAMIC_CLASS(ContentItemsListBox, wxVListBox);

namespace {

// The type-ahead text starts afresh after a pause of a second or more.
const wxLongLong DefaultTypeAheadPauseMicroseconds = 1001000;

// The picture's shape in one colour: every pixel takes the colour and keeps
// its transparency. An empty bitmap stays empty.
wxBitmap inColour(const wxBitmap& bitmap, const wxColour& colour)
{
    if (!bitmap.IsOk())
        return bitmap;
    wxImage image = bitmap.ConvertToImage();
    // A mask marks transparent pixels by their colour, which the loop below overwrites. InitAlpha
    // first turns the mask into an alpha channel, or makes a picture without one opaque.
    if (!image.HasAlpha())
        image.InitAlpha();
    unsigned char* rgb = image.GetData();
    for (int pixel = 0; pixel < image.GetWidth() * image.GetHeight(); ++pixel, rgb += 3) {
        rgb[0] = colour.Red();
        rgb[1] = colour.Green();
        rgb[2] = colour.Blue();
    }
    // The scale factor is handed on so that the size on screen stays the same: 24 pixels at a
    // factor of 2 still take up 12 points.
    return wxBitmap(image, wxBITMAP_SCREEN_DEPTH, bitmap.GetScaleFactor());
}

// The empty list's logo, longer side in points.
constexpr int EMPTY_LOGO_SIZE = 128;

// A static object, so that UsableRows can return a reference whether the rows are usable or not.
const Zida::SectionedContentItemList& noRows()
{
    static const Zida::SectionedContentItemList empty;
    return empty;
}

} // namespace

ContentItemsListBox::ContentItemsListBox()
{
    Init();
}

ContentItemsListBox::ContentItemsListBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                                         const wxString& name)
{
    Init();
    Create(parent, id, pos, size, style, name);
    // Comes after Create, because dialog units and the scale factor depend on the window's font
    // and display.
    InitItemSize();
}

ContentItemsListBox::~ContentItemsListBox()
{
    // Unsubscribes from the library and the cache, whose events would otherwise call a destroyed
    // object. The updateView this runs finds no manager and just empties the list.
    setContentManager(nullptr);
}

void ContentItemsListBox::Init()
{
    m_typeAheadPause = DefaultTypeAheadPauseMicroseconds;
    // A scroll draws the rows anew instead of moving the list's contents:
    // moved with them, the panels laid on the list would leave the place
    // their sizer gave them, and GTK refuses to move a hidden one (a
    // critical message at every scroll).
    EnablePhysicalScrolling(false);
    // The sizer places the empty panel or the overlay window across the list's area; the rows
    // themselves are not part of it.
    SetSizer(new wxBoxSizer(wxVERTICAL));
    m_rows.sectionMode = Zida::SectionedContentItemList::TitleOnFirstItem;
    m_typeAheadWatch.Start();
    Bind(wxEVT_RIGHT_DOWN, &ContentItemsListBox::OnRightDown, this);
    // wxVListBox treats a space as a click on the current row. Handlers bound at run time come
    // before its event table, so type-ahead gets to see the space first.
    Bind(wxEVT_KEY_DOWN, &ContentItemsListBox::OnSpaceWhileTyping, this);
    Bind(wxEVT_CHAR, &ContentItemsListBox::OnChar, this);
    Bind(wxEVT_CONTENTITEM_CHANGED, &ContentItemsListBox::ContentItemChanged, this);
    Bind(wxEVT_LISTBOX, &ContentItemsListBox::OnListBoxSelected, this);
    Bind(wxEVT_MOUSEWHEEL, &ContentItemsListBox::OnScrolledAway, this);
    for (const wxEventType scroll : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                                     wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                                     wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(wxEventTypeTag<wxScrollWinEvent>(scroll), &ContentItemsListBox::OnScrolledAway, this);
}

// Sizes follow the font, a vertical dialog unit being an eighth of the character height. With
// characters 16 pixels high, a row is 34 * 16 / 8 = 68 pixels, a section header 20, the second
// line's offset 16 and the cover lround(61.2) = 61.
void ContentItemsListBox::InitItemSize()
{
    const auto dialogUnits = [this](int units) { return ConvertDialogToPixels(wxPoint(0, units)).y; };
    m_rowHeight = dialogUnits(34);
    m_sectionHeaderHeight = dialogUnits(10);
    m_imageHeight = dialogUnits(22);
    m_secondLineOffset = dialogUnits(8);
    m_coverSize = static_cast<int>(std::lround(m_rowHeight * 0.9));
    m_scaleFactor = GetContentScaleFactor();
    wxLogNull quiet;
    m_storageImages[Zida::ContentItem::CloudOnly] = GetBitmapFromResource("storage_cloud", dialogUnits(6));
    // Made once here, so that DrawRow need not recolour the cloud whenever it paints a selected
    // row.
    m_selectedCloudImage = inColour(m_storageImages[Zida::ContentItem::CloudOnly],
                                    UIElementRenderer::TextColour(wxCONTROL_SELECTED, true));
}

// Detaches from the old manager and its cache before attaching to the new one, so repeated calls
// do not subscribe the list twice. Null just detaches and empties the list.
void ContentItemsListBox::setContentManager(Zida::ContentManager* manager)
{
    if (m_contentManager != nullptr)
        m_contentManager->itemChanged -= Poco::delegate(this, &ContentItemsListBox::onContentItemChanged);
    if (m_webCache != nullptr) {
        m_webCache->dataAvailable -= Poco::delegate(this, &ContentItemsListBox::WebDataAvailable);
        // Requests carry this list as their requester, so the ones still waiting are withdrawn
        // along with the subscription.
        m_webCache->cancelPendingRequests(this);
        m_webCache = nullptr;
    }
    m_contentManager = manager;
    if (m_contentManager != nullptr) {
        // The cache pointer is set and cleared together with the manager. UpdateScrollbar counts
        // on that: it checks the manager alone before RequestVisibleCovers uses the cache.
        m_webCache = m_contentManager->webCache();
        m_webCache->dataAvailable += Poco::delegate(this, &ContentItemsListBox::WebDataAvailable);
    }
    updateView();
    if (m_contentManager != nullptr)
        m_contentManager->itemChanged += Poco::delegate(this, &ContentItemsListBox::onContentItemChanged);
}

void ContentItemsListBox::setDefaultImage(ImageType type, const wxBitmap& bitmap)
{
    m_defaultImages[type] = bitmap;
}

// Forgets both remembered ids, or updateView would try to carry the former category's selection
// over into the new one. SetFilter keeps them, so a selection can outlast a search.
void ContentItemsListBox::SetCategory(const std::string& path)
{
    m_category = path;
    m_selectedItem = nullptr;
    m_selectedContentId.clear();
    m_lastSelectedContentId.clear();
    updateView();
}

void ContentItemsListBox::SetFilter(const wxString& text)
{
    m_filter = text;
    updateView();
}

// --- rows ----------------------------------------------------------------------

const Zida::SectionedContentItemList& ContentItemsListBox::UsableRows() const
{
    // Call with m_rowsLock held and keep it for as long as the returned reference is in use:
    // another thread may mark the rows stale as soon as the lock is free.
    return m_rowsStale ? noRows() : m_rows;
}

// Needs m_rowsLock already held, since a std::mutex must not be locked twice by one thread;
// GetItemPosition is the form that locks. The -1 for an unlisted item equals wxNOT_FOUND, which
// clears the selection when setSelectedItem passes it on.
int ContentItemsListBox::GetItemPositionLocked(const Zida::ContentItem* item) const
{
    if (item == nullptr)
        return -1;
    const Zida::SectionedContentItemList& rows = UsableRows();
    const auto found = rows.find(item);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

int ContentItemsListBox::GetItemPosition(const Zida::ContentItem* item) const
{
    std::lock_guard<std::mutex> lock(m_rowsLock);
    return GetItemPositionLocked(item);
}

// Null past the last row, and also while the rows are stale, when the control may still count the
// rows of the previous fill.
Zida::ContentItem* ContentItemsListBox::GetRowItem(size_t row) const
{
    std::lock_guard<std::mutex> lock(m_rowsLock);
    const Zida::SectionedContentItemList& rows = UsableRows();
    return row < rows.size() ? rows[row].second : nullptr;
}

wxString ContentItemsListBox::GetItemTitle(size_t row) const
{
    std::lock_guard<std::mutex> lock(m_rowsLock);
    const Zida::SectionedContentItemList& rows = UsableRows();
    return row < rows.size() ? wxString::FromUTF8(rows[row].second->Title) : wxString();
}

wxString ContentItemsListBox::GetSectionTitle(size_t row) const
{
    std::lock_guard<std::mutex> lock(m_rowsLock);
    const Zida::SectionedContentItemList& rows = UsableRows();
    if (row >= rows.size() || rows[row].first.empty())
        return wxString();
    // The library's marker for items without a group is not meant for display, so a translated
    // word takes its place here and in DrawRow.
    if (rows[row].first == Zida::GroupedContentItemList::GROUP_UNKNOWN)
        return _("Unknown");
    return wxString::FromUTF8(rows[row].first);
}

// Fetches the rows anew and then settles the selection. It ends early in two cases: without a
// loaded library the list is emptied, and when a library change overtakes the fetch, the choice of
// a selection is left to the reload that change has queued.
void ContentItemsListBox::updateView()
{
    wxLogDebug("ContentItemsListBox::updateView");
    m_typeAheadText.clear();
    // Resets the progress display. If a download is still running, its next progress report
    // switches the display on again.
    NotifyDownloadStatus(false, 0, 0);
    Refresh();
    // The map's keys are item addresses, which may be out of date after a reload. OnMeasureItem
    // enters the wrapped rows again as it measures them.
    m_wrappedStatusLines.clear();

    if (m_contentManager == nullptr || m_contentManager->status() == Zida::ContentManager::Created) {
        {
            std::lock_guard<std::mutex> lock(m_rowsLock);
            m_rows.clear();
            m_rowsStale = false;
        }
        // Called after the lock is released: a new count makes the control measure rows, and
        // OnMeasureItem takes m_rowsLock itself. Inside the block above, this thread would wait
        // for itself.
        SetItemCount(0);
        wxLogDebug("<- ContentItemsListBox::updateView");
        return;
    }

    wxWindowUpdateLocker frozen(this);
    // The list is filled outside the lock, so that a library thread never
    // waits for it; a list change that arrives meanwhile leaves the new rows
    // out of date until the reload its own event brings.
    const unsigned changesBefore = m_listChanges;
    Zida::SectionedContentItemList rows;
    rows.sectionMode = Zida::SectionedContentItemList::TitleOnFirstItem;
    const int reason = m_contentManager->getItemList(std::string(m_filter.utf8_str()), m_category, 0, rows);
    bool stale = false;
    {
        std::lock_guard<std::mutex> lock(m_rowsLock);
        // Swaps just the vector part, so m_rows keeps its other members, such as the section mode
        // set in Init.
        static_cast<std::vector<std::pair<std::string, Zida::ContentItem*>>&>(m_rows).swap(rows);
        // If the counter stood at 7 before the fetch and a removal arrived during it, it is now 8:
        // the fresh rows may already name a deleted item and stay hidden.
        m_rowsStale = stale = m_listChanges != changesBefore;
    }
    // Reading the size needs no lock, because onContentItemChanged touches the flag and the
    // counter but not the rows.
    SetItemCount(m_rows.size());
    if (stale) {
        // The reload that the pending change brings chooses the selection.
        wxLogDebug("<- ContentItemsListBox::updateView");
        return;
    }

    if (m_rows.empty()) {
        wxString text;
        switch (reason) {
        case Zida::ContentManager::ListNoItemsCloudUnavailable:
            text = _("Sign in to access your cloud content");
            break;
        case Zida::ContentManager::ListNoItems:
            text = _("There is currently no content available for this account");
            break;
        case Zida::ContentManager::ListNoSearchMatch:
            text = _("There is no content matching your search criteria");
            break;
        case Zida::ContentManager::ListNoCategoryMatch:
            text = _("There is no content available offline");
            break;
        case Zida::ContentManager::ListShopCategoryEmpty:
            text = _("There is no content available in this category");
            break;
        default:
            text = _("No content available");
            break;
        }
        ShowEmptyPanel(text);
        // A null selection is announced even if nothing was selected before, so listeners can
        // clear what they show.
        setSelectedItem(nullptr, true);
    } else {
        if (m_emptyPanel != nullptr && m_emptyPanel->IsShown()) {
            m_emptyPanel->Hide();
            Layout();
        }
        // The selection follows its item by id: the list change may have
        // deleted the item it named. A list that was empty a moment ago (the
        // library reloading, a search without matches) selects again the
        // item selected before it.
        const std::string& wanted = m_selectedContentId.empty() ? m_lastSelectedContentId : m_selectedContentId;
        Zida::ContentItem* const selected = m_contentManager->findItemByID(wanted);
        Zida::ContentItem* chosen = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_rowsLock);
            // A library change that came since the rows were read hides them
            // and brings a reload of its own, which chooses: judged by the
            // hidden rows, the selection would seem gone and give way to the
            // first row.
            if (m_rowsStale) {
                wxLogDebug("<- ContentItemsListBox::updateView");
                return;
            }
            // The remembered item may exist in the library and yet not be listed, for example when
            // the filter excludes it; the first row then takes over.
            chosen = GetItemPositionLocked(selected) >= 0 ? selected : m_rows.front().second;
        }
        // Done outside the lock, as setSelectedItem looks up the row under m_rowsLock and runs
        // event handlers that may call the list's getters.
        setSelectedItem(chosen, true);
    }
    wxLogDebug("<- ContentItemsListBox::updateView");
}

// --- panels over the list ----------------------------------------------------------

void ContentItemsListBox::ShowEmptyPanel(const wxString& text)
{
    // The panel is created the first time it is needed and then kept, hidden or shown, as a child
    // of the list.
    if (m_emptyPanel == nullptr) {
        m_emptyPanel = new NoContentPanel(this, wxID_ANY, wxDefaultPosition, wxSize(500, 300),
                                          wxTAB_TRAVERSAL | wxNO_BORDER);
        wxLogNull quiet;
        // At its own size the logo filled the list and pushed the words that
        // say why it is empty out of sight.
        m_emptyPanel->m_logoBitmap->SetBitmap(GetBitmapFromResource("background_logo", EMPTY_LOGO_SIZE));
        GetSizer()->Add(m_emptyPanel, 1, wxEXPAND);
        m_emptyPanel->Hide();
    }
    // An empty text keeps the previous message. SetOverlayWindow uses this to bring the panel back
    // with the reason last given.
    if (!text.empty())
        m_emptyPanel->m_messageText->SetLabelText(text);
    // An overlay takes precedence over the panel: the message is stored for later, but the panel
    // stays hidden.
    if (m_overlayWindow != nullptr) {
        m_overlayWindow->Show();
        return;
    }
    if (!m_filter.empty())
        return;
    m_emptyPanel->Show();
    m_emptyPanel->Layout();
    Layout();
}

wxString ContentItemsListBox::GetEmptyPanelText() const
{
    if (m_emptyPanel == nullptr || !m_emptyPanel->IsShown())
        return wxString();
    return m_emptyPanel->m_messageText->GetLabelText();
}

void ContentItemsListBox::SetOverlayWindow(wxWindow* window)
{
    if (m_overlayWindow != nullptr) {
        m_overlayWindow->Hide();
        // Detach takes the window out of the sizer without destroying it, so the same window can
        // be set again later.
        GetSizer()->Detach(m_overlayWindow);
    }
    m_overlayWindow = window;
    if (window != nullptr) {
        // Overlay and empty panel both ask the sizer for the whole area. Hidden windows get no
        // space, so hiding one gives the other the full list.
        if (m_emptyPanel != nullptr && m_emptyPanel->IsShown())
            m_emptyPanel->Hide();
        GetSizer()->Add(window, 1, wxEXPAND);
        window->Show();
        Layout();
        return;
    }
    if (m_contentManager != nullptr && m_contentManager->status() == Zida::ContentManager::Ready &&
        GetItemCount() == 0)
        ShowEmptyPanel(wxEmptyString);
}

// --- selection -------------------------------------------------------------------

void ContentItemsListBox::setSelectedItem(Zida::ContentItem* item, bool notify)
{
    // Kept for the comparison below and not dereferenced: after a reload this address may belong
    // to an item that no longer exists.
    Zida::ContentItem* const previous = m_selectedItem;
    m_selectedItem = item;
    // From now on UpdateScrollbar keeps the selected row in view, until the user scrolls away.
    m_keepSelectionShown = item != nullptr;
    m_selectedContentId = item != nullptr ? item->ContentId : std::string();
    // Unlike m_selectedContentId, this id outlasts a null selection, which lets updateView return
    // to the item once the list has rows again.
    if (item != nullptr)
        m_lastSelectedContentId = item->ContentId;
    if (m_contentManager == nullptr)
        return;
    const int row = GetItemPosition(item);
    if (GetSelection() != row)
        SetSelection(row);
    // Going from one item to another is announced if notify is set, and a reload that keeps the
    // same item is silent. A null item is announced regardless of notify.
    if (item == nullptr || (item != previous && notify)) {
        ContentItemEvent selected(wxEVT_CONTENTITEM_SELECTED, GetId(),
                                  Zida::ContentItemChange(item, Zida::ContentItemChange::Changed, std::string()));
        selected.SetEventObject(this);
        GetEventHandler()->ProcessEvent(selected);
    }
}

// While the rows are stale the stored pointer may lead to a deleted item, so the item is looked up
// by its id instead, after the lock is released.
Zida::ContentItem* ContentItemsListBox::getSelectedItem() const
{
    {
        std::lock_guard<std::mutex> lock(m_rowsLock);
        if (!m_rowsStale && m_contentManager != nullptr)
            return m_selectedItem;
    }
    return m_contentManager != nullptr ? m_contentManager->findItemByID(m_selectedContentId) : nullptr;
}

void ContentItemsListBox::OnListBoxSelected(wxCommandEvent& event)
{
    const int row = GetSelection();
    // While the rows are stale GetRowItem returns null, which clears the selection. The coming
    // reload then falls back on the last selected id.
    setSelectedItem(row < 0 ? nullptr : GetRowItem(static_cast<size_t>(row)), true);
    event.Skip();
}

// Goes straight to the base window: a wx panel's own SetFocus may pass the focus on to a child,
// here the panel laid over the list, and the rows would not get the keys.
void ContentItemsListBox::SetFocus()
{
    wxWindow::SetFocus();
}

// Ignores its argument. A wx container switches off its own focus once it has children that accept
// it, and the list would then stop taking keys because of its overlay.
void ContentItemsListBox::SetCanFocus(bool)
{
    wxVListBox::SetCanFocus(true);
}

void ContentItemsListBox::OnRightDown(wxMouseEvent& event)
{
    SetFocus();
    // The scroll helper answers a point below the last row with the row
    // after it.
    const int row = VirtualHitTest(event.GetPosition().y);
    if (row != wxNOT_FOUND && static_cast<size_t>(row) < GetItemCount()) {
        // SetSelection sends no event of its own. The one sent below leads to OnListBoxSelected,
        // so a right click selects a row just as a left click does.
        SetSelection(row);
        wxCommandEvent selected(wxEVT_LISTBOX, GetId());
        selected.SetEventObject(this);
        selected.SetInt(row);
        GetEventHandler()->ProcessEvent(selected);
    }
    event.Skip();
}

// Tells whether the next key continues a search. After a letter, a space 0.5 seconds later belongs
// to the text; 1.2 seconds later it is an ordinary key press.
bool ContentItemsListBox::IsTypingAhead() const
{
    return !m_typeAheadText.empty() && m_typeAheadWatch.TimeInMicro() < m_typeAheadPause;
}

void ContentItemsListBox::OnSpaceWhileTyping(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE && !event.HasAnyModifiers() && IsTypingAhead()) {
        // Not skipped, so the list does not treat the space as a click, and no character event
        // follows that would add it a second time through OnChar.
        TypeAhead(' ');
        return;
    }
    event.Skip();
}

void ContentItemsListBox::OnChar(wxKeyEvent& event)
{
    event.Skip();
    const wxChar typed = event.GetUnicodeKey();
    // Keys without a character give WXK_NONE, and codes below 32 are control characters such as
    // Tab, Enter and Escape; neither belongs in a search text.
    if (typed == WXK_NONE || typed < 32)
        return;
    TypeAhead(typed);
}

// Selects the first row whose title begins with the text typed so far, ignoring case. Typing b and
// then l without a pause looks for "bl"; with a pause of 1.001 seconds or more between them, the
// second search is for "l" alone.
void ContentItemsListBox::TypeAhead(wxChar typed)
{
    if (m_typeAheadWatch.TimeInMicro() >= m_typeAheadPause)
        m_typeAheadText.clear();
    // Restarted with each key, so the pause counts from the latest key and not from the start of
    // the text.
    m_typeAheadWatch.Start();
    m_typeAheadText += typed;
    wxLogDebug("Keyboard search: %s", m_typeAheadText);

    const wxString wanted = m_typeAheadText.Lower();
    Zida::ContentItem* match = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_rowsLock);
        for (const auto& row : UsableRows()) {
            if (wxString::FromUTF8(row.second->Title).Lower().StartsWith(wanted)) {
                match = row.second;
                break;
            }
        }
    }
    // Without a match the selection stays, and so does the text: further keys extend it until a
    // pause clears it.
    if (match == nullptr)
        return;
    setSelectedItem(match, true);
    // OnListBoxSelected receives this event too and selects the same item again, which
    // setSelectedItem recognises as no change and does not announce twice.
    wxCommandEvent selected(wxEVT_LISTBOX, 0);
    selected.SetEventObject(this);
    selected.SetInt(GetSelection());
    GetEventHandler()->ProcessEvent(selected);
}

// --- library events ----------------------------------------------------------------

void ContentItemsListBox::onContentItemChanged(const Zida::ContentItemChange& change)
{
    // Runs inside the library's notice, so it leaves windows alone: it sets state under a lock and
    // queues the rest for the main thread. Progress reports are gathered separately because they
    // come in large numbers.
    if (change.type == Zida::ContentItemChange::DownloadProgress) {
        if (change.item != nullptr)
            QueueDownloadProgress(*change.item);
        return;
    }
    // Marked at once and not in the queued handler: a paint or key press that comes before the
    // reload must already find the rows hidden.
    if (change.type <= Zida::ContentItemChange::Removed) {
        std::lock_guard<std::mutex> lock(m_rowsLock);
        m_rowsStale = true;
        ++m_listChanges;
    }
    // Goes through HandOnChange and not directly to the handlers, because the item has to be
    // looked up again before they may use it.
    CallAfter(&ContentItemsListBox::HandOnChange, ContentItemEvent(wxEVT_CONTENTITEM_CHANGED, -1, change));

    switch (change.type) {
    case Zida::ContentItemChange::DownloadStarted: {
        // Copying the shared pointer keeps the download alive while its progress and speed are
        // read, even if the item lets go of it meanwhile.
        const Poco::SharedPtr<Zida::Download> download =
            change.item != nullptr ? change.item->download : Poco::SharedPtr<Zida::Download>();
        if (download)
            NotifyDownloadStatus(true, download->progress(), download->getSpeed());
        else
            NotifyDownloadStatus(false, 0, 0);
        break;
    }
    case Zida::ContentItemChange::DownloadStateChanged:
        // Switches the display off whatever the new state is; a transfer that goes on reports
        // progress and switches it on again.
        NotifyDownloadStatus(false, 0, 0);
        break;
    default:
        break;
    }
}

void ContentItemsListBox::HandOnChange(const ContentItemEvent& queued)
{
    // The queued event is const, and LookUpItem replaces its item, so the work is done on a copy.
    ContentItemEvent change(queued);
    if (m_contentManager == nullptr || !change.LookUpItem(*m_contentManager))
        return;
    change.SetEventObject(this);
    GetEventHandler()->ProcessEvent(change);
}

void ContentItemsListBox::QueueDownloadProgress(const Zida::ContentItem& item)
{
    // Progress may come faster than the window can draw it; what is drawn
    // is read from the download when the main thread gets to it, so later
    // reports of the same item add nothing to the one still waiting. The
    // item waits by its id: the library may delete it before then.
    std::lock_guard<std::mutex> lock(m_progressLock);
    if (std::find(m_progressContentIds.begin(), m_progressContentIds.end(), item.ContentId) == m_progressContentIds.end())
        m_progressContentIds.push_back(item.ContentId);
    // One delivery serves all the ids gathered so far. Reports for A, A and B before the main
    // thread gets round to them leave the ids A and B and a single queued call.
    if (m_progressDeliveryQueued)
        return;
    m_progressDeliveryQueued = true;
    CallAfter(&ContentItemsListBox::DeliverDownloadProgress);
}

void ContentItemsListBox::DeliverDownloadProgress()
{
    std::vector<std::string> contentIds;
    {
        std::lock_guard<std::mutex> lock(m_progressLock);
        // Taking the ids and resetting the flag under one lock loses no report: one that arrives
        // during the loop below finds the flag down and queues another delivery. The handlers run
        // without the lock.
        contentIds.swap(m_progressContentIds);
        m_progressDeliveryQueued = false;
    }
    for (const std::string& contentId : contentIds) {
        Zida::ContentItem* item = m_contentManager != nullptr ? m_contentManager->findItemByID(contentId) : nullptr;
        if (item == nullptr)
            continue;
        // Needs no HandOnChange, as the item was looked up a moment ago on this same thread.
        ContentItemEvent changed(wxEVT_CONTENTITEM_CHANGED, -1,
                                 Zida::ContentItemChange(item, Zida::ContentItemChange::DownloadProgress, std::string()));
        changed.SetEventObject(this);
        GetEventHandler()->ProcessEvent(changed);

        const Poco::SharedPtr<Zida::Download> download = item->download;
        ContentDownloadEvent status(wxEVT_CONTENT_DOWNLOAD_STATUS, GetId(), static_cast<bool>(download),
                                    download ? download->progress() : 0, download ? download->getSpeed() : 0);
        status.SetEventObject(this);
        GetEventHandler()->ProcessEvent(status);
    }
}

void ContentItemsListBox::NotifyDownloadStatus(bool active, int progress, int rate)
{
    // Queued, since this is also called from the library's notice: wxQueueEvent may be used from
    // other threads, and it takes ownership of the event.
    wxQueueEvent(this, new ContentDownloadEvent(wxEVT_CONTENT_DOWNLOAD_STATUS, GetId(), active, progress, rate));
}

void ContentItemsListBox::ContentItemChanged(ContentItemEvent& event)
{
    // Skipped first, so that other handlers of the event, such as the window's, receive it
    // whichever way this method returns.
    event.Skip();
    if (event.GetChangeType() <= Zida::ContentItemChange::Removed) {
        updateView();
        return;
    }
    // Covers decoded since the last change become bitmaps here.
    m_covers.TakeDeliveries(m_scaleFactor);
    const Zida::ContentItem* item = event.GetItem();
    const int row = GetItemPosition(item);
    if (row < 0)
        return;
    // A status of another number of lines changes the row's height, which
    // moves the rows below it.
    const auto wrapped = m_wrappedStatusLines.find(item);
    // A row missing from the map was measured with one status line. If its status now wraps to 3
    // lines, 3 differs from 1 and the whole list is redrawn.
    const std::size_t linesBefore = wrapped == m_wrappedStatusLines.end() ? 1 : wrapped->second;
    if (StatusLineCount(*item) != linesBefore)
        RefreshAll();
    else
        RefreshRow(static_cast<size_t>(row));
}

// --- covers ------------------------------------------------------------------------

void ContentItemsListBox::UpdateScrollbar()
{
    // The scroll helper comes here when the row count, the window size or the first visible row
    // changes, which makes it the one place to keep the selection in view and ask for covers.
    // Scrolling to the selected row leads back here; that ends once the row is whole or already
    // the first one.
    wxVListBox::UpdateScrollbar();
    if (m_keepSelectionShown)
        ShowSelectedRowWhole();
    if (m_contentManager != nullptr)
        RequestVisibleCovers();
}

void ContentItemsListBox::ShowSelectedRowWhole()
{
    const int selection = GetSelection();
    if (selection < 0 || static_cast<size_t>(selection) >= GetItemCount())
        return;
    const auto row = static_cast<size_t>(selection);
    const int height = GetClientSize().y;
    if (row < GetVisibleRowsBegin()) {
        ScrollToRow(row);
        return;
    }
    // The rectangle is empty for a row out of view. A row cut off at the lower edge has one, but
    // its bottom lies beyond the client height, so it is scrolled as well.
    const wxRect rect = GetItemRect(row);
    if (!rect.IsEmpty() && rect.GetBottom() < height)
        return;
    // The row becomes the last one shown whole.
    size_t first = row;
    int used = OnGetRowHeight(first);
    // Steps back while whole rows still fit above. With a height of 200 and rows of 68, selected
    // row 5 uses 68, row 4 makes it 136, and row 3 would make it 204, so row 4 becomes the first.
    while (first > 0 && used + OnGetRowHeight(first - 1) <= height)
        used += OnGetRowHeight(--first);
    ScrollToRow(first);
}

void ContentItemsListBox::OnScrolledAway(wxEvent& event)
{
    // Without this, the next UpdateScrollbar would pull the list back to the selected row. The
    // next setSelectedItem with an item turns it on again.
    m_keepSelectionShown = false;
    event.Skip();
}

void ContentItemsListBox::RequestVisibleCovers()
{
    // Only what is visible now waits in the cache's queue: a fast scroll
    // leaves no trail of requests for rows long gone.
    m_webCache->cancelPendingRequests(this);
    std::lock_guard<std::mutex> lock(m_rowsLock);
    const Zida::SectionedContentItemList& rows = UsableRows();
    size_t begin = GetVisibleRowsBegin();
    // The control's visible range may go beyond the usable rows. With rows 3 to 9 visible and the
    // list stale, the size is 0, so begin and end both become 0 and nothing is requested.
    const size_t end = std::min(GetVisibleRowsEnd(), rows.size());
    if (begin > rows.size())
        begin = 0;
    for (size_t row = begin; row < end; ++row) {
        Zida::ContentItem* item = rows[row].second;
        const std::string url = item->getImageURL(Zida::ContentItem::ImageNormal);
        // The item goes along as the context and the list as the requester; WebDataAvailable gets
        // both back and uses them to recognise its own answers.
        if (!url.empty() && !m_covers.Has(url))
            m_webCache->request(url, item, this);
    }
}

void ContentItemsListBox::WebDataAvailable(const Zida::WebCacheData& data)
{
    // The cache's event is not limited to this list's requests, so answers for another requester,
    // or without an item, are passed over.
    if (data.requester != this || data.context == nullptr)
        return;
    // Decoded right here to spare the main thread the work, and as a wxImage, because bitmaps
    // belong to the main thread; TakeDeliveries makes them there.
    wxImage image = wxGetScaledImageFromMemory(data.data.data(), static_cast<int>(data.data.size()), m_coverSize,
                                               m_scaleFactor);
    if (!image.IsOk()) {
        wxLogDebug("Invalid image: %s", wxString::FromUTF8(data.url));
        return;
    }
    m_covers.Deliver(data.url, image);
    // The item the cover was asked for may be deleted by now: only its
    // address travels, and is used only once a row still lists it.
    CallAfter(&ContentItemsListBox::CoverArrived, data.url, static_cast<const Zida::ContentItem*>(data.context));
}

void ContentItemsListBox::CoverArrived(std::string url, const Zida::ContentItem* requestedFor)
{
    Zida::ContentItem* item = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_rowsLock);
        // The address serves purely as a search key. The item used afterwards is the one taken
        // from the row.
        const int row = GetItemPositionLocked(requestedFor);
        if (row >= 0)
            item = UsableRows()[static_cast<size_t>(row)].second;
    }
    if (item == nullptr) {
        // While a list change hides the rows, the reload draws every row
        // anew but keeps a selection that stays listed without a word: the
        // details would go on showing the selected item without its cover.
        Zida::ContentItem* selected = getSelectedItem();
        if (selected == nullptr || selected->getImageURL(Zida::ContentItem::ImageNormal) != url) {
            // No event follows in this case, so the decoded cover is taken over here, ready for
            // the next time the row is drawn.
            m_covers.TakeDeliveries(m_scaleFactor);
            return;
        }
        item = selected;
    }
    ContentItemEvent changed(wxEVT_CONTENTITEM_CHANGED, -1,
                             Zida::ContentItemChange(item, Zida::ContentItemChange::Changed, std::string()));
    changed.SetEventObject(this);
    GetEventHandler()->ProcessEvent(changed);
}

ContentItemsListBox::ImageType ContentItemsListBox::GetDefaultImageType(const Zida::ContentItem& item)
{
    const Poco::SharedPtr<Zida::Download> download = item.download;
    // An unfinished download gets the download picture whatever the item's type; the type decides
    // once the download has finished or there is none.
    if (download && download->getStatus() != Zida::Download::STATUS_FINISHED)
        return ImageDownload;
    switch (item.Type) {
    case Zida::ContentItem::SoftwareArchive:
    case Zida::ContentItem::Executable:
        return ImageDownload;
    case Zida::ContentItem::AudioCollection:
        return ImageMusic;
    case Zida::ContentItem::Package:
    case Zida::ContentItem::EBook:
        return ImageBook;
    default:
        return ImageMovie;
    }
}

// Tries the cover first, then the default picture for the item's type, and ends with an empty
// bitmap, so callers must check IsOk. The optional isDefault is set to true when no cover was
// found, and to false for a null item.
wxBitmap ContentItemsListBox::getItemIcon(const Zida::ContentItem* item, bool* isDefault) const
{
    if (isDefault != nullptr)
        *isDefault = false;
    if (item == nullptr)
        return wxBitmap();
    if (const wxBitmap* cover = m_covers.Find(item->getImageURL(Zida::ContentItem::ImageNormal)))
        return *cover;
    if (isDefault != nullptr)
        *isDefault = true;
    const auto found = m_defaultImages.find(GetDefaultImageType(*item));
    return found != m_defaultImages.end() ? found->second : wxBitmap();
}

// --- drawing -----------------------------------------------------------------------

wxString ContentItemsListBox::GetStatusText(const Zida::ContentItem& item)
{
    // Returns text just for states that need words. A running transfer gives an empty string,
    // which lets DrawRow show the cloud in that place.
    const bool queued = item.QueuePriority != Zida::ContentItem::NotQueued;
    const Poco::SharedPtr<Zida::Download> download = item.download;
    if (!download || download->getStatus() == Zida::Download::STATUS_FINISHED)
        return queued ? _("Download Queued") : wxString();
    switch (download->getStatus()) {
    case Zida::Download::STATUS_PAUSED: {
        // An error outranks the queue: a paused download that is queued and has an error text
        // shows the error, and without one it shows that it is queued.
        const std::string error = download->getErrorText();
        if (!error.empty())
            return wxString::Format(_("Download Error: %s"), wxString::FromUTF8(error));
        return queued ? _("Download Queued") : wxString();
    }
    case Zida::Download::STATUS_FAILED:
        return wxString::Format(_("Download Failed: %s"), wxString::FromUTF8(download->getErrorText()));
    default:
        return wxString();
    }
}

// Joins year and director, leaving out what is missing: 1999 and a name give the year, a comma and
// the name, while a year of 0 gives the name alone.
wxString ContentItemsListBox::GetSecondLine(const Zida::ContentItem& item)
{
    wxString line;
    const int year = item.Year;
    if (year != 0)
        line << year;
    const std::string director = item.Director;
    if (!director.empty()) {
        if (!line.empty())
            line << ", ";
        line << wxString::FromUTF8(director);
    }
    return line;
}

wxArrayString ContentItemsListBox::GetStatusLines(const Zida::ContentItem& item) const
{
    const wxString status = GetStatusText(item);
    if (status.empty())
        return wxArrayString();
    // The text area runs from the cover square to the row's right edge,
    // 2 pixels inside each.
    const int width = GetClientSize().x - m_rowHeight - 4;
    // With a client width of 400 and a row height of 68, lines wrap at 328 pixels. The null escape
    // character turns off wxSplit's backslash handling, so backslashes in an error text survive.
    return wxSplit(WrapWithin(*this, status, width), '\n', '\0');
}

std::size_t ContentItemsListBox::StatusLineCount(const Zida::ContentItem& item) const
{
    // At least 1, because the basic row height already has room for one status line, used or not.
    // ContentItemChanged compares on the same footing.
    return std::max<std::size_t>(1, GetStatusLines(item).size());
}

wxCoord ContentItemsListBox::OnMeasureItem(size_t n) const
{
    std::lock_guard<std::mutex> lock(m_rowsLock);
    const Zida::SectionedContentItemList& rows = UsableRows();
    // Reached when the control asks about a row of a former fill or while the rows are stale; it
    // gets a plausible height without an item being touched.
    if (n >= rows.size())
        return m_rowHeight + m_sectionHeaderHeight;
    const Zida::ContentItem* item = rows[n].second;
    // The status's first line is the row's last; the lines past it make
    // the row taller.
    const wxArrayString status = GetStatusLines(*item);
    wxCoord height = m_rowHeight;
    if (status.size() > 1) {
        // Remembers the line count this height was based on, so that ContentItemChanged can tell
        // when a new status needs another height.
        m_wrappedStatusLines[item] = status.size();
        // Three status lines of 17 pixels on a basic row of 68 give 68 + 2 * 17 = 102; a section
        // header of 20 makes it 122.
        height += static_cast<wxCoord>(status.size() - 1) * GetTextExtent(status[0]).y;
    } else {
        m_wrappedStatusLines.erase(item);
    }
    return rows[n].first.empty() ? height : height + m_sectionHeaderHeight;
}

void ContentItemsListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t) const
{
    // The row draws its own selection; the list box's would lie under it.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
}

void ContentItemsListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    if (m_contentManager == nullptr)
        return;
    // Held while the row is drawn, so its item stays listed. DrawRow and what it calls must
    // therefore not use the getters that take m_rowsLock, such as GetRowItem.
    std::lock_guard<std::mutex> lock(m_rowsLock);
    const Zida::SectionedContentItemList& rows = UsableRows();
    // A paint may arrive before the reload has corrected the row count; such a row stays blank.
    if (n >= rows.size())
        return;
    DrawRow(dc, rect, rows[n].first, *rows[n].second, n);
}

void ContentItemsListBox::DrawRow(wxDC& dc, const wxRect& rect, const std::string& section,
                                  Zida::ContentItem& item, size_t n) const
{
    const wxArrayString status = GetStatusLines(item);
    const wxString secondLine = GetSecondLine(item);

    // The working rectangle loses the section header, so that selection and cover begin below it:
    // a row at 100 with height 88 and a header of 20 becomes one at 120 with height 68.
    wxRect row = rect;
    if (!section.empty()) {
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.DrawRectangle(row.x, row.y, row.width, m_sectionHeaderHeight);
        const wxString title =
            section == Zida::GroupedContentItemList::GROUP_UNKNOWN ? _("Unknown") : wxString::FromUTF8(section);
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
        dc.DrawText(title, row.x + 4, row.y + (m_sectionHeaderHeight - dc.GetCharHeight()) / 2);
        row.y += m_sectionHeaderHeight;
        row.height -= m_sectionHeaderHeight;
    }

    wxRect textArea(m_rowHeight, row.y, row.width, row.height);
    textArea.Deflate(2);

    int flags = 0;
    if (IsSelected(n))
        flags |= wxCONTROL_SELECTED;
    if (IsCurrent(n))
        flags |= wxCONTROL_CURRENT;
    if (wxWindow::FindFocus() == this)
        flags |= wxCONTROL_FOCUSED;
    // Items that are not shown normally are drawn in the disabled style, and their cover is greyed
    // to match further down.
    if (item.Visibility != Zida::ContentItem::Shown)
        flags |= wxCONTROL_DISABLED;

    m_renderer.DrawListItemBackGround(dc, row, flags);

    wxBitmap image = getItemIcon(&item);
    // The grey square behind the cover is left out on a selected row, where it would hide part of
    // the highlight.
    if (!(flags & wxCONTROL_SELECTED)) {
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.DrawRectangle(row.x, row.y, m_rowHeight, m_rowHeight);
    }
    if (image.IsOk()) {
        // Bitmap sizes are in physical pixels and are divided by the scale for centring. A cover
        // of 122 by 122 at scale 2 measures 61; in a square of 68 at the origin it lands at x = 34
        // + 1 - 30.5, cut to 4, and y = 34 - 30.5, cut to 3.
        const double scale = image.GetScaleFactor();
        const double width = image.GetWidth() / scale;
        const double height = image.GetHeight() / scale;
        const int x = static_cast<int>(row.x + (m_rowHeight / 2) + 1 - width / 2);
        // In the cover square, however tall the status makes the row.
        const int y = static_cast<int>(row.y + (m_rowHeight / 2) - height / 2);
        if (item.Visibility != Zida::ContentItem::Shown)
            image = wxBitmap(image.ConvertToImage().ConvertToDisabled(255), wxBITMAP_SCREEN_DEPTH, scale);
        dc.DrawBitmap(image, x, y, true);
    }

    m_renderer.DrawListItemText(dc, textArea, flags, wxString::FromUTF8(item.Title), false);

    wxRect statusArea = row;
    statusArea.Deflate(2);
    const bool inCloud = item.StorageStatus == Zida::ContentItem::Downloading ||
                         item.StorageStatus == Zida::ContentItem::CloudOnly;
    // Cloud and status share the lower edge of the row, so the cloud gives way as soon as there is
    // a text.
    if (inCloud && status.empty()) {
        const auto cloud = m_storageImages.find(Zida::ContentItem::CloudOnly);
        if (cloud != m_storageImages.end() && cloud->second.IsOk()) {
            // The blue cloud would vanish on the selection's blue.
            const wxBitmap& bitmap = (flags & wxCONTROL_SELECTED) ? m_selectedCloudImage : cloud->second;
            const int y = static_cast<int>(statusArea.y + statusArea.height - 1 -
                                           bitmap.GetHeight() / bitmap.GetScaleFactor());
            dc.DrawBitmap(bitmap, textArea.x, y, true);
        }
    } else if (!status.empty()) {
        // The lines end on the row's bottom line.
        const int lineHeight = GetTextExtent(status[0]).y;
        // Counts up from the bottom. For a row at 0 with height 102 the area starts at 2 and is 98
        // high; three lines of 17 start at 2 + 98 - 51 - 1 = 48, then at 65 and 82.
        wxRect line(textArea.x, statusArea.y + statusArea.height - static_cast<int>(status.size()) * lineHeight - 1,
                    textArea.width, lineHeight);
        for (const wxString& text : status) {
            m_renderer.DrawListItemText(dc, line, flags, text, true);
            line.y += lineHeight;
        }
    }

    // Placed at a fixed distance from the title and not from the bottom, so a status of several
    // lines does not move it.
    const wxRect secondRect(textArea.x, textArea.y + m_secondLineOffset, textArea.width, textArea.height);
    m_renderer.DrawListItemText(dc, secondRect, flags, secondLine, true);
}
