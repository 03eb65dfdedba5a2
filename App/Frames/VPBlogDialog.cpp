/*
 * Pages through a private copy of the news posts in a web view. SetPostList takes the copy and
 * shows the first post, and the Previous and Next handlers go through DisplayPost as well, which
 * keeps index, buttons and loaded address in step. Where there is nothing to load, ShowNote puts a
 * short page of its own in the view. Navigation and new windows pass through the two web view
 * handlers.
 */
#include "Frames/VPBlogDialog.h"

#include "Components/WebLink.h"
#include "Components/ResourceUtil.h"

#include "Platform/WebBrowser.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/webview.h>

VPBlogDialog::VPBlogDialog(wxWindow* parent)
    : BlogDialog(parent, wxID_ANY, _("News"), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxMAXIMIZE_BOX | wxRESIZE_BORDER)
{
    // The size is in dialog units, which scale with the dialog's font.
    SetClientSize(ConvertDialogToPixels(wxSize(260, 300)));
    Centre(wxBOTH);
    // The dialog has no Cancel button: Escape is its Close, also while the
    // post's page has the keyboard.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE)
            Close(false);
        else
            event.Skip();
    });
    if (m_webView != nullptr) {
        m_webView->Bind(wxEVT_WEBVIEW_NEWWINDOW, &VPBlogDialog::OnWebViewNewWindow, this);
        m_webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &VPBlogDialog::OnWebViewNavigating, this);
    }
}

void VPBlogDialog::SetPostList(const Zida::BlogPostList* list)
{
    // The posts are held in the dialog's own vector, so the list need not live on after this call.
    // A null list counts as an empty one.
    m_posts = list != nullptr ? list->posts() : std::vector<Zida::BlogPost>();
    const bool paging = m_posts.size() > 1;
    m_prevButton->Show(paging);
    m_nextButton->Show(paging);
    (paging ? m_nextButton : m_closeButton)->SetDefault();
    Layout();
    if (m_posts.empty()) {
        ShowNote(_("There is no news."));
        return;
    }
    DisplayPost(0);
}

void VPBlogDialog::DisplayPost(int index)
{
    // The button handlers pass the neighbouring index unchecked, such as -1 from the first post,
    // and rely on this test.
    if (index < 0 || index >= static_cast<int>(m_posts.size()))
        return;
    // Set before the address is checked, so that the user can page past a post that cannot be
    // shown. With three posts, index 0 disables Previous and index 2 disables Next.
    m_currentIndex = index;
    m_prevButton->Enable(index > 0);
    m_nextButton->Enable(index < static_cast<int>(m_posts.size()) - 1);
    const std::string& address = m_posts[static_cast<size_t>(index)].internalURL;
    if (!Platform::WebBrowser::isWebAddress(address)) {
        ShowNote(_("This news post cannot be shown."));
        return;
    }
    m_displayedAddress = wxStrFromStd(address);
    if (m_webView != nullptr)
        m_webView->LoadURL(m_displayedAddress);
}

void VPBlogDialog::ShowNote(const wxString& text)
{
    // A note is not a post's page, so no address may remain from the post shown before.
    m_displayedAddress.clear();
    // The text is put into the markup unescaped; callers must pass plain words without HTML
    // characters.
    if (m_webView != nullptr)
        m_webView->SetPage("<html><body><p>" + text + "</p></body></html>", wxEmptyString);
}

void VPBlogDialog::OnPrevBtnClicked(wxCommandEvent&)
{
    DisplayPost(m_currentIndex - 1);
}

void VPBlogDialog::OnNextBtnClicked(wxCommandEvent&)
{
    DisplayPost(m_currentIndex + 1);
}

void VPBlogDialog::OnCloseBtnClicked(wxCommandEvent&)
{
    Close(false);
}

void VPBlogDialog::OnWebViewNewWindow(wxWebViewEvent& event)
{
    WebLink::Open(event.GetURL());
    // Vetoed whether or not the address was opened, so the view makes no window of its own.
    event.Veto();
}

void VPBlogDialog::OnWebViewNavigating(wxWebViewEvent& event)
{
    // Pages may move within the web: the posts' own links. Nothing local.
    const std::string address = StdFromWxStr(event.GetURL());
    // The rfind call from position 0 is a prefix test. Addresses beginning with "about:" are let
    // through because a page set from a string can be reported under one.
    if (!Platform::WebBrowser::isWebAddress(address) && address.rfind("about:", 0) != 0)
        event.Veto();
}
