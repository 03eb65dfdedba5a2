/*
 * Turns a form described by the service into live controls and sends the entered values back.
 * Loading and sending are both content tasks: follow() notes the task's name, and TaskFinished()
 * branches on that name, building the form after the first and closing the dialog after a
 * successful second. The entries of m_controls point into m_fields, so m_fields must not change
 * while they are in use. OK is enabled only while a built form waits for the user.
 */
#include "Frames/VPWebDialog.h"

#include "Components/WebLink.h"
#include "Controls/WrappedText.h"
#include "Frames/VPSignInDialog.h"
#include "Components/ResourceUtil.h"

#include "manager/ContentManager.h"

#include <Poco/Exception.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using Zida::WebDialogField;

VPWebDialog::VPWebDialog(wxWindow* parent)
    : WebDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, -1), wxDEFAULT_DIALOG_STYLE)
    , ContentTaskHelper(this)
{
    m_sdbSizerOK->SetDefault();
    // There is no form to send yet; TaskFinished enables the button once the controls exist.
    m_sdbSizerOK->Disable();
}

VPWebDialog::VPWebDialog(wxWindow* parent, const std::string& name)
    : VPWebDialog(parent)
{
    loadDialog(name);
}

// Starts no loading: until loadDialog is called, the dialog stays empty and OK disabled.
VPWebDialog::VPWebDialog(wxWindow* parent, Zida::ContentManager& manager)
    : WebDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, -1), wxDEFAULT_DIALOG_STYLE)
    , ContentTaskHelper(this, manager)
{
    m_sdbSizerOK->SetDefault();
    m_sdbSizerOK->Disable();
}

VPWebDialog::~VPWebDialog()
{
    // Before any part of the dialog goes: a task notification running on a
    // pool thread is waited for, and none follows.
    unsubscribe();
}

// Called before the task is started, by loadDialog and OnOKButtonClick alike, so that even a task
// that ends quickly is already being watched.
void VPWebDialog::follow(const std::string& task)
{
    m_followedTask = task;
    monitorTask(task);
}

void VPWebDialog::loadDialog(const std::string& name)
{
    m_dialogName = name;
    follow(Zida::ContentManager::TASK_PREPARE_DIALOG);
    contentManager()->prepareDialog(name);
}

void VPWebDialog::SetAllowSignin(bool allow)
{
    m_allowSignin = allow;
}

void VPWebDialog::CreateControls()
{
    // These entries point into the old m_fields, which is replaced below.
    m_controls.clear();
    // After a success GetFailMsg() carries the task's message rather than an error, and the fields
    // are read from it.
    Zida::WebDialogFields fields = contentManager()->getDialogFields(StdFromWxStr(GetFailMsg()));
    // Every choice is read before anything is built: a form with an entry
    // that cannot be read is refused as a whole rather than shown half.
    std::vector<std::vector<std::pair<std::string, std::string>>> choices;
    // Keeps one list per ComboBox, in field order. For the fields Text, ComboBox, Label, ComboBox,
    // choices[0] belongs to the second field and choices[1] to the fourth.
    for (const WebDialogField& field : fields.fields) {
        if (field.type != WebDialogField::ComboBox)
            continue;
        const auto entries = field.getUnsortedValues();
        choices.emplace_back(entries.begin(), entries.end());
    }
    // Moved before the loop that takes the fields' addresses: pointers into the local object would
    // dangle once this method returns.
    m_fields = std::move(fields);

    SetTitle(wxStrFromStd(m_fields.dialogTitle));
    if (!m_fields.dialogButtonText.empty())
        m_sdbSizerOK->SetLabel(wxControl::EscapeMnemonics(wxStrFromStd(m_fields.dialogButtonText)));

    const int wrapWidth = ConvertDialogToPixels(wxSize(180, 0)).x;
    bool focusGiven = false;
    auto nextChoice = choices.begin();
    for (const WebDialogField& field : m_fields.fields) {
        const wxString label = wxStrFromStd(field.name);
        wxWindow* control = nullptr;
        Collected collected{nullptr, &field, {}};
        switch (field.type) {
        case WebDialogField::Text:
        case WebDialogField::Password:
        case WebDialogField::EMail: {
            const long style = field.type == WebDialogField::Password ? wxTE_PASSWORD : 0;
            control = new wxTextCtrl(m_contentPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style,
                                     wxDefaultValidator, "text");
            if (field.type == WebDialogField::Password)
                control->Bind(wxEVT_SET_FOCUS, &VPWebDialog::OnPasswordTextCtrlSetFocus, this);
            // The first text, password or e-mail field gets the keyboard, even when a check box or
            // choice stands above it.
            if (!focusGiven) {
                control->SetFocus();
                focusGiven = true;
            }
            break;
        }
        case WebDialogField::CheckBox:
            control = new wxCheckBox(m_contentPanel, wxID_ANY, wxControl::EscapeMnemonics(label), wxDefaultPosition,
                                     wxDefaultSize, 0, wxDefaultValidator, "check");
            break;
        case WebDialogField::ComboBox: {
            auto* choice = new wxChoice(m_contentPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                        wxDefaultValidator, "choice");
            // The choice is not sorted, so row n shows the text whose sent value is
            // choiceValues[n]; ValueOf relies on that.
            for (const auto& [sent, shown] : *nextChoice) {
                choice->Append(wxStrFromStd(shown));
                collected.choiceValues.push_back(sent);
            }
            // Advances for an empty list too, or the next ComboBox would get this one's entries.
            ++nextChoice;
            // Preselected, so that a choice the user never touches still sends its first value.
            if (choice->GetCount() > 0)
                choice->SetSelection(0);
            if (choice->GetCount() < 2)
                choice->Disable();
            control = choice;
            break;
        }
        case WebDialogField::Link: {
            auto* link = new wxHyperlinkCtrl(m_contentPanel, wxID_ANY, label, wxStrFromStd(field.values),
                                             wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
            WebLink::Attach(link);
            control = link;
            break;
        }
        // Labels and types unknown here get no control: only their name is shown, and nothing is
        // sent for them.
        case WebDialogField::Label:
        default:
            break;
        }

        // A check box and a link already carry the name as their own text.
        const bool labelled = field.type != WebDialogField::CheckBox && field.type != WebDialogField::Link;
        if (labelled)
            AddLabel(label, wrapWidth);
        if (control) {
            control->SetToolTip(wxStrFromStd(field.description));
            // A link only leads somewhere and has no value to send back.
            if (field.type != WebDialogField::Link) {
                collected.control = control;
                m_controls.push_back(std::move(collected));
            }
            m_fieldSizer->Add(control, 0, wxEXPAND | wxALL, 3);
        }
    }

    if (m_allowSignin && !contentManager()->hasUserCredentials())
        AddSignInLink();

    m_fieldSizer->Layout();
    m_contentPanel->Layout();
    // The dialog was sized without the fields, so it is fitted and centred again now that they are
    // in.
    GetSizer()->Fit(this);
    Centre(wxBOTH);
}

void VPWebDialog::AddLabel(const wxString& name, int width)
{
    m_fieldSizer->Add(new WrappedText(m_contentPanel, name, width), 0, wxEXPAND | wxALL, 3);
}

void VPWebDialog::AddSignInLink()
{
    auto* link = new wxHyperlinkCtrl(this, wxID_ANY, _("Sign in to existing account"), wxEmptyString);
    // The handler does not skip the event, which keeps the toolkit from opening the link in a
    // browser.
    link->Bind(wxEVT_HYPERLINK, &VPWebDialog::OnSignInClick, this);
    m_sdbSizer->Insert(0, link, 0, wxALIGN_CENTER_VERTICAL, 0);
    m_sdbSizer->Insert(1, -1, -1, 0);
    m_sdbSizer->Layout();
}

void VPWebDialog::EnableControls()
{
    for (const Collected& collected : m_controls) {
        // A choice with fewer than two entries offers nothing to pick.
        auto* choice = dynamic_cast<wxChoice*>(collected.control);
        collected.control->Enable(!choice || choice->GetCount() >= 2);
    }
    m_sdbSizerOK->Enable();
}

std::string VPWebDialog::ValueOf(const Collected& collected) const
{
    if (auto* text = dynamic_cast<wxTextCtrl*>(collected.control))
        return StdFromWxStr(text->GetValue());
    if (auto* check = dynamic_cast<wxCheckBox*>(collected.control))
        return check->GetValue() ? "1" : "0";
    if (auto* choice = dynamic_cast<wxChoice*>(collected.control)) {
        // With the sent values "de" and "en", selection 1 gives "en", whatever text the row shows.
        const int selection = choice->GetSelection();
        // A choice without entries sends an empty value.
        if (selection == wxNOT_FOUND || selection >= static_cast<int>(collected.choiceValues.size()))
            return std::string();
        return collected.choiceValues[static_cast<size_t>(selection)];
    }
    return std::string();
}

// Does not skip the event: the dialog stays open until TaskFinished knows the service's answer.
void VPWebDialog::OnOKButtonClick(wxCommandEvent&)
{
    Zida::WebDialogFields filled(m_fields.dialogName, 0);
    for (const Collected& collected : m_controls) {
        // A copy, so that m_fields keeps the description as it arrived and a second attempt starts
        // from the same fields.
        WebDialogField field = *collected.field;
        field.values = ValueOf(collected);
        filled.fields.push_back(field);
        // Locked until the answer comes, so that the form keeps showing what was sent.
        collected.control->Disable();
    }
    m_sdbSizerOK->Disable();
    follow(Zida::ContentManager::TASK_EXECUTE_DIALOG);
    contentManager()->executeDialog(filled);
}

void VPWebDialog::ShowLoadingFailure(const wxString& reason)
{
    wxMessageDialog(this, wxString::Format("%s\n\n%s", _("Could not init dialog"), reason), _("Error"),
                    wxOK | wxICON_ERROR | wxCENTRE)
        .ShowModal();
    // Ends the modal loop, or just hides the dialog if it was not shown modally.
    EndDialog(wxID_CANCEL);
}

void VPWebDialog::TaskFinished()
{
    // The name is copied and the following ended first, because the message boxes below run an
    // event loop of their own. The task's outcome is still read afterwards through taskFailed()
    // and GetFailMsg().
    const std::string task = m_followedTask;
    m_followedTask.clear();
    stopMonitorTask();

    if (task == Zida::ContentManager::TASK_PREPARE_DIALOG) {
        if (taskFailed()) {
            ShowLoadingFailure(GetFailMsg());
            return;
        }
        try {
            CreateControls();
        } catch (const Poco::Exception& error) {
            // A form the service described in a way it cannot be shown.
            ShowLoadingFailure(wxStrFromStd(error.message()));
            return;
        }
        m_sdbSizerOK->Enable();
        m_sdbSizer->Layout();
    } else if (task == Zida::ContentManager::TASK_EXECUTE_DIALOG) {
        // Done before the outcome is looked at: after a refusal the user can correct the values
        // and send again.
        EnableControls();
        if (taskFailed()) {
            wxMessageDialog(this, GetFailMsg(), _("Error"), wxOK | wxICON_ERROR | wxCENTRE).ShowModal();
            return;
        }
        // A successful task may bring a message as well; an empty one is not shown.
        const wxString message = GetFailMsg();
        if (!message.empty())
            wxMessageDialog(this, message, _("Information"), wxOK | wxICON_INFORMATION | wxCENTRE).ShowModal();
        EndDialog(wxID_OK);
    }
}

void VPWebDialog::OnPasswordTextCtrlSetFocus(wxFocusEvent& event)
{
    if (auto* focused = dynamic_cast<wxWindow*>(event.GetEventObject()))
        CheckPasswordKeyboardInput(focused);
    // The text control needs the event for its own focus handling.
    event.Skip();
}

void VPWebDialog::OnSignInClick(wxHyperlinkEvent&)
{
    VPSignInDialog signIn(this, *contentManager());
    // When the sign-in is given up, the form stays open with its values.
    if (signIn.ShowModal() == wxID_OK)
        EndDialog(wxID_RETRY);
}
