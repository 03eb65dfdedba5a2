#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWebView;
class wxWindow;

// Creates the web views of the generated layouts, and turns a view into one
// that may show markup from outside without running it.
class WebViewHelper {
public:
    // Makes the process's web views draw without accelerated compositing,
    // unless the user's environment says otherwise
    // (WEBKIT_DISABLE_COMPOSITING_MODE), so that what another window
    // uncovers is drawn again. Called once at the start of the process,
    // before any other thread runs: changing the environment can move it
    // under a thread that reads it.
    static void PrepareProcess();

    // The toolkit's web view for the backend; null when the toolkit has none.
    // Every web view of the application is made here. The flag has no effect.
    static wxWebView* NewWebView(wxWindow* parent, int id, const wxString& url, const wxPoint& pos,
                                 const wxSize& size, const wxString& backend, long style, const wxString& name,
                                 bool flag);

    // Switches the scripts of the pages off in the view (WebKitGTK's own
    // setting; wxWebView has none); scripts the application runs in the
    // view still run. False when the view is not WebKitGTK's.
    static bool DisableScripts(wxWebView* view);
    // Leaves what is dropped on the view to its window's own drop target:
    // WebKitGTK takes a dropped file as the view's next page, so a drop on
    // a view that only shows a text was taken and then ignored. False when
    // the view is not WebKitGTK's.
    static bool LeaveDropsToWindow(wxWebView* view);
    // Whether the view runs the scripts of its pages; false for a view that
    // is not WebKitGTK's.
    static bool ScriptsEnabled(wxWebView* view);
    // Makes the view draw its page anew once it shows again after it was
    // hidden. WebKit lets go of the drawing of a view hidden for some
    // seconds and asks its page for a new one only when the view's size
    // changes, so a view shown again at its old size stayed blank until it
    // was resized: it is given another height for a moment. False when the
    // view is not WebKitGTK's or does not show.
    static bool DrawAnew(wxWebView* view);
    // Lets the view's pages post messages to the application with
    // window.webkit.messageHandlers.<name>.postMessage(text); each comes as
    // the view's wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED. Unlike the toolkit's
    // own registration, this runs no script and so never waits in a loop of
    // its own for the page: a close of the window handled in that loop
    // destroyed the window under its caller. False when the view is not
    // WebKitGTK's or the name is taken.
    static bool AddMessageHandler(wxWebView* view, const wxString& name);
};
