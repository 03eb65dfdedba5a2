/*
 * Lays out a preferences page as one column of controls and sends each change to a virtual
 * handler. The handlers here just skip the event, so loading, storing and applying the settings is
 * left to derived classes. The constructor binds the events after creating the controls, and the
 * destructor removes the same set. A control added here needs a line in both places if it reports
 * changes.
 */
#include "Layouts/PrefPanelGeneral.h"

#include "Controls/ContentFolderPicker.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

PrefPanelGeneral::PrefPanelGeneral(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style)
    : wxPanel(parent, id, pos, size, style)
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);

    // The ampersand makes N the keyboard mnemonic. On Windows the mnemonic of a label moves the
    // focus to the next control in tab order, which follows creation order, so the picker has to
    // be created right after it.
    m_contentPathLabel = new wxStaticText(this, wxID_ANY, _("Co&ntent Path:"));
    m_contentPathLabel->Wrap(-1);
    mainSizer->Add(m_contentPathLabel, 0, wxLEFT | wxTOP, 5);

    m_contentDirPicker = new ContentFolderPicker(this, wxID_ANY, wxEmptyString, _("Select a folder"), wxDefaultPosition,
                                             wxDefaultSize, wxDIRP_USE_TEXTCTRL | wxDIRP_DIR_MUST_EXIST);
    // At least 350 pixels wide; -1 leaves the height to the control.
    m_contentDirPicker->SetMinSize(wxSize(350, -1));
    mainSizer->Add(m_contentDirPicker, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);

    m_recommendationsCheck = new wxCheckBox(this, wxID_ANY, _("Display recommended content and updates"));
    mainSizer->Add(m_recommendationsCheck, 0, wxALL, 5);
    // The sense is reversed: a ticked box means that automatic downloads are off, despite the
    // member's name.
    m_autoUpdateCheck = new wxCheckBox(this, wxID_ANY, _("Disable automatic downloads of subscription/group content"));
    mainSizer->Add(m_autoUpdateCheck, 0, wxALL, 5);
    m_usageDataCheck = new wxCheckBox(this, wxID_ANY, _("Collect anonymous usage data"));
    mainSizer->Add(m_usageDataCheck, 0, wxALL, 5);
    m_connectionSettingsButton = new wxButton(this, wxID_ANY, _("Change &proxy settings..."));
    mainSizer->Add(m_connectionSettingsButton, 0, wxALL, 5);

    SetSizer(mainSizer);
    Layout();

    m_contentDirPicker->Bind(wxEVT_DIRPICKER_CHANGED, &PrefPanelGeneral::OnContentDirChanged, this);
    // Calling SetValue on a check box sends no wxEVT_CHECKBOX, so filling in the boxes from code
    // does not run these handlers.
    m_recommendationsCheck->Bind(wxEVT_CHECKBOX, &PrefPanelGeneral::OnRecommendationsChecked, this);
    m_autoUpdateCheck->Bind(wxEVT_CHECKBOX, &PrefPanelGeneral::OnAutoUpdateChecked, this);
    m_usageDataCheck->Bind(wxEVT_CHECKBOX, &PrefPanelGeneral::OnUsageDataClicked, this);
    m_connectionSettingsButton->Bind(wxEVT_BUTTON, &PrefPanelGeneral::OnConnectionSettingsClicked, this);
}

PrefPanelGeneral::~PrefPanelGeneral()
{
    m_contentDirPicker->Unbind(wxEVT_DIRPICKER_CHANGED, &PrefPanelGeneral::OnContentDirChanged, this);
    m_recommendationsCheck->Unbind(wxEVT_CHECKBOX, &PrefPanelGeneral::OnRecommendationsChecked, this);
    m_autoUpdateCheck->Unbind(wxEVT_CHECKBOX, &PrefPanelGeneral::OnAutoUpdateChecked, this);
    m_usageDataCheck->Unbind(wxEVT_CHECKBOX, &PrefPanelGeneral::OnUsageDataClicked, this);
    m_connectionSettingsButton->Unbind(wxEVT_BUTTON, &PrefPanelGeneral::OnConnectionSettingsClicked, this);
}

// Defined here because the header only forward-declares the event class; calling Skip needs the
// full type from wx/filepicker.h.
void PrefPanelGeneral::OnContentDirChanged(wxFileDirPickerEvent& event)
{
    event.Skip();
}
