#include "Frames/VPSupportRequestDialog.h"

#include "Frames/ErrorDetailDialog.h"
#include "Components/ResourceUtil.h"
#include "Shell/VornMoviesApp.h"

#include "manager/ContentManager.h"
#include "manager/SupportReportCreator.h"

#include <Poco/Exception.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

namespace {

// How often the gauge moves while the report is built and sent.
constexpr int PULSE_INTERVAL_MS = 100;

} // namespace

VPSupportRequestDialog::VPSupportRequestDialog(wxWindow* parent)
    : VPSupportRequestDialog(parent, wxGetApp().m_contentManager, SysInfoReportGenerator::Sources::System())
{
}

VPSupportRequestDialog::VPSupportRequestDialog(wxWindow* parent, Zida::ContentManager& manager,
                                               SysInfoReportGenerator::Sources sources)
    : SupportRequestDialog(parent, wxID_ANY, _("Contact Support"))
    , ContentTaskHelper(this, manager)
    , m_sources(std::move(sources))
{
    m_sdbSizerOK->SetDefault();
    m_sdbSizerOK->SetLabel(_("Send"));
    m_progressGauge->Hide();
    m_statusText->Hide();
    // Signed in, the service knows who asks.
    if (manager.hasUserCredentials()) {
        m_emailLabel->Hide();
        m_emailText->Hide();
    }
    m_pulseTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &VPSupportRequestDialog::OnPulseTimer, this, m_pulseTimer.GetId());
    FitShownFields();
    // Centred again at the size the hidden fields leave.
    CentreOnParent();
}

VPSupportRequestDialog::~VPSupportRequestDialog()
{
    // Before any part of the dialog goes: a task notification running on a
    // pool thread is waited for, and none follows.
    unsubscribe();
}

int VPSupportRequestDialog::ShowModal()
{
    if (!CheckSoftwareVersion(GetParent()))
        return wxID_CANCEL;
    return SupportRequestDialog::ShowModal();
}

void VPSupportRequestDialog::SetMessageText(const wxString& text)
{
    m_messageText->SetValue(text);
}

wxString VPSupportRequestDialog::ValidationError() const
{
    if (!m_consentCheck->IsChecked())
        return _("You need to allow collection of support information.");
    // Spaces count as text; the address's form is the service's business.
    if (m_emailText->IsShown() && m_emailText->GetValue().empty())
        return _("Email address is required.");
    if (m_messageText->GetValue().empty())
        return _("Request text cannot be empty.");
    return wxString();
}

void VPSupportRequestDialog::FitShownFields()
{
    // The panel keeps the size it last computed, with the fields shown then:
    // without a fresh one the window kept their room as an empty band. A
    // plain fit left the toolkit showing the window at its first, larger
    // size, below the centre it had been put on; the sizer's hints make the
    // fitted size the one it shows.
    m_panel->InvalidateBestSize();
    GetSizer()->SetSizeHints(this);
    Layout();
}

void VPSupportRequestDialog::SetBusy(bool busy)
{
    m_emailText->Enable(!busy);
    m_messageText->Enable(!busy);
    m_sdbSizerOK->Enable(!busy);
    m_consentCheck->Enable(!busy);
    m_statusText->Show(busy);
    m_progressGauge->Show(busy);
    // The window grows by the status line and the gauge, and shrinks back.
    FitShownFields();
    if (busy) {
        m_progressGauge->Pulse();
        m_pulseTimer.Start(PULSE_INTERVAL_MS);
    } else {
        m_pulseTimer.Stop();
    }
}

void VPSupportRequestDialog::OnPulseTimer(wxTimerEvent&)
{
    m_progressGauge->Pulse();
}

void VPSupportRequestDialog::OnOKButtonClick(wxCommandEvent&)
{
    const wxString error = ValidationError();
    if (!error.empty()) {
        wxLogError("%s", error);
        return;
    }
    SetBusy(true);
    m_statusText->SetLabel(_("Collecting Information..."));
    std::unique_ptr<Zida::SupportReportCreator> report = CreateReport();
    // Without a folder for the report there is nothing to retry with: the
    // dialog stays busy and only Cancel is left.
    if (!report)
        return;
    if (!BuildReport(std::move(report)))
        SetBusy(false);
}

std::unique_ptr<Zida::SupportReportCreator> VPSupportRequestDialog::CreateReport()
{
    try {
        return Zida::SupportReportCreator::inPrivateFolder(StdFromWxStr(m_sources.tempDir), "SupportReport.zip");
    } catch (const Poco::Exception& error) {
        wxLogError("%s", _("Could not create file"));
        wxLogDebug("Support report folder: %s", wxStrFromStd(error.displayText()));
        return nullptr;
    }
}

bool VPSupportRequestDialog::BuildReport(std::unique_ptr<Zida::SupportReportCreator> report)
{
    // The debug report is of this moment and of this thread's state.
    if (m_createCrashReport)
        SysInfoReportGenerator(m_sources).CreateCrashReport();

    m_report = std::make_shared<std::unique_ptr<Zida::SupportReportCreator>>(std::move(report));
    auto* build = new SupportReportBuildTask(m_report, m_sources.takenNow());
    // Followed before it starts, so that no end is missed.
    monitorTask(build->name());
    try {
        contentManager()->start(build);
    } catch (const Poco::Exception& error) {
        m_report.reset();
        wxLogError(_("The support report could not be written: %s"), wxStrFromStd(error.displayText()));
        return false;
    }
    m_stage = Stage::Building;
    return true;
}

void VPSupportRequestDialog::TaskFinished()
{
    if (m_stage == Stage::Building)
        SendReport();
    else if (m_stage == Stage::Sending)
        UploadFinished();
}

void VPSupportRequestDialog::SendReport()
{
    // The build has ended: the report is this dialog's alone now.
    std::unique_ptr<Zida::SupportReportCreator> report = std::move(*m_report);
    m_report.reset();
    if (taskFailed()) {
        // The report and its folder go with the creator.
        m_stage = Stage::Idle;
        SetBusy(false);
        wxLogError(_("The support report could not be written: %s"), GetFailMsg());
        return;
    }
    m_statusText->SetLabel(_("Sending to server..."));
    m_stage = Stage::Sending;
    // Followed before it starts, so that no end is missed.
    monitorTask(Zida::ContentManager::TASK_SUPPORT_REQUEST);
    const wxString subject = wxString::Format("%s: %s", wxTheApp->GetAppDisplayName(), "Contact Support");
    contentManager()->sendSupportRequest(StdFromWxStr(m_emailText->GetValue()), StdFromWxStr(subject),
                                         StdFromWxStr(m_messageText->GetValue()), report.release());
}

void VPSupportRequestDialog::UploadFinished()
{
    m_stage = Stage::Idle;
    SetBusy(false);
    if (taskFailed() || isContentTaskResultError(taskResult())) {
        wxString failure = GetFailMsg();
        if (failure.empty())
            failure = _("The support request could not be sent.");
        ErrorDetailDialog(this, failure).ShowModal();
        m_emailText->SetFocus();
        return;
    }
    wxString answer = GetFailMsg();
    if (answer.empty())
        answer = _("Your request was submitted successfully.");
    wxMessageDialog(this, answer, _("Information"), wxOK | wxICON_INFORMATION | wxCENTRE).ShowModal();
    EndModal(wxID_OK);
}
