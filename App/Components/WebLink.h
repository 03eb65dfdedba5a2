#pragma once

#include <wx/string.h>

class wxHyperlinkCtrl;

// Addresses that come from the service or its pages (shop links, share
// pages, news links) reach the user's browser only through here: http and
// https only, handed over without a shell (Platform::WebBrowser). Anything
// else is refused with an error line in the log.
class WebLink {
public:
    // True when the browser was asked to open the address; when no program
    // then takes the page, that is told afterwards, with the address.
    static bool Open(const wxString& address);

    // A click on the link opens its address through Open instead of the
    // toolkit's own launch, which would take any scheme.
    static void Attach(wxHyperlinkCtrl* link);
};
