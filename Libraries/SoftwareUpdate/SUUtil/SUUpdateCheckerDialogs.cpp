// What the user sees of the checker: the status text and the interactive
// update flow.
#include "SUUpdateChecker.h"

#include "SUProgressDialog.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

// Copies status, progress and text under one lock, so the sentence describes a single moment even
// while the worker changes them. Translation and formatting run after the lock is released.
wxString SUUpdateChecker::GetStatusDescription() const
{
    UpdateStatus status;
    int progress;
    wxString text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        status = m_status;
        progress = m_progress;
        text = m_statusText;
    }
    switch (status) {
    case Checking:
        return _("Checking for update...");
    case Downloading: {
        wxString description = _("Downloading update");
        // A progress of 0 or -1 adds no percentage; 42 gives "Downloading update (42% complete)".
        if (progress > 0) {
            description << " (" << wxString::Format(_("%d%% complete"), progress) << ")";
        }
        return description;
    }
    case Verifying:
        return _("Verifying update...");
    case Error: {
        wxString description = _("Update Error");
        // Some failures are recorded without a text, and then no colon is added.
        if (!text.empty()) {
            description << wxString::Format(": %s", text);
        }
        return description;
    }
    case RestartToFinish:
        return _("Restart to finish update");
    case PreparingInstall:
        return _("Preparing install...");
    case Installing:
        return _("Installing update...");
    case Installed:
        return _("Update installed");
    case LatestInstalled:
        return _("Latest version is already installed");
    case Idle:
    case Cancelled:
    case InstallRequested:
    case CheckSkipped:
        break;
    }
    return wxEmptyString;
}

bool SUUpdateChecker::ShowUpdateConfirmation(wxWindow* parent) const
{
    wxMessageDialog dialog(parent, _("A software update is required to continue.\n\nDo you wish to update now?"),
                           _("Software Update"), wxOK | wxCANCEL | wxICON_INFORMATION | wxCENTRE);
    dialog.SetOKLabel(_("Update"));
    return dialog.ShowModal() == wxID_OK;
}

// Each pass reads the status afresh and either ends the flow or shows the progress dialog and
// looks again once it closes. True means that the caller may go on with the running version; a
// failed, cancelled or declined update and a started installation give false.
bool SUUpdateChecker::ShowUpdateStatusModal(wxWindow* parent, bool askConfirmation)
{
    bool confirmed = !askConfirmation;
    for (;;) {
        const UpdateStatus status = GetStatus();
        switch (status) {
        case Error:
            wxMessageBox(GetStatusDescription(), _("Software Update"), wxOK | wxICON_ERROR | wxCENTRE, parent);
            return false;
        case Cancelled:
            return false;
        case CheckSkipped:
        case LatestInstalled:
            return true;
        case Installed:
            // LaunchApp has already started the new instance when it sets Installed, so this one
            // has to end.
            if (parent) {
                parent->Close();
            } else if (wxTheApp) {
                wxTheApp->ExitMainLoop();
            }
            return false;
        default:
            break;
        }
        // The question waits until an update has been found, so a check that ends in
        // LatestInstalled does not ask. After a yes the status is read again, because the worker
        // may have moved on while the question was open.
        if (!confirmed && (status == Downloading || status == Verifying || status == RestartToFinish)) {
            if (!ShowUpdateConfirmation(parent)) {
                return false;
            }
            confirmed = true;
            continue;
        }
        if (status == RestartToFinish) {
            // The empty path keeps the package that Prepare recorded.
            Install(wxEmptyString);
            return false;
        }
        SUProgressDialog dialog(parent, this);
        dialog.ShowModal();
    }
}
