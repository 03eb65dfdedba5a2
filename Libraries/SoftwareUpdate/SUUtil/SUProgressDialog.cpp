/*
 * Mirrors a checker's state in a dialog and ends the dialog when that state is final. Status and
 * progress events from the checker only trigger an update; the status and its text are read from
 * the checker itself. User input goes the other way as a cancel request flag on the checker, and
 * Finish is the single way out for modal and modeless use.
 */
#include "SUProgressDialog.h"

#include "SUUpdateChecker.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

SUProgressDialog::SUProgressDialog(wxWindow* parent, SUUpdateChecker* checker)
    : SetupProgressDialog(parent, wxID_ANY, "Software Update"),
      m_checker(checker)
{
    // Bound before the first direct call below, which shows a status reached before the dialog
    // existed and so not announced to it.
    m_checker->Bind(wxEVT_SU_UPDATE_STATUS_CHANGED, &SUProgressDialog::OnUpdateStatusChanged, this);
    m_checker->Bind(wxEVT_SU_UPDATE_PROGRESS, &SUProgressDialog::OnUpdateProgress, this);
    m_constructing = true;
    wxCommandEvent initial;
    OnUpdateStatusChanged(initial);
    m_constructing = false;
}

SUProgressDialog::~SUProgressDialog()
{
    // The checker outlives the dialog and would otherwise call handlers of a destroyed object.
    m_checker->Unbind(wxEVT_SU_UPDATE_STATUS_CHANGED, &SUProgressDialog::OnUpdateStatusChanged, this);
    m_checker->Unbind(wxEVT_SU_UPDATE_PROGRESS, &SUProgressDialog::OnUpdateProgress, this);
}

void SUProgressDialog::OnUpdateStatusChanged(wxCommandEvent&)
{
    // Events that were already queued when the dialog closed itself.
    if (m_finished) {
        return;
    }
    const SUUpdateChecker::UpdateStatus status = m_checker->GetStatus();
    const bool downloading = status == SUUpdateChecker::Downloading;
    if (!downloading) {
        m_progressGauge->Pulse();
    }
    m_cancelButton->Enable(downloading);
    EnableCloseButton(downloading);
    m_statusText->SetLabel(m_checker->GetStatusDescription());

    // An end already reached while the dialog is being built is acted on
    // once its owner has shown it: it cannot close before it has opened.
    const bool ending = status == SUUpdateChecker::Error || status == SUUpdateChecker::Cancelled
        || status == SUUpdateChecker::Installed || status == SUUpdateChecker::LatestInstalled;
    if (ending && m_constructing) {
        // By the time this runs, the owner can also have called SetReportsErrors, so an early
        // error still gets its message box.
        CallAfter([this] {
            wxCommandEvent again;
            OnUpdateStatusChanged(again);
        });
        return;
    }

    switch (status) {
    case SUUpdateChecker::Error:
        if (m_reportsErrors) {
            wxMessageBox(m_checker->GetStatusDescription(), _("Error"), wxOK | wxICON_ERROR | wxCENTRE, this);
        }
        Finish(wxID_CANCEL);
        break;
    case SUUpdateChecker::Cancelled:
        Finish(wxID_CANCEL);
        break;
    case SUUpdateChecker::RestartToFinish:
        // A required restart is left to the dialog's owner, who sees wxID_OK; otherwise the
        // installation starts from here and the dialog stays open.
        if (m_checker->IsRestartRequired()) {
            Finish(wxID_OK);
        } else {
            m_checker->Install(wxEmptyString);
        }
        break;
    case SUUpdateChecker::Installed:
    case SUUpdateChecker::LatestInstalled:
        Finish(wxID_OK);
        break;
    default:
        break;
    }
}

void SUProgressDialog::OnUpdateProgress(wxCommandEvent& event)
{
    // -1 is "no progress": the bar keeps its moving display.
    const int percent = event.GetInt();
    if (percent >= 0 && percent <= m_progressGauge->GetRange()) {
        m_progressGauge->SetValue(percent);
    }
    m_statusText->SetLabel(m_checker->GetStatusDescription());
}

void SUProgressDialog::Finish(int result)
{
    // Must be set before Close, since OnClose would otherwise veto it and request a cancel.
    m_finished = true;
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Close(false);
        Destroy();
    }
}

void SUProgressDialog::OnClose(wxCloseEvent& event)
{
    // The event passes on to the default handling during a download or after Finish. In other
    // states closing becomes a cancel request and the dialog stays, if a veto is allowed.
    if (m_checker->GetStatus() == SUUpdateChecker::Downloading || m_finished) {
        event.Skip();
        return;
    }
    m_checker->m_cancelRequested = true;
    if (event.CanVeto()) {
        event.Veto();
    }
}

void SUProgressDialog::OnCancelClick(wxCommandEvent&)
{
    // The dialog stays open until the checker's status reaches an end.
    m_checker->m_cancelRequested = true;
}
