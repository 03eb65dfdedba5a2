#pragma once

#include "Components/ContentTaskHelper.h"
#include "Layouts/SupportRequestDialog.h"
#include "Shell/SupportReportBuildTask.h"
#include "Shell/SysInfoReportGenerator.h"

#include <wx/timer.h>

namespace Zida {
class ContentManager;
}

// The support request: the user describes the problem and allows the
// collection of information about the computer; Send builds the support
// report on the content manager's task pool and then hands it with the
// description to the content manager, whose task uploads it. The dialog
// stays open, responsive and busy, its gauge pulsing, until the upload
// ends; only Cancel and the close box work meanwhile. Closed while the
// report is built, it lets the build end unseen and nothing is sent; closed
// during the upload, it lets the request run to its end unseen.
//
// The report is written into a fresh folder of its own in the temporary
// folder, accessible to its owner only; the folder goes with the report
// when the upload has ended, whether it succeeded or failed, or when the
// report is not sent.
class VPSupportRequestDialog : public SupportRequestDialog, public ContentTaskHelper {
public:
    // Sends through the application's content manager.
    explicit VPSupportRequestDialog(wxWindow* parent);
    // Sends through the given manager, with the report's material from the
    // given sources (the report's folder lies in their temporary folder).
    VPSupportRequestDialog(wxWindow* parent, Zida::ContentManager& manager, SysInfoReportGenerator::Sources sources);
    ~VPSupportRequestDialog() override;

    // wxID_CANCEL without showing anything when the service no longer
    // accepts this version; else wxID_OK after a request was sent and
    // wxID_CANCEL when the user gave up.
    int ShowModal() override;
    void SetMessageText(const wxString& text);

    // Send first writes a debug report of the moment, which the report
    // then holds (after a fatal error).
    bool m_createCrashReport = false;

protected:
    void OnOKButtonClick(wxCommandEvent& event) override;
    void TaskFinished() override;

private:
    enum class Stage { Idle, Building, Sending };

    // The first input that keeps the request from going, or empty.
    wxString ValidationError() const;
    // Fits the window to the fields that show.
    void FitShownFields();
    void SetBusy(bool busy);
    void OnPulseTimer(wxTimerEvent& event);
    // The report in a fresh folder of its own; null, with the error
    // reported, when the folder cannot be made.
    std::unique_ptr<Zida::SupportReportCreator> CreateReport();
    // Starts building the report; false, with the error reported, when it
    // cannot be.
    bool BuildReport(std::unique_ptr<Zida::SupportReportCreator> report);
    // The report is built (or failed): starts its upload.
    void SendReport();
    void UploadFinished();

    SysInfoReportGenerator::Sources m_sources;
    Stage m_stage = Stage::Idle;
    SupportReportInProgress m_report;
    wxTimer m_pulseTimer;
};
