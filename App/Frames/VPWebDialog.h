#pragma once

#include "Layouts/WebDialog.h"

#include "Components/ContentTaskHelper.h"

#include "net/WebDialogFields.h"

#include <string>
#include <vector>

class wxFocusEvent;
class wxHyperlinkEvent;

namespace Zida {
class ContentManager;
}

// A form that the service describes ("Register", "RequestResetPassword",
// "ExecuteResetPassword"): loaded by the content manager while the dialog
// already shows, built as one control per field, and sent back. Both run as
// content tasks; the dialog follows one at a time.
//
// Ends with wxID_OK when the service accepted the values, wxID_RETRY when
// the user signed in to an existing account instead, else wxID_CANCEL (also
// after a failed loading or a form that cannot be read).
class VPWebDialog : public WebDialog, public ContentTaskHelper {
public:
    explicit VPWebDialog(wxWindow* parent);
    VPWebDialog(wxWindow* parent, const std::string& name);
    VPWebDialog(wxWindow* parent, Zida::ContentManager& manager);
    ~VPWebDialog() override;

    // Starts loading the service's dialog of that name.
    void loadDialog(const std::string& name);
    // Offers "Sign in to existing account" when no account is stored once
    // the form has arrived; set before the loading ends.
    void SetAllowSignin(bool allow);

    void TaskFinished() override;
    // Enables every control whose value is sent, and OK.
    void EnableControls();

protected:
    void OnOKButtonClick(wxCommandEvent& event) override;

private:
    // A control whose value goes back, its field in m_fields and, for a
    // choice, the values sent for its entries in their order.
    struct Collected {
        wxWindow* control;
        const Zida::WebDialogField* field;
        std::vector<std::string> choiceValues;
    };

    void follow(const std::string& task);
    // Builds the form from the prepared fields; throws Poco::Exception for a
    // form that cannot be read, before any control is made.
    void CreateControls();
    void AddSignInLink();
    void ShowLoadingFailure(const wxString& reason);
    // The field's name as a label that wraps within the width, also where
    // a single word is wider.
    void AddLabel(const wxString& name, int width);
    std::string ValueOf(const Collected& collected) const;
    void OnPasswordTextCtrlSetFocus(wxFocusEvent& event);
    void OnSignInClick(wxHyperlinkEvent& event);

    std::string m_dialogName;
    Zida::WebDialogFields m_fields;
    std::vector<Collected> m_controls;
    bool m_allowSignin = false;
    // The task followed now; empty when none.
    std::string m_followedTask;
};
