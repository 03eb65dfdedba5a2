#pragma once

#include <wx/panel.h>

class wxButton;
class wxCheckBox;
class ContentFolderPicker;
class wxFileDirPickerEvent;
class wxStaticText;

// Layout of the General preferences page: the content folder's picker, the
// recommendations, automatic downloads and usage data switches, and a
// button for the proxy settings.
class PrefPanelGeneral : public wxPanel
{
public:
    PrefPanelGeneral(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxSize(500, 300), long style = wxTAB_TRAVERSAL);
    ~PrefPanelGeneral() override;

    wxStaticText* m_contentPathLabel;
    ContentFolderPicker* m_contentDirPicker;
    wxCheckBox* m_recommendationsCheck;
    wxCheckBox* m_autoUpdateCheck;
    wxCheckBox* m_usageDataCheck;
    wxButton* m_connectionSettingsButton;

protected:
    virtual void OnContentDirChanged(wxFileDirPickerEvent& event);
    virtual void OnRecommendationsChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAutoUpdateChecked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUsageDataClicked(wxCommandEvent& event) { event.Skip(); }
    virtual void OnConnectionSettingsClicked(wxCommandEvent& event) { event.Skip(); }
};
