// The support request dialog against the service stand-in: the dialog runs
// modally, a modal-dialog hook plays the user's part and answers the boxes
// that follow.

#include "Frames/ErrorDetailDialog.h"
#include "Frames/VPSupportRequestDialog.h"

#include "DialogScript.h"
#include "LogCapture.h"
#include "Screenshot.h"
#include "StandInLibrary.h"
#include "SyntheticInput.h"
#include "WindowSearch.h"
#include "support/Polling.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"

#include "files/ZipArchive.h"
#include "manager/ContentManager.h"
#include "manager/SupportReportCreator.h"
#include "net/NetworkSettings.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Event.h>
#include <Poco/File.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/collpane.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/modalhook.h>
#include <wx/panel.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Zida::ContentManager;

void click(wxWindow* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Lets the events run, from within the dialog's modal loop, until its status
// line reads the text.
bool waitForStatus(VPSupportRequestDialog& dialog, const wxString& text)
{
    return VornTest::waitUntil([&] {
        wxTheApp->Yield(true);
        return dialog.m_statusText->GetLabel() == text;
    }, 30);
}

// What the user typed into the dialog before pressing Send.
struct Input {
    bool consent = true;
    wxString email = "me@example.com";
    wxString message = "The player stops.";
};

void fill(VPSupportRequestDialog& dialog, const Input& input)
{
    dialog.m_consentCheck->SetValue(input.consent);
    dialog.m_emailText->SetValue(input.email);
    dialog.m_messageText->SetValue(input.message);
}

// A system profile that is made only when the test lets it go, so that the
// test can act while the report is being built.
struct HeldProfile {
    Poco::Event entered{Poco::Event::EVENT_MANUALRESET};
    Poco::Event released{Poco::Event::EVENT_MANUALRESET};

    SysInfoReportGenerator::Sources around(SysInfoReportGenerator::Sources sources)
    {
        sources.systemProfile = [this](std::vector<std::string>& lines) {
            entered.set();
            // A bound, should the test never let go.
            released.tryWait(30000);
            lines.push_back("== Held ==");
            return true;
        };
        return sources;
    }

    // Steps that press Send once the dialog is open, then act while its
    // report is being built.
    void sendThen(VornTest::ModalScript& script, VPSupportRequestDialog& dialog, std::function<void()> act)
    {
        script
            .then("send", [&dialog] { return dialog.IsModal(); },
                  [&dialog] {
                      fill(dialog, Input());
                      click(dialog.m_sdbSizerOK);
                  })
            .then("building", [this] { return entered.tryWait(0); }, std::move(act));
    }
};

// Plays the user: once the support request is shown, runs the script on
// it; answers message boxes with OK and notes them; notes error detail
// dialogs, then cancels the support request that stays open after them.
class UserScript : public wxModalDialogHook {
public:
    explicit UserScript(std::function<void(VPSupportRequestDialog&)> script) : script(std::move(script))
    {
        Register();
    }
    ~UserScript() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        if (auto* request = dynamic_cast<VPSupportRequestDialog*>(dialog)) {
            shown = request;
            request->CallAfter([this, request] { script(*request); });
            return wxID_NONE;
        }
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            boxes.push_back(box->GetMessage());
            boxParents.push_back(box->GetParent());
            return wxID_OK;
        }
        if (dynamic_cast<ErrorDetailDialog*>(dialog)) {
            errorTitles.push_back(dialog->GetTitle());
            auto* pane = findChild<wxCollapsiblePane>(dialog);
            errorDetails.push_back(pane ? findChild<wxTextCtrl>(pane)->GetValue() : wxString());
            errorTexts.push_back(shownText(dialog));
            VPSupportRequestDialog* request = shown;
            // After the error the request is open again, idle.
            request->CallAfter([this, request] {
                idleAfterError = request->m_sdbSizerOK->IsEnabled() && request->m_messageText->IsEnabled() &&
                                 !request->m_progressGauge->IsShown() && !request->m_statusText->IsShown();
                request->EndModal(wxID_CANCEL);
            });
            return wxID_OK;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

    static wxString shownText(wxWindow* window)
    {
        wxString text;
        for (wxWindow* child : window->GetChildren()) {
            if (auto* label = dynamic_cast<wxStaticText*>(child))
                text += label->GetLabel();
        }
        return text;
    }

    std::function<void(VPSupportRequestDialog&)> script;
    VPSupportRequestDialog* shown = nullptr;
    std::vector<wxString> boxes;
    std::vector<wxWindow*> boxParents;
    std::vector<wxString> errorTitles;
    std::vector<wxString> errorTexts;
    std::vector<wxString> errorDetails;
    bool idleAfterError = false;
};

std::map<std::string, std::string> entriesOf(const std::string& zipBytes)
{
    std::istringstream data(zipBytes);
    Zida::ZipArchive archive(data);
    std::map<std::string, std::string> entries;
    for (const auto& file : archive.files)
        entries[file.name] = archive.getFileAsString(file.name);
    return entries;
}

// A ready content manager on the stand-in; the report's material comes from
// folders of the test, and its network diagnostics ask the stand-in.
class SupportRequest : public ::testing::Test {
protected:
    SupportRequest()
    {
        VornTest::readyOnStandIn(manager, standIn, dir);
        standIn.route("/diagnostics", VornTest::standInReply(200, "sample", "image/jpeg"));
        const std::string diagnostics = standIn.url("diagnostics");
        Zida::SupportReportCreator::setDiagnosticURLs({diagnostics, diagnostics, diagnostics});
    }

    ~SupportRequest() override
    {
        manager.waitForTasks();
        DeliverPostedEvents();
        Zida::SupportReportCreator::setDiagnosticURLs(diagnosticDefaults);
        Zida::NetworkSettings::defaultSettings().setTimeout(timeout);
    }

    SysInfoReportGenerator::Sources sources()
    {
        SysInfoReportGenerator::Sources sources;
        sources.tempDir = wxString::FromUTF8(temp.path());
        sources.crashDir = wxString::FromUTF8(crashes.path());
        sources.isShiftDown = [] { return false; };
        sources.systemProfile = [](std::vector<std::string>& lines) {
            lines.push_back("== Kernel ==");
            return true;
        };
        return sources;
    }

    // Shows the dialog modally with the user's script; the result of ShowModal.
    int run(UserScript& user, bool crashReport = false)
    {
        VPSupportRequestDialog dialog(nullptr, manager, sources());
        dialog.m_createCrashReport = crashReport;
        const int result = dialog.ShowModal();
        user.shown = nullptr;
        return result;
    }

    // Folders below the temporary folder: the reports' own.
    std::vector<std::string> reportFolders() const
    {
        std::vector<std::string> names;
        Poco::File(temp.path()).list(names);
        return names;
    }

    std::string sentReport(std::size_t index = 0) const
    {
        const auto requests = standIn.accountCopy().supportRequests;
        std::istringstream encoded(requests.at(index)->getValue<std::string>("attachment"));
        Poco::Base64Decoder decoder(encoded);
        return std::string((std::istreambuf_iterator<char>(decoder)), std::istreambuf_iterator<char>());
    }

    VornTest::ServiceStandIn standIn;
    VornTest::TempDir dir;
    VornTest::TempDir temp;
    VornTest::TempDir crashes;
    ContentManager manager;
    const Zida::SupportReportCreator::DiagnosticURLs diagnosticDefaults = Zida::SupportReportCreator::diagnosticURLs();
    const Poco::Timespan timeout = Zida::NetworkSettings::defaultSettings().timeout;
};

TEST_F(SupportRequest, SendsTheDescriptionWithTheReportAndClosesWithTheServiceAnswer)
{
    std::vector<bool> privateFolders;
    UserScript user([&](VPSupportRequestDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Contact Support");
        EXPECT_EQ(dialog.m_sdbSizerOK->GetLabel(), "Send");
        EXPECT_FALSE(dialog.m_progressGauge->IsShown());
        EXPECT_TRUE(dialog.m_emailText->IsShown());
        // Slow enough to find the report's folder while it is sent.
        standIn.setDelay(Poco::Timespan(0, 300 * 1000));
        fill(dialog, Input());
        click(dialog.m_sdbSizerOK);
        // The report is built on the task pool, then sent.
        EXPECT_TRUE(waitForStatus(dialog, "Sending to server..."));
        // Busy while the upload runs: only Cancel is left.
        EXPECT_FALSE(dialog.m_sdbSizerOK->IsEnabled());
        EXPECT_FALSE(dialog.m_emailText->IsEnabled());
        EXPECT_FALSE(dialog.m_consentCheck->IsEnabled());
        EXPECT_TRUE(dialog.m_sdbSizerCancel->IsEnabled());
        EXPECT_TRUE(dialog.m_progressGauge->IsShown());
        // On the white panel, the gauge spans the fields' width.
        EXPECT_EQ(dialog.m_progressGauge->GetSize().x, dialog.m_messageText->GetSize().x);
        const wxImage shot = VornTest::screenshot(dialog);
        VornTest::keepScreenshot(shot, "support-request");
        EXPECT_EQ(VornTest::pixel(shot, dialog.m_panel->GetPosition() + wxPoint(2, 2)), *wxWHITE);
        for (const std::string& name : reportFolders()) {
            struct stat info {};
            ::stat(temp.file(name).c_str(), &info);
            privateFolders.push_back(name.rfind("VP", 0) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 0777) == 0700);
        }
    });
    EXPECT_EQ(run(user), wxID_OK);

    EXPECT_EQ(privateFolders, std::vector<bool>{true}) << "one private folder (0700) while it is sent";
    EXPECT_EQ(user.boxes, std::vector<wxString>{"Thank you, your request was received."});
    const auto requests = standIn.accountCopy().supportRequests;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->getValue<std::string>("email"), "me@example.com");
    EXPECT_EQ(requests[0]->getValue<std::string>("subject"), "Vorn Player: Contact Support");
    EXPECT_EQ(requests[0]->getValue<std::string>("message"), "The player stops.");
    const auto entries = entriesOf(sentReport());
    for (const char* name : {"VornInfo.txt", "SysInfo.spx", "NetDiag.txt", "ContentManager.txt"})
        EXPECT_EQ(entries.count(name), 1u) << name;
    manager.waitForTasks();
    EXPECT_TRUE(reportFolders().empty()) << "the report's folder goes after sending";
}

TEST_F(SupportRequest, AnAnswerWithoutMessageShowsTheDefaultText)
{
    standIn.failOperation("support_request", VornTest::standInReply(200, "{\"url\":\"x\"}"));
    UserScript user([](VPSupportRequestDialog& dialog) {
        fill(dialog, Input());
        click(dialog.m_sdbSizerOK);
    });
    EXPECT_EQ(run(user), wxID_OK);
    EXPECT_EQ(user.boxes, std::vector<wxString>{"Your request was submitted successfully."});
}

// A request that fails leaves the dialog open and idle after the error
// detail dialog; the report's folder goes all the same.
TEST_F(SupportRequest, FailuresShowTheErrorAndKeepTheDialogOpen)
{
    const struct {
        const char* name;
        VornTest::StandInReply reply;
        bool timeOut;
        const char* shown;   // part of the message
        bool withDetails;    // network diagnostics in the details pane
    } cases[] = {
        {"refusal", VornTest::ServiceStandIn::serviceError(500, "Your account may not contact support."), false,
         "Your account may not contact support.", false},
        {"not the service", VornTest::standInReply(502, "<html>bad gateway</html>", "text/html"), false,
         "Bad Gateway", true},
        // A reply that does not parse is the service's failure, as a cut one is.
        {"broken answer", VornTest::standInReply(200, "{\"message\": [", "application/json"), false, "", true},
        {"time-out", VornTest::standInReply(200, "{}"), true, "Timeout", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        standIn.clearFailures();
        if (!row.timeOut)
            standIn.failOperation("support_request", row.reply);
        UserScript user([&](VPSupportRequestDialog& dialog) {
            if (row.timeOut) {
                // Slower than the client waits, from now on: the version
                // check of the opening is over.
                Zida::NetworkSettings::defaultSettings().setTimeout(Poco::Timespan(0, 200 * 1000));
                standIn.setDelay(Poco::Timespan(0, 600 * 1000));
            }
            fill(dialog, Input());
            click(dialog.m_sdbSizerOK);
        });
        EXPECT_EQ(run(user), wxID_CANCEL);
        standIn.setDelay(Poco::Timespan());
        Zida::NetworkSettings::defaultSettings().setTimeout(timeout);

        EXPECT_TRUE(user.boxes.empty());
        ASSERT_EQ(user.errorTexts.size(), 1u);
        EXPECT_EQ(user.errorTitles[0], "Error");
        EXPECT_TRUE(user.errorTexts[0].Contains(row.shown)) << user.errorTexts[0];
        EXPECT_FALSE(user.errorTexts[0].empty());
        EXPECT_EQ(user.errorDetails[0].Contains("Testing connection to: Service"), row.withDetails)
            << user.errorDetails[0];
        EXPECT_TRUE(user.idleAfterError);
        manager.waitForTasks();
        EXPECT_TRUE(reportFolders().empty());
    }
}

TEST_F(SupportRequest, CancelDuringTheUploadEndsAtOnceAndTheLateAnswerIsDropped)
{
    UserScript user([&](VPSupportRequestDialog& dialog) {
        standIn.setDelay(Poco::Timespan(0, 300 * 1000));
        fill(dialog, Input());
        click(dialog.m_sdbSizerOK);
        EXPECT_TRUE(waitForStatus(dialog, "Sending to server..."));
        click(dialog.m_sdbSizerCancel);
    });
    EXPECT_EQ(run(user), wxID_CANCEL);
    // The request runs to its end unseen: no box for a window that is gone.
    manager.waitForTasks();
    DeliverPostedEvents();
    EXPECT_TRUE(user.boxes.empty());
    EXPECT_TRUE(user.errorTexts.empty());
    EXPECT_EQ(standIn.accountCopy().supportRequests.size(), 1u);
    EXPECT_TRUE(reportFolders().empty());
}

// The report is built on the task pool: the dialog's loop runs meanwhile (the
// script's steps are run by a timer), busy, its gauge showing progress.
TEST_F(SupportRequest, TheDialogRunsOnWhileTheReportIsBuiltAndThenSendsIt)
{
    HeldProfile profile;
    VPSupportRequestDialog dialog(nullptr, manager, profile.around(sources()));
    VornTest::MessageBoxAnswers boxes;
    bool busyWhileBuilding = false;
    std::size_t foldersWhileBuilding = 0;
    int turns = 0;
    VornTest::ModalScript script;
    profile.sendThen(script, dialog, [&] {
        busyWhileBuilding = dialog.m_statusText->GetLabel() == "Collecting Information..." &&
                            dialog.m_progressGauge->IsShownOnScreen() && !dialog.m_sdbSizerOK->IsEnabled() &&
                            dialog.m_sdbSizerCancel->IsEnabled();
        foldersWhileBuilding = reportFolders().size();
    });
    // A few more turns of the loop, so that the busy window is painted.
    script.then("painted", [&] { return ++turns > 10; },
                [&] {
                    VornTest::keepScreenshot(VornTest::screenshot(dialog), "support-request-building");
                    profile.released.set();
                });
    script.start();
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(script.finished()) << "stalled at " << script.stalledAt();
    EXPECT_TRUE(busyWhileBuilding);
    EXPECT_EQ(foldersWhileBuilding, 1u);
    EXPECT_EQ(boxes.messages(), std::vector<wxString>{"Thank you, your request was received."});
    ASSERT_EQ(standIn.accountCopy().supportRequests.size(), 1u);
    const auto entries = entriesOf(sentReport());
    ASSERT_EQ(entries.count("SysInfo.spx"), 1u);
    EXPECT_EQ(entries.at("SysInfo.spx"), "== Held ==\r\n");
    manager.waitForTasks();
    EXPECT_TRUE(reportFolders().empty());
}

// Cancel while the report is built closes the dialog at once; the build ends
// unseen, nothing is sent and its folder goes with it.
TEST_F(SupportRequest, CancelWhileTheReportIsBuiltSendsNothingAndLeavesNoFolder)
{
    HeldProfile profile;
    VornTest::MessageBoxAnswers boxes;
    {
        VPSupportRequestDialog dialog(nullptr, manager, profile.around(sources()));
        VornTest::ModalScript script;
        profile.sendThen(script, dialog, [&] { click(dialog.m_sdbSizerCancel); });
        script.start();
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(script.finished()) << "stalled at " << script.stalledAt();
    }
    // The build still holds its report until it ends.
    EXPECT_EQ(reportFolders().size(), 1u);
    profile.released.set();
    manager.waitForTasks();
    DeliverPostedEvents();
    EXPECT_TRUE(reportFolders().empty());
    EXPECT_TRUE(standIn.accountCopy().supportRequests.empty());
    EXPECT_TRUE(boxes.shown.empty());
}

// Without a folder for the report the dialog stays busy: only Cancel is
// left, and nothing is sent.
TEST_F(SupportRequest, AReportFolderThatCannotBeMadeLeavesOnlyCancel)
{
    VornTest::LogCapture log;
    SysInfoReportGenerator::Sources blocked = sources();
    blocked.tempDir = wxString::FromUTF8(dir.write("not-a-folder", "a file"));
    VPSupportRequestDialog dialog(nullptr, manager, blocked);
    bool onlyCancel = false;
    VornTest::ModalScript script;
    script.then("send", [&dialog] { return dialog.IsModal(); },
                [&] {
                    fill(dialog, Input());
                    click(dialog.m_sdbSizerOK);
                    onlyCancel = !dialog.m_sdbSizerOK->IsEnabled() && !dialog.m_emailText->IsEnabled() &&
                                 !dialog.m_messageText->IsEnabled() && dialog.m_statusText->IsShown() &&
                                 dialog.m_progressGauge->IsShown() && dialog.m_sdbSizerCancel->IsEnabled();
                    click(dialog.m_sdbSizerCancel);
                });
    script.start();
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(script.finished()) << "stalled at " << script.stalledAt();
    EXPECT_TRUE(onlyCancel);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"Could not create file"});
    manager.waitForTasks();
    EXPECT_TRUE(standIn.accountCopy().supportRequests.empty());
}

// A temporary folder on a disk that is full before the content manager
// starts its threads, so that they see the disk too.
struct FullTemporaryDisk {
    VornTest::TempDir top;
    VornTest::SmallDisk disk{top.path() + "/tmp", 64 * 1024};
    FullTemporaryDisk()
    {
        if (disk.mounted())
            disk.fill();
    }
};

class SupportRequestOnFullDisk : public FullTemporaryDisk, public SupportRequest {
};

// With the temporary folder full the report cannot be written: the error
// says so and why, not just the report's file name.
TEST_F(SupportRequestOnFullDisk, SaysTheReportCouldNotBeWrittenForAFullDisk)
{
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    VornTest::LogCapture log;
    SysInfoReportGenerator::Sources full = sources();
    full.tempDir = wxString::FromUTF8(disk.folder());
    UserScript* watched = nullptr;
    UserScript user([&](VPSupportRequestDialog& dialog) {
        fill(dialog, Input());
        click(dialog.m_sdbSizerOK);
        // An error of the report's build leaves the dialog open; one of
        // its upload closes it through the error detail dialog.
        VornTest::waitUntil([&] {
            wxTheApp->Yield(true);
            return !log.errors().empty() || !watched->errorTexts.empty() || !dialog.IsModal();
        }, 60);
        if (dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    });
    watched = &user;
    VPSupportRequestDialog dialog(nullptr, manager, full);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    manager.waitForTasks();
    DeliverPostedEvents();
    std::vector<std::string> shown = log.errors();
    for (const wxString& text : user.errorTexts)
        shown.push_back(text.ToStdString());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("The support report could not be written"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("the disk is full"), std::string::npos) << shown[0];
    EXPECT_TRUE(standIn.accountCopy().supportRequests.empty());
}

TEST_F(SupportRequest, InputIsCheckedBeforeAnythingIsCollected)
{
    const struct {
        Input input;
        const char* error; // null: accepted
    } cases[] = {
        {{false, "", ""}, "You need to allow collection of support information."},
        {{true, "", "text"}, "Email address is required."},
        {{true, "me@example.com", ""}, "Request text cannot be empty."},
        {{true, " ", "   "}, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.error ? row.error : "accepted");
        VornTest::LogCapture log;
        bool busy = false;
        UserScript user([&](VPSupportRequestDialog& dialog) {
            fill(dialog, row.input);
            click(dialog.m_sdbSizerOK);
            busy = !dialog.m_sdbSizerOK->IsEnabled();
            if (!busy)
                dialog.EndModal(wxID_CANCEL);
        });
        const int result = run(user);
        if (row.error) {
            EXPECT_EQ(result, wxID_CANCEL);
            EXPECT_FALSE(busy);
            EXPECT_EQ(log.errors(), std::vector<std::string>{row.error});
            EXPECT_TRUE(reportFolders().empty());
        } else {
            EXPECT_EQ(result, wxID_OK);
            EXPECT_TRUE(log.errors().empty());
        }
    }
    EXPECT_EQ(standIn.accountCopy().supportRequests.size(), 1u);
}

// Real clicks: Send without the consent is refused; a click on the consent
// ticks it.
TEST_F(SupportRequest, RealClicksOnSendAndTheConsent)
{
    VornTest::LogCapture log;
    VPSupportRequestDialog dialog(nullptr, manager, sources());
    dialog.Show();
    const auto settle = [](const std::function<bool()>& condition) {
        return VornTest::waitUntil([&] {
            wxTheApp->Yield(true);
            return condition();
        });
    };
    ASSERT_TRUE(settle([&] { return dialog.m_sdbSizerOK->IsShownOnScreen(); }));
    wxUIActionSimulator mouse;
    const auto clickOn = [&](wxWindow* window, int x) {
        const wxRect rect = window->GetScreenRect();
        const wxPoint target(rect.x + x, rect.y + rect.height / 2);
        mouse.MouseMove(target);
        settle([&] { return wxGetMousePosition() == target; });
        mouse.MouseClick();
    };
    dialog.m_messageText->SetValue("Help");
    clickOn(dialog.m_sdbSizerOK, dialog.m_sdbSizerOK->GetSize().x / 2);
    EXPECT_TRUE(settle([&] { return !log.errors().empty(); }));
    EXPECT_EQ(log.errors(), std::vector<std::string>{"You need to allow collection of support information."});
    clickOn(dialog.m_consentCheck, 8);
    EXPECT_TRUE(settle([&] { return dialog.m_consentCheck->IsChecked(); }));
    dialog.Hide();
    EXPECT_TRUE(standIn.accountCopy().supportRequests.empty());
}

// Where the X server really shows a top-level window: the toolkit's own
// idea of a window's position is what it asked for, not what the server did.
wxRect placedOnScreen(wxWindow& window)
{
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(window.GetHandle()), &x, &y);
    return wxRect(wxPoint(x, y), window.GetSize());
}

wxPoint centreOf(const wxRect& rect)
{
    return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

// Runs until the dialog shows with its centre near the point, within a
// deadline; whether it came there.
bool showsCentredAt(VPSupportRequestDialog& dialog, const std::function<wxPoint()>& centre)
{
    return VornTest::waitUntil([&] {
        wxTheApp->Yield(true);
        if (!dialog.IsShownOnScreen())
            return false;
        const wxPoint shown = centreOf(placedOnScreen(dialog));
        const wxPoint meant = centre();
        return std::abs(shown.x - meant.x) <= 2 && std::abs(shown.y - meant.y) <= 2;
    }, 10);
}

// The test displays have no window manager to place a dialog: it shows
// where the program puts it.
TEST_F(SupportRequest, OpensCentredOverItsWindow)
{
    wxFrame parent(nullptr, wxID_ANY, "Library", wxPoint(420, 260), wxSize(700, 500));
    parent.Show();
    ASSERT_TRUE(VornTest::waitUntil([&] {
        wxTheApp->Yield(true);
        return parent.IsShownOnScreen() && placedOnScreen(parent).GetPosition() == wxPoint(420, 260);
    }));
    VPSupportRequestDialog dialog(&parent, manager, sources());
    dialog.Show();
    EXPECT_TRUE(showsCentredAt(dialog, [&] { return centreOf(placedOnScreen(parent)); }))
        << "dialog at " << placedOnScreen(dialog).x << "," << placedOnScreen(dialog).y;
    dialog.Hide();
}

// After a crash there is no window yet: the dialog shows in the middle of
// the screen.
TEST_F(SupportRequest, WithoutAWindowOpensCentredOnTheScreen)
{
    VPSupportRequestDialog dialog(nullptr, manager, sources());
    dialog.Show();
    EXPECT_TRUE(showsCentredAt(dialog, [] { return centreOf(wxGetClientDisplayRect()); }))
        << "dialog at " << placedOnScreen(dialog).x << "," << placedOnScreen(dialog).y;
    dialog.Hide();
}

// The dialog is as tall as its fields: no empty band between the consent
// and the buttons, whether the e-mail field shows or not.
TEST_F(SupportRequest, FitsItsFieldsWithoutAGapBelowTheConsent)
{
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        if (signedIn) {
            const VornTest::ServiceAccount account = standIn.accountCopy();
            manager.login(account.user, account.password);
            manager.waitForTasks();
        }
        ASSERT_EQ(signedIn, manager.hasUserCredentials());
        VPSupportRequestDialog dialog(nullptr, manager, sources());
        dialog.Show();
        ASSERT_TRUE(VornTest::waitUntil([&] {
            wxTheApp->Yield(true);
            return dialog.m_sdbSizerOK->IsShownOnScreen();
        }));
        const int consentBottom = dialog.m_consentCheck->GetScreenRect().GetBottom();
        const int panelBottom = dialog.m_panel->GetScreenRect().GetBottom();
        // The consent's own border, and a pixel's rounding.
        EXPECT_LE(panelBottom - consentBottom, 6) << "consent ends at " << consentBottom << ", its panel at "
                                                  << panelBottom;
        EXPECT_GE(dialog.GetSize().x, 400);
        dialog.Hide();
    }
}

// Signed in, the account's address is known: no e-mail field, an empty
// address is sent; and neither the proxy password nor the sign-in's
// password or tokens are in the report.
TEST_F(SupportRequest, SignedInTheReportHoldsNoSecret)
{
    const VornTest::ServiceAccount account = standIn.accountCopy();
    manager.login(account.user, account.password);
    manager.waitForTasks();
    ASSERT_TRUE(manager.hasUserCredentials());
    Zida::NetworkSettings& settings = Zida::NetworkSettings::defaultSettings();
    settings.setProxy(false, "proxy.example", 3128, "proxy-user", "proxy-secret-42");

    bool emailShown = true;
    UserScript user([&](VPSupportRequestDialog& dialog) {
        emailShown = dialog.m_emailText->IsShown();
        fill(dialog, {true, "", "Help"});
        click(dialog.m_sdbSizerOK);
    });
    const int result = run(user);
    settings.setProxy(false, "", 80, "", "");
    EXPECT_EQ(result, wxID_OK);
    EXPECT_FALSE(emailShown);

    const auto requests = standIn.accountCopy().supportRequests;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->getValue<std::string>("email"), "");
    std::string everything;
    for (const auto& [name, text] : entriesOf(sentReport()))
        everything += name + "\n" + text + "\n";
    EXPECT_NE(everything.find("Account: reader@example.com"), std::string::npos);
    EXPECT_NE(everything.find("proxy-user"), std::string::npos) << "the proxy itself is described";
    for (const std::string& secret :
         {std::string("proxy-secret-42"), account.password, account.accessToken, account.refreshToken})
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
}

} // namespace
