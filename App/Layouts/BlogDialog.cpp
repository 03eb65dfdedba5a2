/*
 * Stacks a web view over a row of three buttons and binds the clicks to virtual handlers that a
 * derived class overrides. The dialog also works without a web engine, with an empty area in place
 * of the view.
 */
#include "Layouts/BlogDialog.h"

#include "Layouts/DialogLayoutParts.h"
#include "Components/WebViewHelper.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/webview.h>

BlogDialog::BlogDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    dialogSizer->SetMinSize(wxSize(400, 300));

    m_webView = WebViewHelper::NewWebView(this, wxID_ANY, "about:blank", wxDefaultPosition, wxDefaultSize,
                                          wxWebViewBackendWebKit, 0, "wxWebView", false);
    // A null view must not be added to the sizer. The stretch spacer takes its share of the height
    // instead, so the buttons stay at the bottom.
    if (m_webView != nullptr)
        dialogSizer->Add(m_webView, 1, wxEXPAND | wxALL, 5);
    else
        dialogSizer->AddStretchSpacer(1);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->AddStretchSpacer(1);
    m_prevButton = new wxButton(this, wxID_ANY, _("Previous"));
    // Previous and Next start disabled and react to no click until other code enables them.
    m_prevButton->Disable();
    buttonRow->Add(m_prevButton, 0, wxALL, 5);
    m_nextButton = new wxButton(this, wxID_ANY, _("Next"));
    m_nextButton->Disable();
    buttonRow->Add(m_nextButton, 0, wxALL, 5);
    // With wxID_ANY the toolkit attaches no closing of its own to this button, so closing is up to
    // OnCloseBtnClicked.
    m_closeButton = new wxButton(this, wxID_ANY, _("Close"));
    buttonRow->Add(m_closeButton, 0, wxALL, 5);
    dialogSizer->Add(buttonRow, 0, wxEXPAND, 0);

    DialogLayoutParts::Finish(this, dialogSizer);

    m_prevButton->Bind(wxEVT_BUTTON, &BlogDialog::OnPrevBtnClicked, this);
    m_nextButton->Bind(wxEVT_BUTTON, &BlogDialog::OnNextBtnClicked, this);
    m_closeButton->Bind(wxEVT_BUTTON, &BlogDialog::OnCloseBtnClicked, this);
}

BlogDialog::~BlogDialog()
{
    m_prevButton->Unbind(wxEVT_BUTTON, &BlogDialog::OnPrevBtnClicked, this);
    m_nextButton->Unbind(wxEVT_BUTTON, &BlogDialog::OnNextBtnClicked, this);
    m_closeButton->Unbind(wxEVT_BUTTON, &BlogDialog::OnCloseBtnClicked, this);
}
