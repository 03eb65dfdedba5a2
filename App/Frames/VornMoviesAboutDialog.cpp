#include "Frames/VornMoviesAboutDialog.h"

#include "Shell/ApplicationInfo.h"
#include "Components/ResourceUtil.h"
#include "Shell/SysInfoReportGenerator.h"

#include "manager/ContentManager.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/config.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace {

// Clicks on the version label that open the developer options.
constexpr int developerClicks = 8;
// The height of the developer options' list of environments, in dialog units.
constexpr int environmentListHeight = 60;

wxString copyrightText()
{
    wxString text = wxStrFromStd(ApplicationInfo::COPYRIGHT);
    const wxString sign = wxString::FromUTF8("\xC2\xA9");
    text.Replace("(c)", sign);
    text.Replace("(C)", sign);
    return text;
}

} // namespace

VornMoviesAboutDialog::VornMoviesAboutDialog(wxWindow* parent, Zida::ContentManager& contentManager)
    : AboutDialog(parent, wxID_ANY, _("About"))
    , m_contentManager(contentManager)
{
    GetSizer()->SetMinSize(ConvertDialogToPixels(wxSize(220, 64)));
    m_appNameLabel->SetLabel(wxTheApp->GetAppDisplayName());
    m_appVersionLabel->SetLabel(SysInfoReportGenerator::GetSetupVersion());
    m_copyrightLabel->SetLabelText(copyrightText());
    const wxString url = wxStrFromStd(ApplicationInfo::URL);
    m_hyperlink->SetLabel(url);
    m_hyperlink->SetURL("http://" + url);
    m_sdbSizerOK->SetDefault();
    Fit();
    // GTK draws static texts onto their parent without a window of their
    // own, so a click on the version label arrives at the header panel.
    // Counted at the button's release, as on the label: of fast clicks that
    // make a double or triple click, wxGTK drops the press whenever GTK's
    // double-click event already waits behind it (on a busy machine), while
    // every click's release comes.
    m_headerPanel->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        if (m_appVersionLabel->GetRect().Contains(event.GetPosition()))
            OnAppVersionClick(event);
        else
            event.Skip();
    });
}

VornMoviesAboutDialog::~VornMoviesAboutDialog() = default;

void VornMoviesAboutDialog::OnAppVersionClick(wxMouseEvent&)
{
    ++m_clickCount;
    if (m_clickCount >= 3 && m_clickCount < developerClicks)
        m_appVersionLabel->SetToolTip(wxString::Format("%d more", developerClicks - m_clickCount));
    if (m_clickCount < developerClicks)
        return;
    m_appVersionLabel->SetToolTip(wxEmptyString);
    m_clickCount = 0;
    ShowDeveloperOptions();
}

void VornMoviesAboutDialog::ShowDeveloperOptions()
{
    const auto environments = m_contentManager.getAvailableEnvironments();
    wxArrayString names;
    for (const auto& environment : environments)
        names.Add(wxStrFromStd(environment.first));

    wxSingleChoiceDialog dialog(this, "Select Environment", "Environment", names);
    dialog.SetSelection(0);
    wxConfigBase* config = wxConfigBase::Get();
    auto* betaBox = new wxCheckBox(&dialog, wxID_ANY, "Update app to beta versions");
    betaBox->SetValue(config->Read("ReleaseChannel", wxString()) == "beta");
    auto* flagsControl = new wxSpinCtrl(&dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        wxSP_ARROW_KEYS, 0, 65535, static_cast<int>(config->ReadLong("ExtraFlags", 0)));
    // Both go above the button row, the last item of the dialog's sizer.
    wxSizer* sizer = dialog.GetSizer();
    sizer->Insert(sizer->GetItemCount() - 1, betaBox, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    sizer->Insert(sizer->GetItemCount() - 1, flagsControl, 0, wxALL, 5);
    // The list of two environments is fitted to two rows, lower than GTK's
    // scrollbar beside it can be: the toolkit then gave that scrollbar a
    // negative height as the dialog showed. The list keeps the room the
    // scrollbar needs.
    for (wxWindow* child : dialog.GetChildren()) {
        if (wxDynamicCast(child, wxListBox) != nullptr)
            child->SetMinSize(wxSize(-1, dialog.ConvertDialogToPixels(wxSize(0, environmentListHeight)).y));
    }
    dialog.Fit();
    if (dialog.ShowModal() != wxID_OK)
        return;

    const auto& [name, url] = environments.at(static_cast<size_t>(dialog.GetSelection()));
    if (url.empty())
        config->DeleteEntry("ContentURL", true);
    else
        config->Write("ContentURL", wxStrFromStd(url));
    if (betaBox->GetValue())
        config->Write("ReleaseChannel", wxString("beta"));
    else
        config->DeleteEntry("ReleaseChannel", true);
    config->Write("ExtraFlags", static_cast<long>(flagsControl->GetValue()));
    config->Flush();
    m_contentManager.setServiceURL(url);

    wxMessageBox(wxString::Format("Environment selected\n\nYou have to sign in again with a %s account.",
                                  wxStrFromStd(name)),
                 _("Information"), wxOK | wxICON_WARNING | wxCENTRE, this);
    EndModal(wxID_OK);
}
