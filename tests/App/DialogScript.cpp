#include "DialogScript.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/hyperlink.h>
#include <wx/msgdlg.h>
#include <wx/time.h>

namespace VornTest {

MessageBoxAnswers::MessageBoxAnswers()
{
    Register();
}

MessageBoxAnswers::~MessageBoxAnswers()
{
    Unregister();
}

int MessageBoxAnswers::Enter(wxDialog* dialog)
{
    auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
    if (!box)
        return wxID_NONE;
    shown.push_back({box->GetMessage(), box->GetTitle(), box->GetMessageDialogStyle()});
    if (answers.empty())
        return wxID_OK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

std::vector<wxString> MessageBoxAnswers::messages() const
{
    std::vector<wxString> texts;
    for (const Shown& box : shown)
        texts.push_back(box.message);
    return texts;
}

ModalScript::ModalScript(int seconds)
    : m_seconds(seconds)
{
}

ModalScript::~ModalScript()
{
    *m_alive = false;
}

ModalScript& ModalScript::then(const std::string& name, std::function<bool()> ready, std::function<void()> act)
{
    m_steps.push_back({name, std::move(ready), std::move(act)});
    return *this;
}

ModalScript& ModalScript::then(const std::string& name, std::function<void()> act)
{
    return then(name, [] { return true; }, std::move(act));
}

void ModalScript::start()
{
    m_deadline = wxGetLocalTimeMillis() + m_seconds * 1000;
    Start(10);
}

std::string ModalScript::stalledAt() const
{
    return m_next == m_steps.size() ? std::string() : m_steps[m_next].name;
}

void ModalScript::Notify()
{
    if (wxGetLocalTimeMillis() > m_deadline) {
        // The innermost loop first (the newest window): ending an outer
        // dialog's loop would stop the inner one in its place.
        for (auto window = wxTopLevelWindows.rbegin(); window != wxTopLevelWindows.rend(); ++window) {
            auto* dialog = dynamic_cast<wxDialog*>(*window);
            if (dialog && dialog->IsModal()) {
                dialog->EndModal(wxID_ABORT);
                return;
            }
        }
        return;
    }
    if (m_actionPending || finished() || !m_steps[m_next].ready())
        return;
    // The action runs outside this timer's callback: one that opens a
    // modal loop returns only when that loop ends, and the steps after it
    // run inside it, which a timer blocked in its own callback could not.
    const size_t step = m_next++;
    m_actionPending = true;
    wxTheApp->CallAfter([this, step, alive = m_alive] {
        if (!*alive)
            return;
        m_actionPending = false;
        m_steps[step].act();
    });
}

void click(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void click(wxHyperlinkCtrl* link)
{
    wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
    link->GetEventHandler()->ProcessEvent(event);
}

} // namespace VornTest
