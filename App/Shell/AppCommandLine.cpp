/*
 * Declares the application's own options to the toolkit's parser and, once it has parsed, turns
 * them into a Request. Both halves share only the option names, so a name changed in one must
 * change in the other.
 */
#include "Shell/AppCommandLine.h"

#include "Front/FrontCommandLine.h"

#include <wx/cmdline.h>
#include <wx/intl.h>

void AppCommandLine::Describe(wxCmdLineParser& parser)
{
    parser.AddOption("contentdisc", wxEmptyString, wxEmptyString);
    parser.AddOption("f", "file", _("Local filename"));
    parser.AddOption("a", "action", _("Start specified action with file (play|burn|export)"));
    parser.AddSwitch("s", "standalone", "Launch in place");
    parser.AddLongOption(FrontCommandLine::NOT_ANSWERING_OPTION, wxEmptyString, wxCMD_LINE_VAL_STRING,
                         wxCMD_LINE_HIDDEN);
    parser.AddParam(_("Local filename"), wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
}

AppCommandLine::Request AppCommandLine::Read(const wxCmdLineParser& parser)
{
    Request request;
    request.standalone = parser.Found("s");
    wxString unanswered;
    if (parser.Found(FrontCommandLine::NOT_ANSWERING_OPTION, &unanswered))
        request.unanswered = FrontCommandLine::unansweredNamed(unanswered.ToStdString());
    parser.Found("contentdisc", &request.discPath);
    // An action given with an empty value counts as not given.
    if (!parser.Found("a", &request.action) || request.action.empty())
        request.action = "play";
    // With "-f a.mpg b.mpg" the file is a.mpg; the parameter counts only when the option is
    // missing or empty.
    if ((!parser.Found("f", &request.file) || request.file.empty()) && parser.GetParamCount() > 0)
        request.file = parser.GetParam(0);
    return request;
}
