#include "Components/WebLink.h"

#include "Components/ResourceUtil.h"

#include "Platform/WebBrowser.h"

#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/log.h>

bool WebLink::Open(const wxString& address)
{
    const std::string text = StdFromWxStr(address);
    if (!Platform::WebBrowser::isWebAddress(text)) {
        wxLogError(_("Only web addresses (http and https) are opened: \"%s\""), address);
        return false;
    }
    // Told from the opener's thread: the log hands the message to the
    // main thread, which shows it.
    const auto failed = [address] {
        wxLogError(_("The web page could not be opened. Open this address in a web browser: %s"), address);
    };
    if (!Platform::WebBrowser::open(text, failed)) {
        wxLogError(_("The web browser could not be started for %s"), address);
        return false;
    }
    return true;
}

void WebLink::Attach(wxHyperlinkCtrl* link)
{
    link->Bind(wxEVT_HYPERLINK, [](wxHyperlinkEvent& event) { Open(event.GetURL()); });
}
