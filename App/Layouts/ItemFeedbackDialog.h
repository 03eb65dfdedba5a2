#pragma once

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;

// Layout of the rate-and-share dialog: a white panel with a picture, the
// item's title, five stars and the "Do not ask me again" box, and an OK /
// Cancel row. Close requests, presses on the stars and OK reach the three
// handlers.
class ItemFeedbackDialog : public wxDialog
{
public:
    ItemFeedbackDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxDEFAULT_DIALOG_STYLE);
    ~ItemFeedbackDialog() override;

    static const int STAR_COUNT = 5;

    wxPanel* m_contentPanel;
    wxStaticBitmap* m_pictureBitmap;
    wxStaticText* m_titleCaption;
    wxStaticText* m_itemTitleText;
    wxStaticText* m_ratingCaption;
    // Star 1 is the leftmost.
    wxStaticBitmap* m_stars[STAR_COUNT];
    wxCheckBox* m_doNotAskCheckBox;
    wxButton* m_sdbSizerOK;
    wxButton* m_sdbSizerCancel;

protected:
    virtual void OnDialogClose(wxCloseEvent& event) { event.Skip(); }
    virtual void RatingLeftDown(wxMouseEvent& event) { event.Skip(); }
    virtual void OnOKButtonClick(wxCommandEvent& event) { event.Skip(); }
};
