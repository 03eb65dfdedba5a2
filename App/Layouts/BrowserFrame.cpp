/*
 * Builds an empty viewer frame whose page book takes the height that the info bar leaves, and
 * forwards activation to a virtual handler.
 */
#include "Layouts/BrowserFrame.h"

#include <wx/infobar.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

BrowserFrame::BrowserFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style)
{
    // The frame cannot shrink below 640 by 480; the default size sets no upper limit.
    SetSizeHints(wxSize(640, 480), wxDefaultSize);

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);

    m_infoBar = new wxInfoBar(this, wxID_ANY);
    frameSizer->Add(m_infoBar, 0, wxEXPAND, 0);

    m_pageBook = new wxSimplebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxEmptyString);
    frameSizer->Add(m_pageBook, 1, wxEXPAND, 0);

    SetSizer(frameSizer);
    Layout();

    m_toolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER, wxID_ANY, wxToolBarNameStr);
    // Realized while empty, so tools added later need another Realize before they appear.
    m_toolBar->Hide();
    m_toolBar->Realize();

    Centre(wxBOTH);

    Bind(wxEVT_ACTIVATE, &BrowserFrame::OnWindowActivate, this);
}

BrowserFrame::~BrowserFrame()
{
    Unbind(wxEVT_ACTIVATE, &BrowserFrame::OnWindowActivate, this);
}

void BrowserFrame::OnWindowActivate(wxActivateEvent& event)
{
    // Skipped so that the toolkit's own activation handling still runs.
    event.Skip();
}
