// The main window's detail panel of the selected item, its action links and
// the item commands they lead to.

#include "Frames/VornMoviesContentList.h"

#include "Components/WebLink.h"
#include "Controls/ContentItemsListBox.h"
#include "Controls/FocusFrame.h"
#include "Controls/WrappedText.h"
#include "Frames/VPItemFeedbackDialog.h"

#include "Components/ResourceUtil.h"
#include "Components/WebViewHelper.h"
#include "Controls/wxFlatButton.h"

#include "item/ContentItem.h"
#include "net/WebCache.h"

#include <wx/hyperlink.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/webview.h>
#include <gtk/gtk.h>
// After the native link, whose header it needs.
#include <wx/generic/hyperlink.h>

#include <algorithm>

namespace {

// The item commands whose work exists in this window: all but burning,
// which has no counterpart here, so its link stays disabled.
bool isItemCommandBuilt(int id)
{
    return id != VornMoviesContentList::ID_ITEM_BURN;
}

// The library area's splitter hands its light foreground down to every text
// below it, which GTK then draws light on light. The panels' texts, and the
// ones created in them later, take the system's text colour instead.
void useWindowTextColour(wxWindow* panel)
{
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    panel->SetForegroundColour(text);
    for (wxWindow* child : panel->GetChildren()) {
        if (dynamic_cast<wxStaticText*>(child) != nullptr)
            child->SetForegroundColour(text);
        else if (dynamic_cast<wxPanel*>(child) != nullptr)
            useWindowTextColour(child);
    }
}

// Tab and Shift+Tab leave the description for the next control in the
// window's order, as from every other control.
gboolean tabOutOfDescription(GtkWidget*, GdkEventKey* key, gpointer view)
{
    const bool forward = key->keyval == GDK_KEY_Tab;
    if ((!forward && key->keyval != GDK_KEY_ISO_Left_Tab) || (key->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0)
        return FALSE;
    static_cast<wxWindow*>(view)->Navigate(forward ? wxNavigationKeyEvent::IsForward
                                                   : wxNavigationKeyEvent::IsBackward);
    return TRUE;
}

// wxGTK leaves the placing of a panel's controls to GTK's next layout pass.
// While the window's layout pass is held up, as it can be while the window
// takes in a search and a catalogue at once (the search field's clear icon
// then stays unplaced too), the controls made since have no place: they are
// not drawn and take no clicks. They are placed at once where the panel's
// sizer put them. A panel out of sight is placed whole when it shows.
void placeChildrenNow(wxWindow* panel)
{
    if (!panel->IsShownOnScreen())
        return;
    for (wxWindow* child : panel->GetChildren()) {
        if (!child->IsShown())
            continue;
        const wxRect rect = child->GetRect();
        GtkAllocation place{rect.x, rect.y, rect.width, rect.height};
        gtk_widget_size_allocate(child->GetHandle(), &place);
    }
}

} // namespace

Zida::ContentItem* VornMoviesContentList::selectedItem() const
{
    return m_contentItemsListBox != nullptr ? m_contentItemsListBox->getSelectedItem() : nullptr;
}

void VornMoviesContentList::BindItemPanel()
{
    for (wxWindow* panel : {static_cast<wxWindow*>(m_itemDetailPanel), static_cast<wxWindow*>(m_downloadPanel),
                            static_cast<wxWindow*>(m_recommendationsPanel)})
        useWindowTextColour(panel);
    Bind(wxEVT_MENU, &VornMoviesContentList::itemDeleteAction, this, wxID_DELETE);
    Bind(wxEVT_MENU, &VornMoviesContentList::itemBurnAction, this, ID_ITEM_BURN);
    Bind(wxEVT_MENU, &VornMoviesContentList::itemExportAction, this, ID_ITEM_EXPORT);
    Bind(wxEVT_START_ITEM_EXPORT, &VornMoviesContentList::OnStartItemExport, this);
    Bind(wxEVT_MENU, &VornMoviesContentList::OnStartDownloadClicked, this, ID_START_DOWNLOAD);
    Bind(wxEVT_MENU, &VornMoviesContentList::itemFeedbackAction, this, ID_ITEM_FEEDBACK);
    if (m_descriptionWebView != nullptr) {
        // Descriptions are the service's markup: shown, never run.
        if (!WebViewHelper::DisableScripts(m_descriptionWebView))
            wxLogDebug("The description view's scripts could not be switched off");
        // A file dropped on the description is the window's, as anywhere else on it.
        if (!WebViewHelper::LeaveDropsToWindow(m_descriptionWebView))
            wxLogDebug("The description view takes drops itself");
        m_descriptionWebView->Bind(wxEVT_WEBVIEW_NAVIGATING, &VornMoviesContentList::OnItemDescWebNavigating, this);
        m_descriptionWebView->Bind(wxEVT_WEBVIEW_NEWWINDOW, &VornMoviesContentList::OnItemDescWebNewWindow, this);
        // Before WebKit's own handling of the key, which moves the focus on
        // in GTK's order of the panel, where the first action link comes
        // after the others and never gets the focus.
        g_signal_connect(m_descriptionWebView->GetNativeBackend(), "key-press-event",
                         G_CALLBACK(tabOutOfDescription), m_descriptionWebView);
        // A plain page shows nothing of the keyboard's being in it.
        FocusFrame::Around(m_descriptionWebView, static_cast<GtkWidget*>(m_descriptionWebView->GetNativeBackend()));
    }
    UpdateItemDetailPanel(nullptr);
}

void VornMoviesContentList::UpdateItemCommands()
{
    UpdateItemCommands(selectedItem());
}

void VornMoviesContentList::UpdateItemCommands(Zida::ContentItem* item)
{
    m_itemDetailPanel->Freeze();
    UpdateItemDetailPanel(item);
    const std::vector<ItemActionLink> links = ItemActionLinksOf(item);
    if (links != m_shownActionLinks) {
        m_itemActionsSizer->Clear(true);
        // The prominent links, a gap, then the small ones below.
        for (const ItemActionLink& link : links)
            if (link.prominent)
                AddItemActionLink(link);
        m_itemActionsSizer->AddSpacer(ConvertDialogToPixels(wxSize(0, 8)).y);
        for (const ItemActionLink& link : links)
            if (!link.prominent)
                AddItemActionLink(link);
        m_shownActionLinks = links;
    }
    const bool playOffered =
        std::any_of(links.begin(), links.end(), [](const ItemActionLink& link) { return link.id == ID_PLAY_PAUSE; });
    m_playButton->Enable(playOffered && isItemCommandBuilt(ID_PLAY_PAUSE));
    m_itemDetailPanel->Layout();
    m_itemDetailPanel->Thaw();
    placeChildrenNow(m_itemDetailPanel);
}

bool VornMoviesContentList::ItemActionLink::operator==(const ItemActionLink& other) const
{
    return id == other.id && label == other.label && built == other.built && prominent == other.prominent;
}

std::vector<VornMoviesContentList::ItemActionLink> VornMoviesContentList::ItemActionLinksOf(
    Zida::ContentItem* item) const
{
    const struct {
        int id;
        Zida::ContentItemAction::ActionType type;
        bool prominent;
    } commands[] = {
        {ID_PLAY_PAUSE, Zida::ContentItemAction::Play, true},
        {ID_ITEM_BURN, Zida::ContentItemAction::Burn, true},
        {ID_ITEM_EXPORT, Zida::ContentItemAction::Export, true},
        {ID_START_DOWNLOAD, Zida::ContentItemAction::StartDownload, false},
        {ID_ITEM_FEEDBACK, Zida::ContentItemAction::RateAndShare, false},
        {wxID_DELETE, Zida::ContentItemAction::Remove, false},
    };
    std::vector<ItemActionLink> links;
    for (const auto& command : commands) {
        const Zida::ContentItemAction action(item, command.type);
        if (action.enabled)
            links.push_back({command.id, action.label, isItemCommandBuilt(command.id), command.prominent});
    }
    return links;
}

void VornMoviesContentList::AddItemActionLink(const ItemActionLink& action)
{
    auto* link = new wxGenericHyperlinkCtrl(m_itemDetailPanel, action.id, wxStrFromStd(action.label), wxEmptyString,
                                            wxDefaultPosition, wxDefaultSize, wxHL_ALIGN_LEFT | wxNO_BORDER,
                                            "hyperlink");
    link->Bind(wxEVT_HYPERLINK, &VornMoviesContentList::OnItemActionHyperlink, this);
    if (!action.built) {
        // A disabled generic link keeps its link colour; grey says it rests.
        link->SetNormalColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        link->Disable();
    }
    link->SetVisitedColour(link->GetNormalColour());
    if (!action.prominent)
        link->SetFont(link->GetFont().Scaled(0.8333333f));
    m_itemActionsSizer->Add(link, 0, wxALL, 2);
}

void VornMoviesContentList::AddItemProperty(const wxString& name, const wxString& value)
{
    auto* nameText = new wxStaticText(m_itemDetailPanel, wxID_ANY, name + ":");
    nameText->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW));
    m_itemPropertiesSizer->Add(nameText, 0, wxLEFT | wxRIGHT, 3);
    // The value wraps within what the pane leaves it, however narrow: as its
    // unwrapped width, its column's least width would run past the pane's
    // edge and cut the value there.
    auto* valueText = new WrappedText(m_itemDetailPanel, value);
    valueText->SetMinSize(wxSize(0, -1));
    m_itemPropertiesSizer->Add(valueText, 0, wxEXPAND, 0);
}

wxBitmap VornMoviesContentList::CoverOf(const Zida::ContentItem& item) const
{
    const std::vector<char> bytes =
        m_contentManager.webCache()->getCacheEntry(item.getImageURL(Zida::ContentItem::ImageNormal));
    if (bytes.empty())
        return wxNullBitmap;
    const int size = ConvertDialogToPixels(wxSize(72, 0)).x;
    return wxGetBitmapFromMemory(bytes.data(), static_cast<int>(bytes.size()), size, GetContentScaleFactor());
}

void VornMoviesContentList::UpdateItemDetailPanel(Zida::ContentItem* item)
{
    m_itemPropertiesSizer->Clear(true);
    wxString kind;
    wxString description;
    if (item != nullptr) {
        m_itemTitleText->SetLabelText(wxStrFromStd(item->Title));
        m_itemCoverBitmap->SetBitmap(CoverOf(*item));
        kind = wxStrFromStd(item->contentTypeDescription());
        AddItemProperty(_("Status"), wxStrFromStd(item->storageStatusDescription()));
        const wxString size = wxStrFromStd(item->dataSizeDescription());
        if (!size.empty())
            AddItemProperty(_("Size"), size);
        description = wxStrFromStd(item->getSummaryHTML());
    } else {
        m_itemTitleText->SetLabel(wxEmptyString);
        m_itemCoverBitmap->SetBitmap(wxNullBitmap);
        AddItemProperty(_("Status"), "-");
    }
    const bool described = !description.empty() && m_descriptionWebView != nullptr;
    m_descriptionLabel->Show(described);
    if (m_descriptionWebView != nullptr) {
        if (described)
            m_descriptionWebView->SetPage(description, wxEmptyString);
        m_descriptionWebView->Show(described);
    }
    m_itemSubtitleText->SetLabel(kind);
    m_itemDetailPanel->Layout();
}

void VornMoviesContentList::OnItemDescWebNavigating(wxWebViewEvent& event)
{
    const wxString url = event.GetURL();
    // The page itself (set without a base address), "about:blank" and
    // fragments stay; web addresses go to the browser and the description
    // stays in place; anything else a description names is not followed.
    if (url.Lower().StartsWith("http")) {
        WebLink::Open(url);
        event.Veto();
        return;
    }
    if (url.empty() || url.Lower().StartsWith("about:") || url.StartsWith("#")) {
        event.Skip();
        return;
    }
    wxLogDebug("Description link not followed: %s", url);
    event.Veto();
}

void VornMoviesContentList::OnItemDescWebNewWindow(wxWebViewEvent& event)
{
    // Only web addresses reach the browser; WebLink refuses the rest.
    WebLink::Open(event.GetURL());
    event.Veto();
}

// --- item commands ----------------------------------------------------------------

Zida::ContentItemData::AccessType VornMoviesContentList::stringToAction(const wxString& word)
{
    const wxString lower = word.Lower();
    if (lower == "export")
        return Zida::ContentItemData::AccessExport;
    if (lower == "burn")
        return Zida::ContentItemData::AccessBurn;
    if (lower == "download")
        return Zida::ContentItemData::AccessDownload;
    return Zida::ContentItemData::AccessPlay;
}

wxString VornMoviesContentList::actionToString(Zida::ContentItemData::AccessType access)
{
    switch (static_cast<int>(access)) {
    case Zida::ContentItemData::AccessPlay:
        return _("Play");
    case Zida::ContentItemData::AccessBurn:
        return _("Burn");
    case Zida::ContentItemData::AccessExport:
        return _("Export");
    case 5:
        return _("Copy");
    default:
        return _("Unknown");
    }
}

void VornMoviesContentList::OnItemActionHyperlink(wxHyperlinkEvent& event)
{
    // The keys go on working the list, not the link that was clicked.
    m_contentItemsListBox->SetFocus();
    wxCommandEvent command(wxEVT_MENU, event.GetId());
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}

void VornMoviesContentList::itemDeleteAction(wxCommandEvent&)
{
    removeItem(selectedItem());
}

void VornMoviesContentList::itemBurnAction(wxCommandEvent&)
{
    startItemAction(Zida::ContentItemData::AccessBurn, nullptr);
}

void VornMoviesContentList::itemExportAction(wxCommandEvent&)
{
    startItemAction(Zida::ContentItemData::AccessExport, nullptr);
}

void VornMoviesContentList::OnStartDownloadClicked(wxCommandEvent&)
{
    startItemAction(Zida::ContentItemData::AccessDownload, nullptr);
}

void VornMoviesContentList::itemFeedbackAction(wxCommandEvent&)
{
    ShowItemFeedback(selectedItem(), false);
}

bool VornMoviesContentList::ShowItemFeedback(Zida::ContentItem* item, bool automatic)
{
    if (item == nullptr)
        return false;
    VPItemFeedbackDialog feedback(this, m_contentManager);
    feedback.SetAutoFeedback(automatic);
    feedback.SetContentItem(item);
    return feedback.ShowModal() == wxID_OK;
}

void VornMoviesContentList::removeItem(Zida::ContentItem* item)
{
    if (item == nullptr)
        return;
    if (item->Visibility != Zida::ContentItem::Shown) {
        item->setVisibility(Zida::ContentItem::Shown);
        return;
    }
    const bool hide = item->StorageStatus == Zida::ContentItem::CloudOnly;
    wxString button;
    wxString question;
    if (hide) {
        button = _("Hide");
        question = _("Are you sure you want to hide this content?");
    } else if (item->isCloudAvailable()) {
        button = _("Remove from computer");
        question = _("Are you sure you want to remove this content?");
    } else {
        button = _("Delete");
        question = _("Are you sure you want to delete this content?");
    }
    wxMessageDialog ask(this, wxStrFromStd(item->Title) + "\n\n" + question, _("Warning"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION | wxCENTRE);
    ask.SetYesNoLabels(button, wxID_CANCEL);
    if (ask.ShowModal() != wxID_YES)
        return;
    item->remove(hide);
}

void VornMoviesContentList::ShowDownloadError(Zida::ContentItem* item, const wxString& message, bool storageError)
{
    // An error without its item has nothing to retry.
    if (item == nullptr) {
        wxLogError("%s", message);
        return;
    }
    // A film that stalls on its own download is stopped; Retry plays it again.
    Zida::ContentItemData::AccessType retry = Zida::ContentItemData::AccessDownload;
    if (isPlaybackActive() && actionItem() == item) {
        stopPlayback();
        retry = Zida::ContentItemData::AccessPlay;
    }
    // Another item plays: its playback is not interrupted by a question.
    if (isPlaybackActive())
        return;
    if (!IsActive())
        RequestUserAttention(wxUSER_ATTENTION_INFO);
    const wxString detail =
        wxString::Format(_("Problem while downloading %s:\n%s\n\n"), wxStrFromStd(item->Title), message);
    // A full or read-only disk is no matter of the connection: the user is
    // pointed at the folder instead.
    const wxString text =
        storageError ? wxString::Format(_("Storage Error\n\n%sMake sure the content folder %s has enough free "
                                          "space and can be written to, and retry."),
                                        detail, wxStrFromStd(m_contentManager.contentPath()))
                     : wxString::Format(_("Network Error\n\n%sMake sure you are connected to the internet and "
                                          "retry."),
                                        detail);
    wxMessageDialog ask(this, text, _("Error"), wxOK | wxCANCEL | wxICON_EXCLAMATION);
    ask.SetOKLabel(_("Retry"));
    if (ask.ShowModal() != wxID_OK)
        return;
    // The retry acts on the item of the error, whatever the list selects now.
    if (retry == Zida::ContentItemData::AccessDownload && item->QueuePriority != Zida::ContentItem::NotQueued)
        m_contentManager.resumeDownloadQueue(true);
    else
        startItemAction(retry, item);
}
