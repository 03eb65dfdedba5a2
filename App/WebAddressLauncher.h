#pragma once

#include <wx/string.h>

#include <functional>
#include <vector>

// Opens addresses that come from outside (item descriptions, the service's
// recommendations) in the user's web browser. Only http and https addresses
// with a host are opened; the browser is started through xdg-open with the
// address as one argument, never through a shell.
class WebAddressLauncher {
public:
    // Starts a program from its argument vector; true when it started.
    using Runner = std::function<bool(const std::vector<wxString>& arguments)>;

    // The address as it will be handed on, or empty when it is not an http or
    // https address with a host.
    static wxString CheckedWebAddress(const wxString& url);
    // False when the address is refused or the browser could not be started.
    static bool Open(const wxString& url);
    // Replaces the program start (tests); an empty runner restores xdg-open.
    static void SetRunner(Runner runner);
};
