// A second instance as the application's start-up runs it, without windows:
// parses the application's command line, asks the single-instance test and,
// when another instance runs, forwards the disc path and then the file
// action to it over the local IPC.
// Ends with 0 when everything was forwarded, 1 when no other instance runs
// (the process would start in full), 2 when forwarding failed, 3 on a
// command-line error.

#include "Shell/AppCommandLine.h"
#include "Shell/ApplicationInfo.h"
#include "Components/ResourceUtil.h"
#include "Shell/VornInstanceChecker.h"
#include "Shell/VornMoviesAppServer.h"

#include "Front/InstanceHandOver.h"
#include "Platform/LocalMessageClient.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/init.h>

namespace {

// One request, without waiting for an instance that does not listen yet.
bool send(const wxString& service, const InstanceHandOver::Request& request)
{
    return Platform::sendLocalMessage(StdFromWxStr(service), InstanceHandOver::messageOf(request)) ==
        Platform::LocalReply::Executed;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit(argc, argv);
    // The initializer makes a console application object: wxTheApp would cast
    // it to the windowed application class it is not.
    wxApp::GetInstance()->SetAppName(wxStrFromStd(ApplicationInfo::DISPLAY_NAME));
    wxCmdLineParser parser(argc, argv);
    parser.AddSwitch("sur", "softwareupdate_restart", "Restart after software update");
    AppCommandLine::Describe(parser);
    if (parser.Parse(false) != 0)
        return 3;
    const AppCommandLine::Request request = AppCommandLine::Read(parser);

    VornInstanceChecker checker;
    if (!checker.IsAnotherInstanceRunning(parser.Found("sur")))
        return 1;
    const wxString service = VornMoviesAppServer::GetServiceName();
    bool forwarded = true;
    if (!request.discPath.empty())
        forwarded = send(service, {InstanceHandOver::Request::Kind::ContentDisc, {}, StdFromWxStr(request.discPath)}) &&
            forwarded;
    if (!request.file.empty())
        forwarded = send(service, {InstanceHandOver::Request::Kind::LocalFileAction, StdFromWxStr(request.action),
                                   StdFromWxStr(request.file)}) &&
            forwarded;
    return forwarded ? 0 : 2;
}
