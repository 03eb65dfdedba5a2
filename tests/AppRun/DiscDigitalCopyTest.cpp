// A disc whose meta file offers a digital copy: the redeem dialog with the
// disc's code, the copy's import into the library once the code's catalogue
// update has ended, and what happens when the code is refused, the service
// fails, the user cancels or the disc goes before the import; in the running
// application against the service stand-in, with a folder shaped like such
// a disc.

#include "AppRun.h"

#include "Layouts/DigtialCopyResultDialog.h"
#include "Frames/VPBlogDialog.h"
#include "Frames/VPRedeemCodeDialog.h"
#include "Frames/VPSignInDialog.h"
#include "Frames/VornMoviesContentList.h"
#include "Shell/VornMoviesApp.h"

#include "files/ZipArchiveFile.h"
#include "files/ZipCreator.h"
#include "item/ContentItem.h"
#include "manager/ContentManager.h"
#include "support/service/ServiceStandIn.h"

#include <Poco/File.h>
#include <Poco/Path.h>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/textctrl.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using VornTest::AppRun;
using Zida::ContentItem;
using Zida::ContentManager;

// The project the disc's code unlocks, and its content id in the catalogue.
const int DiscProject = 7;
const char* const DiscContentId = "9000000007";
const char* const DiscCode = "DISC-7";

std::string utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    Poco::File(Poco::Path(path).parent()).createDirectories();
    std::ofstream(path, std::ios::binary) << bytes;
}

// A DVD-Video archive the library can open.
std::string dvdArchive()
{
    const std::string version = "<versioninfo><videoformat>MPEG2</videoformat><audioformat>AAC</audioformat></versioninfo>";
    std::ostringstream out;
    {
        Zida::ZipCreator zip(out, true);
        zip.addEntry("Version.xml", version.size(), Zida::ZipArchiveFile::COMPRESSION_STORED);
        zip << version;
        zip.close();
    }
    return out.str();
}

// The dialog's white content panel with dark text in it, on the screen.
bool showsPrompt(const wxImage& screen, wxRect dialog)
{
    if (!screen.IsOk())
        return false;
    dialog.Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
    int white = 0;
    int dark = 0;
    int probes = 0;
    for (int y = dialog.y; y < dialog.GetBottom(); y += 2) {
        for (int x = dialog.x; x < dialog.GetRight(); x += 2) {
            const int sum = screen.GetRed(x, y) + screen.GetGreen(x, y) + screen.GetBlue(x, y);
            white += sum == 3 * 255;
            dark += sum < 3 * 100;
            ++probes;
        }
    }
    return probes > 0 && white > probes / 4 && dark > 20;
}

void press(wxDialog& dialog, int id)
{
    auto* button = wxDynamicCast(dialog.FindWindow(id), wxButton);
    ASSERT_NE(nullptr, button);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Lets the redeem dialog show and plays the user in it; answers message
// boxes with OK and the digital copy's result with Cancel (no desktop
// links), noting everything.
class DiscDialogs : public wxModalDialogHook {
public:
    DiscDialogs() { Register(); }
    ~DiscDialogs() override { Unregister(); }

    // Runs inside the redeem dialog's modal loop once it shows; again after
    // each message box the dialog shows (what the box said is the last of
    // boxes).
    std::function<void(VPRedeemCodeDialog&)> inRedeem;
    // Runs inside the sign-in dialog's modal loop once it shows; without
    // it the sign-in is cancelled.
    std::function<void(VPSignInDialog&)> inSignIn;

    std::vector<wxString> codes;   // in the redeem dialog as it opened
    std::vector<wxString> boxes;   // message boxes
    std::vector<wxString> others;  // any other dialog's class
    int results = 0;               // the digital copy's result dialogs
    int news = 0;                  // the news dialogs
    wxWindow* redeemParent = nullptr;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* redeem = dynamic_cast<VPRedeemCodeDialog*>(dialog)) {
            codes.push_back(redeem->m_codeTextCtrl->GetValue());
            redeemParent = redeem->GetParent();
            m_redeem = redeem;
            redeem->CallAfter([this, redeem] { inRedeem(*redeem); });
            return wxID_NONE;
        }
        if (auto* signIn = dynamic_cast<VPSignInDialog*>(dialog); signIn != nullptr && inSignIn) {
            signIn->CallAfter([this, signIn] { inSignIn(*signIn); });
            return wxID_NONE;
        }
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            boxes.push_back(box->GetMessage());
            if (VPRedeemCodeDialog* redeem = m_redeem)
                redeem->CallAfter([this, redeem] { inRedeem(*redeem); });
            return wxID_OK;
        }
        if (dynamic_cast<DigtialCopyResultDialog*>(dialog) != nullptr) {
            ++results;
            return wxID_CANCEL;
        }
        // A sign-in opens the account's unread news by themselves.
        if (dynamic_cast<VPBlogDialog*>(dialog) != nullptr) {
            ++news;
            return wxID_CANCEL;
        }
        others.push_back(dialog->GetClassInfo()->GetClassName());
        return wxID_CANCEL;
    }

    void Exit(wxDialog* dialog) override
    {
        if (dialog == m_redeem)
            m_redeem = nullptr;
    }

private:
    VPRedeemCodeDialog* m_redeem = nullptr;
};

// The application signed in to the stand-in's account, whose code DISC-7
// unlocks project 7; the catalogue is loaded and nothing runs.
class DiscDigitalCopy : public ::testing::Test {
protected:
    void SetUp() override { startApplication(true); }

    void startApplication(bool signedIn)
    {
        standIn.editAccount([&](VornTest::ServiceAccount& account) {
            account = VornTest::ServiceAccount::sample(2, standIn.rootURL());
            account.redeemCodes[DiscCode] = "Your digital copy was unlocked.";
            account.redeemContent[DiscCode] =
                VornTest::ServiceAccount::contentRecord(DiscProject, standIn.rootURL(), Poco::Timestamp(), "vornDVD");
        });
        if (signedIn)
            run.signInBeforehand(standIn);
        run.setService(standIn.baseURL(), standIn.tokenURL());
        ASSERT_TRUE(run.start());
        frame = run.frame();
        ASSERT_TRUE(run.runUntil([&] {
            return frame->IsEnabled() && manager().status() == ContentManager::Ready &&
                   (!signedIn || manager().findItemByID("9000000000") != nullptr);
        }));
        manager().waitForTasks();
        frame->Raise();
    }

    void TearDown() override
    {
        if (run.frame() != nullptr) {
            EXPECT_TRUE(run.quit());
        }
    }

    ContentManager& manager() { return run.app().m_contentManager; }

    // A folder shaped like a disc with a digital copy: the film, the sidecar
    // naming its content id and the meta file with the code.
    std::string makeDisc(const std::string& name, const std::string& contentId, const std::string& code)
    {
        const std::string disc = run.dir.file(name);
        writeFile(disc + "/FILM.vorndvd", dvdArchive());
        writeFile(disc + "/FILM.vorndvd.vmd", "<metadata><ContentID>" + contentId + "</ContentID></metadata>");
        writeFile(disc + "/copy.vrxi", "<?xml version=\"1.0\"?><MetaVornDVD><VornUrl>FILM.vorndvd</VornUrl>"
                                       "<Action>DigitalCopy</Action><DigitalCopyCode>" +
                                           code + "</DigitalCopyCode></MetaVornDVD>");
        return disc;
    }

    std::string libraryFile(const std::string& name) const
    {
        return Poco::Path(run.app().m_contentManager.contentPath()).makeDirectory().setFileName(name).toString();
    }

    bool exists(const std::string& path) const { return Poco::File(path).exists(); }

    // The redeem requests the service received, as their bodies.
    std::vector<std::string> redeemRequests() const
    {
        std::vector<std::string> bodies;
        for (const auto& request : standIn.requests()) {
            if (request.path.find("redeem_code") != std::string::npos)
                bodies.push_back(request.body);
        }
        return bodies;
    }

    bool storedLocally(const char* contentId)
    {
        const ContentItem* item = manager().findItemByID(contentId);
        return item != nullptr && item->StorageStatus == ContentItem::StoredLocally;
    }

    VornTest::ServiceStandIn standIn;
    AppRun run;
    VornMoviesContentList* frame = nullptr;
};

TEST_F(DiscDigitalCopy, TheRedeemedCodesCopyIsImportedAfterTheUpdateAndItsItemIsStoredLocally)
{
    const std::string disc = makeDisc("DISC", DiscContentId, DiscCode);
    DiscDialogs dialogs;
    wxImage screen;
    wxRect dialogRect;
    dialogs.inRedeem = [&](VPRedeemCodeDialog& redeem) {
        // The prompt as the user sees it, before Redeem is pressed, once
        // the display has drawn it.
        dialogRect = redeem.GetScreenRect();
        for (int round = 0; round < 200 && !showsPrompt(screen, dialogRect); ++round) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
            screen = run.screenshot();
        }
        press(redeem, wxID_OK);
    };
    frame->setContentDiscPath(wxString::FromUTF8(disc));

    ASSERT_EQ(std::vector<wxString>{DiscCode}, dialogs.codes);
    EXPECT_EQ(frame, dialogs.redeemParent);
    EXPECT_FALSE(frame->IsDiscOpened()) << "the disc's handling has ended";
    ASSERT_EQ(1u, redeemRequests().size());
    EXPECT_NE(std::string::npos, redeemRequests()[0].find(DiscCode));
    EXPECT_NE(std::string::npos, redeemRequests()[0].find(DiscContentId)) << "the disc's content id goes along";

    // The redeemed copy's catalogue update ends, then the import runs and
    // the library finds the copy as the account's item.
    ASSERT_TRUE(run.runUntil([&] { return storedLocally(DiscContentId) && dialogs.results == 1; }))
        << "result dialogs: " << dialogs.results;
    const ContentItem* item = manager().findItemByID(DiscContentId);
    EXPECT_EQ(libraryFile("FILM.vorndvd"), item->localFileName());
    EXPECT_EQ(item, manager().findItem(libraryFile("FILM.vorndvd"))) << "no second item for the copy";
    EXPECT_TRUE(exists(libraryFile("FILM.vorndvd.vmd")));
    EXPECT_TRUE(dialogs.boxes.empty()) << "a digital copy's redemption says nothing";
    EXPECT_TRUE(dialogs.others.empty()) << utf8(dialogs.others.empty() ? wxString() : dialogs.others[0]);
    EXPECT_FALSE(run.log->contains(wxLOG_Error, "FILM.vorndvd"));
    EXPECT_FALSE(run.log->contains(wxLOG_Error, "import"));
    EXPECT_TRUE(frame->IsShown()) << "the import showed the window again";

    // The prompt was on the screen: the dialog's white content panel with
    // dark text in it.
    ASSERT_TRUE(screen.IsOk());
    AppRun::keepScreenshot(screen, "DiscDigitalCopyTest_redeem.png");
    EXPECT_TRUE(showsPrompt(screen, dialogRect));

    // The same disc again: its copy is on this computer now and plays, with
    // no code asked and nothing copied.
    run.log->messages.clear();
    frame->setContentDiscPath(wxString::FromUTF8(disc));
    EXPECT_EQ(1u, dialogs.codes.size());
    EXPECT_TRUE(run.log->contains(wxLOG_Debug, "Starting \"play\""));
    EXPECT_FALSE(run.log->contains(wxLOG_Debug, "Starting import..."));
    EXPECT_FALSE(frame->IsDiscOpened());
    ASSERT_TRUE(run.runUntil([&] { return frame->actionItem() == item; }));
    frame->stopPlayback();
}

TEST_F(DiscDigitalCopy, ACopyWhoseItemIsInTheCloudIsImportedWithoutACode)
{
    // Title 1 of the account, not on this computer.
    const char* known = "9000000001";
    ASSERT_FALSE(storedLocally(known));
    const std::string disc = makeDisc("DISC", known, "UNUSED");
    DiscDialogs dialogs;
    frame->setContentDiscPath(wxString::FromUTF8(disc));
    EXPECT_TRUE(dialogs.codes.empty());
    EXPECT_FALSE(frame->IsDiscOpened());
    ASSERT_TRUE(run.runUntil([&] { return storedLocally(known) && dialogs.results == 1; }));
    EXPECT_TRUE(redeemRequests().empty());
    EXPECT_EQ(libraryFile("FILM.vorndvd"), manager().findItemByID(known)->localFileName());
}

TEST_F(DiscDigitalCopy, ADiscTakenOutBeforeTheImportSaysSoAndImportsNothing)
{
    const std::string disc = makeDisc("DISC", DiscContentId, DiscCode);
    DiscDialogs dialogs;
    dialogs.inRedeem = [&](VPRedeemCodeDialog& redeem) {
        press(redeem, wxID_OK);
        // Out before the catalogue update that precedes the import ends.
        Poco::File(disc).remove(true);
    };
    frame->setContentDiscPath(wxString::FromUTF8(disc));
    ASSERT_TRUE(run.runUntil([&] { return run.log->contains(wxLOG_Error, "no longer there"); }));
    EXPECT_TRUE(run.log->contains(wxLOG_Error, disc + "/FILM.vorndvd is no longer there: the disc was removed"));
    ASSERT_TRUE(run.runUntil([&] { return manager().status() == ContentManager::Ready; }));
    manager().waitForTasks();
    EXPECT_FALSE(exists(libraryFile("FILM.vorndvd")));
    EXPECT_FALSE(exists(libraryFile("FILM.vorndvd.vmd")));
    // The redeemed item is the account's, in the cloud only.
    ASSERT_NE(nullptr, manager().findItemByID(DiscContentId));
    EXPECT_FALSE(storedLocally(DiscContentId));
    EXPECT_EQ(0, dialogs.results);
    EXPECT_FALSE(frame->IsDiscOpened());
    EXPECT_TRUE(frame->IsShown());
}

// The application with the stand-in's account not signed in.
class DiscDigitalCopyWithoutAccount : public DiscDigitalCopy {
protected:
    void SetUp() override { startApplication(false); }
};

TEST_F(DiscDigitalCopyWithoutAccount, SigningInFromTheDialogImportsTheCopyAsTheAccountsItem)
{
    // Title 1 of the account, which this computer does not know yet.
    const char* accountItem = "9000000001";
    const std::string disc = makeDisc("DISC", accountItem, "UNUSED");
    DiscDialogs dialogs;
    dialogs.inRedeem = [&](VPRedeemCodeDialog& redeem) {
        wxHyperlinkCtrl* link = nullptr;
        for (wxWindow* child : redeem.GetChildren()) {
            if (auto* found = dynamic_cast<wxHyperlinkCtrl*>(child))
                link = found;
        }
        ASSERT_NE(nullptr, link);
        EXPECT_EQ("Sign in to existing account", link->GetLabel());
        wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
        link->GetEventHandler()->ProcessEvent(click);
    };
    dialogs.inSignIn = [&](VPSignInDialog& signIn) {
        signIn.m_emailTextCtrl->SetValue("reader@example.com");
        signIn.m_passwordTextCtrl->SetValue("correct horse");
        press(signIn, wxID_OK);
    };
    frame->setContentDiscPath(wxString::FromUTF8(disc));
    EXPECT_EQ(1u, dialogs.codes.size());
    EXPECT_TRUE(redeemRequests().empty()) << "signed in instead of redeeming";
    EXPECT_FALSE(frame->IsDiscOpened());
    ASSERT_TRUE(run.runUntil([&] { return storedLocally(accountItem) && dialogs.results == 1; }))
        << "stored: " << storedLocally(accountItem) << ", results: " << dialogs.results
        << ", boxes: " << dialogs.boxes.size() << (dialogs.boxes.empty() ? "" : " (last: " + utf8(dialogs.boxes.back()) + ")")
        << ", other dialogs: " << dialogs.others.size() << ", signed in: " << manager().hasUserCredentials();
    EXPECT_EQ(libraryFile("FILM.vorndvd"), manager().findItemByID(accountItem)->localFileName());
    EXPECT_TRUE(dialogs.others.empty()) << utf8(dialogs.others.empty() ? wxString() : dialogs.others[0]);
}

// A redemption that does not succeed: the dialog says why and stays open;
// its Cancel ends the disc's handling by closing the window, and nothing of
// the disc reaches the library.
void expectRefusedAndCancelled(AppRun& run, DiscDialogs& dialogs, const std::string& disc, const wxString& reason)
{
    int shown = 0;
    dialogs.inRedeem = [&](VPRedeemCodeDialog& redeem) {
        if (shown++ == 0) {
            press(redeem, wxID_OK);
            return;
        }
        // Back from the message: the code is there to correct, or Cancel.
        EXPECT_TRUE(redeem.m_codeTextCtrl->IsEnabled());
        press(redeem, wxID_CANCEL);
    };
    VornMoviesContentList* frame = run.frame();
    frame->setContentDiscPath(wxString::FromUTF8(disc));
    ASSERT_EQ(1u, dialogs.boxes.size());
    EXPECT_EQ(reason, dialogs.boxes[0]);
    EXPECT_FALSE(frame->IsDiscOpened());
    EXPECT_TRUE(run.runUntil([] { return wxTopLevelWindows.empty(); }, 20)) << "the window closes";
    const Zida::ContentManager& manager = run.app().m_contentManager;
    EXPECT_EQ(nullptr, manager.findItemByID(DiscContentId));
    EXPECT_FALSE(Poco::File(Poco::Path(manager.contentPath()).makeDirectory().setFileName("FILM.vorndvd")).exists());
    EXPECT_FALSE(run.log->contains(wxLOG_Debug, "Starting import..."));
}

TEST_F(DiscDigitalCopy, ARefusedCodeIsExplainedAndCancelImportsNothing)
{
    DiscDialogs dialogs;
    expectRefusedAndCancelled(run, dialogs, makeDisc("DISC", DiscContentId, "NOT-A-CODE"), "This code is not valid.");
}

TEST_F(DiscDigitalCopy, AServiceErrorIsShownAndCancelImportsNothing)
{
    standIn.failOperation("redeem_code", VornTest::ServiceStandIn::serviceError(500, "The shop is closed tonight."));
    DiscDialogs dialogs;
    expectRefusedAndCancelled(run, dialogs, makeDisc("DISC", DiscContentId, DiscCode), "The shop is closed tonight.");
}

} // namespace
