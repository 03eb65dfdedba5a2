#pragma once

#include "SetupProgressDialog.h"

class SUUpdateChecker;

// Follows one update checker: shows its status and download progress, lets
// the user cancel a download, starts the installation of a ready package and
// closes itself when the checker reaches an end.
class SUProgressDialog : public SetupProgressDialog {
public:
    // The checker must outlive the dialog.
    SUProgressDialog(wxWindow* parent, SUUpdateChecker* checker);
    ~SUProgressDialog() override;

    // Install mode: show an error in a message box before closing.
    void SetReportsErrors(bool reports) { m_reportsErrors = reports; }

    void OnUpdateStatusChanged(wxCommandEvent& event);
    void OnUpdateProgress(wxCommandEvent& event);

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnCancelClick(wxCommandEvent& event) override;

private:
    void Finish(int result);

    SUUpdateChecker* m_checker;
    bool m_finished = false;
    bool m_reportsErrors = false;
    bool m_constructing = false;
};
