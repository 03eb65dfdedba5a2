#pragma once

#include "Layouts/BrowserFrame.h"

#include <wx/string.h>

class wxPanel;
class wxWebView;
class wxWebViewEvent;

namespace Zida {
class ContentItemData;
class PlaybackHTTPServer;
}

// The window in which packages and e-books are shown as web pages from the
// local playback server. Every navigation is checked with the server: a
// document opens in its viewer page instead, an outside address goes to the
// user's browser, "vpreader://close" closes the window. A back button is
// shown on pages that ask for one, load errors appear in the info bar, and a
// page may ask for a PDF document to be printed through the script message
// handler "vornplayer".
class ContentBrowserFrame : public BrowserFrame
{
public:
    enum { ID_BACK = 5122 };
    // Kinds of back button an item asks for with its metadata "BackButtonType".
    enum BackButtonType { BackOnRequest = 0, BackAlways = 1, BackNever = 2 };

    ContentBrowserFrame(wxWindow* parent, const Zida::PlaybackHTTPServer* server);

    void SetContentItemData(Zida::ContentItemData* data);
    void SetStartURL(const wxString& url);
    void StartPresentation();

    void ResetToolbar();
    void ShowToolbar();
    void HideToolbar();

    // Prints the PDF document that the print information names.
    void MacStartPrint(const wxString& printInfo);

    wxPanel* m_startPanel;
    const Zida::PlaybackHTTPServer* m_playbackServer;

    wxWebView* webView() const { return m_webView; }

    // What the info bar says about a failed load; empty for failures that
    // are not the user's concern (a plug-in took the load over, an empty
    // answer).
    static wxString LoadErrorMessage(int code, const wxString& text, const wxString& url);
    int backButtonType() const { return m_backButtonType; }

protected:
    void OnWindowActivate(wxActivateEvent& event) override;
    void OnBackBtnClicked(wxCommandEvent& event);
    // Ctrl+W closes the window once it can be closed, also while the first
    // page loads and the start panel, not the web view, has the keys.
    void OnCharHook(wxKeyEvent& event);

    void webNavigating(wxWebViewEvent& event);
    void webNavigated(wxWebViewEvent& event);
    void webLoaded(wxWebViewEvent& event);
    void webError(wxWebViewEvent& event);
    void webNewWindow(wxWebViewEvent& event);
    void webMessage(wxWebViewEvent& event);

    // Opens an address outside the application; overridden by tests.
    virtual void OpenInBrowser(const wxString& url);
    // Prints a page's print information; overridden by tests.
    virtual void Print(const std::string& printInfo);

private:
    bool CanGoBack() const;

    int m_backButtonType = BackOnRequest;
    Zida::ContentItemData* m_itemData = nullptr;
    bool m_firstNavigation = true;
    wxWebView* m_webView = nullptr;
    wxString m_startURL;
};
