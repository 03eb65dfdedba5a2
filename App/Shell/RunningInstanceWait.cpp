/*
 * Polls a caller's condition from a modal dialog and turns the way the dialog ends into a yes or
 * no. The constructor only builds the window and binds the timer handler; Wait starts the timer,
 * and the handler ends the modal loop once the condition holds.
 */
#include "Shell/RunningInstanceWait.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <utility>

namespace {

// The other run lets its lock go with no event to wait on: it is asked
// again this often.
constexpr int askIntervalMs = 100;

} // namespace

RunningInstanceWait::RunningInstanceWait(std::function<bool()> waitOver)
    : wxDialog(nullptr, wxID_ANY, wxString::Format(_("Waiting for %s"), wxTheApp->GetAppDisplayName()))
    , m_waitOver(std::move(waitOver))
    , m_timer(this)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxString name = wxTheApp->GetAppDisplayName();
    auto* text = new wxStaticText(this, wxID_ANY,
                                  wxString::Format(_("Another run of %s has not finished starting or ending yet. "
                                                     "This start goes on as soon as it has."),
                                                   name));
    // Wrapped before the sizer measures it, so that the dialog is fitted to the wrapped text.
    text->Wrap(FromDIP(360));
    sizer->Add(text, wxSizerFlags().Border(wxALL, FromDIP(12)));
    sizer->Add(CreateButtonSizer(wxCANCEL), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12)));
    SetSizerAndFit(sizer);
    CentreOnScreen();
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_waitOver())
            EndModal(wxID_OK);
    });
}

bool RunningInstanceWait::Wait()
{
    if (m_waitOver())
        return true;
    // The handler calls EndModal, which needs a running modal loop, so the timer runs only around
    // ShowModal.
    m_timer.Start(askIntervalMs);
    const int answer = ShowModal();
    m_timer.Stop();
    return answer == wxID_OK;
}
