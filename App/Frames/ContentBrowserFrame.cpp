/*
 * Shows an item's pages in a web view, in a window whose toolbar can offer a way back. A start
 * panel fills the window until StartPresentation has created the view and a first page has loaded.
 * SetContentItemData and SetStartURL come before StartPresentation, which takes the window size,
 * the address and the history setting from what they stored. After that the view's events drive
 * the window: webNavigating decides whether an address is followed, webNavigated updates the back
 * button and webLoaded brings the view to the front.
 */
#include "Frames/ContentBrowserFrame.h"

#include "Frames/ViewerAddress.h"

#include "Components/PDFPrintHelper.h"
#include "Components/WebViewHelper.h"
#include "Components/WebLink.h"
#include "Components/ResourceUtil.h"

#include "files/ContentItemData.h"
#include "item/ContentItem.h"
#include "playback/PlaybackHTTPServer.h"

#include <wx/config.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/persist/toplevel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>
#include <wx/webview.h>

#include <gtk/gtk.h>

namespace {

// The view's index in m_pageBook: the constructor adds the start panel first and StartPresentation
// adds the view after it, so the order of the two AddPage calls matters.
const int webViewPage = 1;
// A single bit of the ExtraFlags setting: 1024 or 1025 has it set, 1023 does not.
const long developerToolsFlag = 0x400;

} // namespace

ContentBrowserFrame::ContentBrowserFrame(wxWindow* parent, const Zida::PlaybackHTTPServer* server)
    : BrowserFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(800, 600),
                   wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL)
    , m_playbackServer(server)
{
    m_startPanel = new wxPanel(m_pageBook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    m_startPanel->SetBackgroundColour(*wxWHITE);
    m_startPanel->SetForegroundColour(*wxBLACK);
    m_startPanel->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_pageBook->AddPage(m_startPanel, wxEmptyString, true);

    ResetToolbar();
    Bind(wxEVT_MENU, &ContentBrowserFrame::OnBackBtnClicked, this, ID_BACK);
    Bind(wxEVT_CHAR_HOOK, &ContentBrowserFrame::OnCharHook, this);

    SetClientSize(ConvertDialogToPixels(wxSize(500, 340)));
    Centre(wxBOTH);

    SetName("BrowserFrame");
    // Restoring comes after the default size and centring, so these hold only where no geometry
    // was saved. The screen check comes last because a saved position may lie on a monitor that is
    // no longer there.
    wxPersistentRegisterAndRestore(this, "BrowserFrame");
    EnsureTopLevelIsOnScreen(this);
}

void ContentBrowserFrame::SetContentItemData(Zida::ContentItemData* data)
{
    m_itemData = data;
    const int type = data && data->item ? data->item->getMetadataInt("BackButtonType") : 0;
    // A negative type keeps the one already set; missing data or a missing item counts as 0.
    if (type >= 0)
        m_backButtonType = type;
    if (m_backButtonType == BackAlways)
        ShowToolbar();
}

void ContentBrowserFrame::SetStartURL(const wxString& url)
{
    m_startURL = url;
}

void ContentBrowserFrame::StartPresentation()
{
    if (m_itemData && m_itemData->item) {
        const int width = m_itemData->item->getMetadataInt("WindowWidth");
        const int height = m_itemData->item->getMetadataInt("WindowHeight");
        // Both sides must be positive: a width of 800 with a height of 0 leaves the window's size
        // as it is.
        if (width > 0 && height > 0) {
            SetClientSize(width, height);
            Centre(wxBOTH);
        }
        if (m_itemData->item->getMetadataInt("WindowType") == 1)
            Maximize();
        m_itemData->setUsageState(Zida::ContentItemData::UsageInUse);
    }
    EnableCloseButton(true);

    if (m_playbackServer) {
        // The viewer's address has to replace the start address before the view is created, since
        // the view is given its address on creation.
        const auto information = ViewerAddress::NavigationOf(*m_playbackServer, m_startURL);
        if (!information.viewerURL.empty())
            m_startURL = wxStrFromStd(information.viewerURL);
    }

    m_webView = WebViewHelper::NewWebView(m_pageBook, wxID_ANY, m_startURL, wxDefaultPosition, wxDefaultSize,
                                          wxWebViewBackendWebKit, 0, "wxWebView", false);
    // What a page posts under this name arrives in webMessage, which hands it to printing.
    WebViewHelper::AddMessageHandler(m_webView, "vornplayer");
    m_webView->EnableHistory(m_backButtonType != BackNever);

    long extraFlags = 0;
    // Read returns false when the setting is absent, so the view then gets neither developer tools
    // nor a context menu.
    if (wxConfigBase::Get()->Read("ExtraFlags", &extraFlags) && (extraFlags & developerToolsFlag))
        m_webView->EnableAccessToDevTools(true);
    else
        m_webView->EnableContextMenu(false);

    m_webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &ContentBrowserFrame::webNavigating, this);
    m_webView->Bind(wxEVT_WEBVIEW_NAVIGATED, &ContentBrowserFrame::webNavigated, this);
    m_webView->Bind(wxEVT_WEBVIEW_LOADED, &ContentBrowserFrame::webLoaded, this);
    m_webView->Bind(wxEVT_WEBVIEW_ERROR, &ContentBrowserFrame::webError, this);
    m_webView->Bind(wxEVT_WEBVIEW_NEWWINDOW, &ContentBrowserFrame::webNewWindow, this);
    m_webView->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &ContentBrowserFrame::webMessage, this);
    // Alt+Left goes back, as in a browser, also where a page offers no way
    // back, and Ctrl+W closes the window, as in the desktop's other
    // windows. The web view keeps the keys it sees from the window's
    // shortcuts, so these are taken before the view sees them.
    g_signal_connect(m_webView->GetNativeBackend(), "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, ContentBrowserFrame* frame) -> gboolean {
                         // The mask drops Caps Lock and Num Lock, so the exact comparisons below
                         // still match with them on, while Alt+Shift+Left does not match Alt
                         // alone.
                         const unsigned modifiers = key->state & gtk_accelerator_get_default_mod_mask();
                         if (key->keyval == GDK_KEY_Left && modifiers == GDK_MOD1_MASK) {
                             // Takes the toolbar button's path into OnBackBtnClicked, which checks
                             // whether going back is possible. The key is consumed either way.
                             wxCommandEvent back(wxEVT_MENU, ID_BACK);
                             frame->ProcessWindowEvent(back);
                             return TRUE;
                         }
                         if (gdk_keyval_to_lower(key->keyval) == GDK_KEY_w && modifiers == GDK_CONTROL_MASK) {
                             // After the view has finished with its key.
                             frame->CallAfter([frame] { frame->Close(); });
                             return TRUE;
                         }
                         return FALSE;
                     }),
                     this);

    // The start panel stays in front until the first page has loaded.
    m_pageBook->AddPage(m_webView, wxEmptyString, false);
}

void ContentBrowserFrame::ResetToolbar()
{
    m_toolBar->ClearTools();
    m_toolBar->AddTool(ID_BACK, _("Back"), GetBitmapFromResource("back", 0), _("Back"), wxITEM_NORMAL);
    // Stays disabled until webNavigated finds a page to go back to.
    m_toolBar->EnableTool(ID_BACK, false);
    m_toolBar->Realize();
}

void ContentBrowserFrame::ShowToolbar()
{
    m_toolBar->Show();
    m_toolBar->Realize();
    Layout();
}

void ContentBrowserFrame::HideToolbar()
{
    // With BackAlways the toolbar stays, so callers may ask for hiding without checking the type.
    if (m_backButtonType == BackAlways)
        return;
    m_toolBar->Hide();
    Layout();
}

void ContentBrowserFrame::OnWindowActivate(wxActivateEvent& event)
{
    // The item's usage state follows the window's activation once item data is set.
    if (m_itemData)
        m_itemData->setUsageState(event.GetActive() ? Zida::ContentItemData::UsageInUse
                                                    : Zida::ContentItemData::UsageNotInUse);
    event.Skip();
}

void ContentBrowserFrame::OnCharHook(wxKeyEvent& event)
{
    // Before the presentation starts the item is still being prepared and
    // the window cannot be closed, as its close button says.
    if (m_webView && event.GetKeyCode() == 'W' && event.GetModifiers() == wxMOD_CONTROL) {
        // Deferred so that the window is not closed while it is still handling this key.
        CallAfter([this] { Close(); });
        return;
    }
    event.Skip();
}

void ContentBrowserFrame::OnBackBtnClicked(wxCommandEvent&)
{
    // Needed although the button can be disabled, because Alt+Left comes here whatever the
    // button's state.
    if (!CanGoBack())
        return;
    HideToolbar();
    m_webView->GoBack();
}

void ContentBrowserFrame::webNavigating(wxWebViewEvent& event)
{
    // A toolbar shown for one page must not carry over to the next; webNavigated shows it again if
    // the new page asks for it.
    HideToolbar();
    const wxString url = event.GetURL();
    const ViewerAddress::Decision decision = ViewerAddress::Decide(m_playbackServer, url);
    // Only Follow lets the view load the address itself; the other actions veto the navigation and
    // do their own work instead.
    switch (decision.action) {
    case ViewerAddress::Action::Close:
        CallAfter([this] { Close(); });
        event.Veto();
        break;
    case ViewerAddress::Action::OpenInViewer:
        // Not from inside the web view's own decision about this navigation.
        CallAfter([this, viewerURL = decision.viewerURL] { m_webView->LoadURL(viewerURL); });
        event.Veto();
        break;
    case ViewerAddress::Action::OpenOutside:
        OpenInBrowser(url);
        event.Veto();
        break;
    case ViewerAddress::Action::Follow:
        event.Skip();
        break;
    }
}

void ContentBrowserFrame::webNavigated(wxWebViewEvent& event)
{
    event.Skip();
    const wxString url = event.GetURL();
    if (url.StartsWith("about:"))
        return;
    // The first real page has nothing before it to go back to. With the flag set, about:blank,
    // page A and page B in turn: the blank page leaves the flag alone, A clears it, and only B
    // gets as far as the toolbar.
    if (m_firstNavigation) {
        m_firstNavigation = false;
        return;
    }
    if (!m_playbackServer)
        return;
    const auto information = ViewerAddress::NavigationOf(*m_playbackServer, url);
    if (m_backButtonType == BackOnRequest && information.navigation)
        ShowToolbar();
    m_toolBar->EnableTool(ID_BACK, CanGoBack());
}

// WebKitGTK keeps a history whatever the web view is told, so an item that
// wants none is never offered a way back.
bool ContentBrowserFrame::CanGoBack() const
{
    // The view is null until StartPresentation, so this also answers for a window still being
    // prepared.
    return m_webView && m_backButtonType != BackNever && m_webView->CanGoBack();
}

void ContentBrowserFrame::webLoaded(wxWebViewEvent& event)
{
    // True only for the first load, so later loads do not pull the focus back to the page.
    if (m_pageBook->GetSelection() != webViewPage) {
        m_pageBook->ChangeSelection(webViewPage);
        // The page takes the keys from the start (a book's arrows turn its
        // pages), not only after a click into it: the web view itself, not
        // the scrolled window the toolkit puts around it.
        gtk_widget_grab_focus(static_cast<GtkWidget*>(m_webView->GetNativeBackend()));
    }
    event.Skip();
}

wxString ContentBrowserFrame::LoadErrorMessage(int code, const wxString& text, const wxString& url)
{
    const wxString lower = text.Lower();
    // An empty result tells webError to show nothing. Both conditions must hold: a text with
    // "plug-in" under another error code is still reported. The text is compared in lower case, so
    // "Plug-in" matches too.
    if (code == wxWEBVIEW_NAV_ERR_OTHER && (lower.Contains("plug-in") || lower.Contains("204")))
        return wxString();
    return wxString::Format(_("Web Error: %s (%d, %s)"), text, code, ViewerAddress::LastPathComponent(url));
}

void ContentBrowserFrame::webError(wxWebViewEvent& event)
{
    event.Skip();
    const wxString message = LoadErrorMessage(event.GetInt(), event.GetString(), event.GetURL());
    if (!message.empty())
        m_infoBar->ShowMessage(message, wxICON_ERROR);
}

void ContentBrowserFrame::webNewWindow(wxWebViewEvent& event)
{
    // A page's request for a new window is loaded in this same view, replacing the current page.
    m_webView->LoadURL(event.GetURL());
}

void ContentBrowserFrame::webMessage(wxWebViewEvent& event)
{
    MacStartPrint(event.GetString());
}

void ContentBrowserFrame::MacStartPrint(const wxString& printInfo)
{
    Print(StdFromWxStr(printInfo));
}

void ContentBrowserFrame::OpenInBrowser(const wxString& url)
{
    WebLink::Open(url);
}

void ContentBrowserFrame::Print(const std::string& printInfo)
{
    // The helper is local and is destroyed when Print returns.
    PDFPrintHelper helper(printInfo);
    helper.startPrint(this);
}
