#pragma once

#include <functional>
#include <string>

namespace Platform {

// Opens web pages in the user's default browser. Only http and https
// addresses are handed on: addresses come from the service and its pages,
// and another scheme (file:, a desktop handler's own) could make the desktop
// open or run something local. The address goes to "xdg-open" as one
// argument of its own, never through a shell.
class WebBrowser {
public:
    // True for an absolute http or https address with a host and without
    // blanks or control characters.
    static bool isWebAddress(const std::string& address);

    // False, without starting anything, for an address that is no web
    // address, and when the opener cannot be started. The opener gets the
    // address as it came, its scheme in lower case. Once the opener has
    // ended with a failure (no program on the desktop took the page),
    // whenFailed runs, on a thread of its own; an opener that runs on (a
    // browser it runs in its place) has not failed.
    static bool open(const std::string& address, std::function<void()> whenFailed = {});
};

} // namespace Platform
