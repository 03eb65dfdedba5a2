/*
 * Builds a rating dialog from the shared layout helpers and routes its events to virtual handlers.
 * The constructor fills the white panel, adds the button row, lets Finish size and centre the
 * dialog, and binds the events last, when the controls exist. Derived classes override the
 * handlers to act on a star, on OK or on a close request. The destructor removes the same
 * bindings.
 */
#include "Layouts/ItemFeedbackDialog.h"

#include "Layouts/DialogLayoutParts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

ItemFeedbackDialog::ItemFeedbackDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                       const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    dialogSizer->SetMinSize(wxSize(400, 150));

    m_contentPanel = DialogLayoutParts::WhitePanel(this);
    auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);

    m_pictureBitmap = new wxStaticBitmap(m_contentPanel, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0,
                                         "staticBitmap");
    panelSizer->Add(m_pictureBitmap, 0, wxALL, 5);

    auto* column = new wxBoxSizer(wxVERTICAL);
    m_titleCaption = new wxStaticText(m_contentPanel, wxID_ANY, _("Title:"));
    m_titleCaption->Wrap(-1);
    column->Add(m_titleCaption, 0, wxLEFT | wxTOP, 5);
    m_itemTitleText = new wxStaticText(m_contentPanel, wxID_ANY, _("[Title]"));
    m_itemTitleText->Wrap(-1);
    // Takes the point size of the normal font, so the item's title differs in weight but not in
    // size.
    m_itemTitleText->SetFont(wxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                                    wxFONTWEIGHT_BOLD, false, wxEmptyString));
    column->Add(m_itemTitleText, 0, wxLEFT, 5);
    column->Add(0, 0, 1, wxEXPAND, 5);
    m_ratingCaption = new wxStaticText(m_contentPanel, wxID_ANY, _("Rating (Click to Rate):"));
    m_ratingCaption->Wrap(-1);
    column->Add(m_ratingCaption, 0, wxLEFT | wxTOP, 5);
    auto* starRow = new wxBoxSizer(wxHORIZONTAL);
    // The loop variable is a reference to the array slot, so each new control is stored in
    // m_stars. Index 0 becomes the leftmost star because the row is filled in this order.
    for (wxStaticBitmap*& star : m_stars) {
        star = new wxStaticBitmap(m_contentPanel, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0,
                                  "staticBitmap");
        starRow->Add(star, 0, wxALL, 5);
    }
    column->Add(starRow, 1, wxEXPAND, 5);
    m_doNotAskCheckBox = new wxCheckBox(m_contentPanel, wxID_ANY, _("Do not ask me again"), wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, "check");
    column->Add(m_doNotAskCheckBox, 0, wxALL, 5);
    panelSizer->Add(column, 1, wxEXPAND, 0);

    m_contentPanel->SetSizer(panelSizer);
    m_contentPanel->Layout();
    panelSizer->Fit(m_contentPanel);
    dialogSizer->Add(m_contentPanel, 1, wxEXPAND, 0);

    // ButtonRow also sets both button members, so it has to run before the OK button is bound
    // below.
    dialogSizer->Add(DialogLayoutParts::ButtonRow(this, &m_sdbSizerOK, &m_sdbSizerCancel), 0, wxEXPAND | wxALL, 5);

    DialogLayoutParts::Finish(this, dialogSizer);

    Bind(wxEVT_CLOSE_WINDOW, &ItemFeedbackDialog::OnDialogClose, this);
    // Mouse events do not travel up to the parent window, so each star needs its own binding. They
    // share one handler, which has to tell the stars apart by the event's object.
    for (wxStaticBitmap* star : m_stars)
        star->Bind(wxEVT_LEFT_DOWN, &ItemFeedbackDialog::RatingLeftDown, this);
    // Cancel gets no binding because wxDialog itself handles a button with wxID_CANCEL.
    m_sdbSizerOK->Bind(wxEVT_BUTTON, &ItemFeedbackDialog::OnOKButtonClick, this);
}

ItemFeedbackDialog::~ItemFeedbackDialog()
{
    Unbind(wxEVT_CLOSE_WINDOW, &ItemFeedbackDialog::OnDialogClose, this);
    // The stars are children of the panel and are destroyed only after this body, so the pointers
    // are still valid.
    for (wxStaticBitmap* star : m_stars)
        star->Unbind(wxEVT_LEFT_DOWN, &ItemFeedbackDialog::RatingLeftDown, this);
    m_sdbSizerOK->Unbind(wxEVT_BUTTON, &ItemFeedbackDialog::OnOKButtonClick, this);
}
