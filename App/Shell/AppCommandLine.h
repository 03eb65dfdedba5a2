#pragma once

#include "Front/FrontCommandLine.h"

#include <wx/string.h>

#include <optional>

class wxCmdLineParser;

// The application's own command line: a content disc path, a file action
// (file and action), the standalone switch and one optional file parameter.
// The toolkit's and the updater's entries are added by their own classes.
class AppCommandLine {
public:
    // What one parsed command line asks for.
    struct Request {
        bool standalone = false;
        wxString discPath;
        // "play" unless the action option names another (passed on unchecked).
        wxString action;
        // The option "f", else the parameter; empty when neither was given.
        wxString file;
        // The front found that the running instance does not answer: this
        // start only tells the user so, and what became of the request.
        std::optional<FrontCommandLine::Unanswered> unanswered;
    };

    // Adds the entries after those already in the parser.
    static void Describe(wxCmdLineParser& parser);
    // Reads a parser that has parsed successfully.
    static Request Read(const wxCmdLineParser& parser);
};
