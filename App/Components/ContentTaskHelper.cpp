#include "ContentTaskHelper.h"

#include "Components/ResourceUtil.h"
#include "Controls/NoticeBalloon.h"
#include "Shell/VornMoviesApp.h"

#include "Components/SoftwareVersionPrompt.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/window.h>

wxDEFINE_EVENT(wxEVT_CONTENT_TARGET_TASK_FINISHED, wxThreadEvent);

ContentTaskHelper::ContentTaskHelper(wxWindow* dialog)
    : ContentTaskHelper(dialog, wxGetApp().m_contentManager)
{
}

ContentTaskHelper::ContentTaskHelper(wxWindow* dialog, Zida::ContentManager& manager)
    : Zida::ContentManagerTaskHelper(manager)
    , m_dialog(dialog)
{
    if (m_dialog)
        m_dialog->Bind(wxEVT_CONTENT_TARGET_TASK_FINISHED, &ContentTaskHelper::OnContentTaskFinished, this);
}

ContentTaskHelper::~ContentTaskHelper()
{
    // First no more notifications: this waits for one that is running on a
    // pool thread, so nothing is posted to the window once it is going.
    unsubscribe();
    if (m_dialog)
        m_dialog->Unbind(wxEVT_CONTENT_TARGET_TASK_FINISHED, &ContentTaskHelper::OnContentTaskFinished, this);
}

Zida::ContentManager* ContentTaskHelper::contentManager() const
{
    return &Zida::ContentManagerTaskHelper::contentManager();
}

void ContentTaskHelper::onTargetTaskFinished()
{
    if (m_dialog)
        wxQueueEvent(m_dialog, new wxThreadEvent(wxEVT_CONTENT_TARGET_TASK_FINISHED));
}

void ContentTaskHelper::OnContentTaskFinished(wxThreadEvent&)
{
    // A dialog that was closed meanwhile no longer waits for the result.
    if (m_dialog->IsShown())
        TaskFinished();
}

wxString ContentTaskHelper::GetFailMsg() const
{
    const wxString text = wxStrFromStd(taskResultText());
    // Some network failures (a time-out among them) carry no text of their
    // own; a dialog must never show an empty error.
    if (text.empty() && taskFailed())
        return _("The service could not be reached or did not answer in time.");
    return text;
}

bool ContentTaskHelper::CheckPasswordKeyboardInput(wxWindow* window)
{
    if (!wxGetKeyState(WXK_CAPITAL))
        return true;
    NoticeBalloon::ShowFor(window, _("Caps Lock is On"),
                           _("Having Caps Lock on may cause you to enter your password incorrectly.\n\n"
                             "You should press Caps Lock to turn it off before entering your password."),
                           wxART_WARNING);
    return false;
}

bool ContentTaskHelper::CheckSoftwareVersion(wxWindow* parent)
{
    using Verdict = SoftwareVersionCheck::Verdict;
    const SoftwareVersionCheck::Outcome outcome = SoftwareVersionPrompt::Run(parent, *contentManager());
    switch (outcome.verdict) {
    case Verdict::UpToDate:
    case Verdict::OutOfDate:
        return true;
    case Verdict::UpdateRequired:
        // The main window tells the user: the manager asked for the update.
        wxLogError("%s", wxStrFromStd(outcome.text));
        break;
    case Verdict::Unreachable:
    case Verdict::Failed:
        // The user has been told already.
        break;
    }
    return false;
}
