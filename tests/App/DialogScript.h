#pragma once

// Driving modal dialogs from a test: the message boxes they open are
// answered through the modal-dialog hook, and a script runs inside their
// modal loops, step by step, each step waiting for its condition.

#include "Screenshot.h"

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxButton;
class wxHyperlinkCtrl;

namespace VornTest {

// Answers every message box with the next of `answers` (OK once they are
// used up) without showing it, and notes what it said; all other dialogs
// are shown for real.
class MessageBoxAnswers : public wxModalDialogHook {
public:
    struct Shown {
        wxString message;
        wxString caption;
        long style;
    };

    MessageBoxAnswers();
    ~MessageBoxAnswers() override;

    std::deque<int> answers;
    std::vector<Shown> shown;

    std::vector<wxString> messages() const;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// Steps run by a timer on the main thread, so they also run while a dialog's
// modal loop (or a nested one) has the thread. When the deadline passes,
// every modal dialog ends with wxID_ABORT, so that the test fails instead of
// hanging.
class ModalScript : public wxTimer {
public:
    explicit ModalScript(int seconds = 30);
    ~ModalScript() override;

    // Waits until ready() holds, then runs act().
    ModalScript& then(const std::string& name, std::function<bool()> ready, std::function<void()> act);
    ModalScript& then(const std::string& name, std::function<void()> act);
    // Starts the steps; they run once the event loop runs.
    void start();

    bool finished() const { return m_next == m_steps.size() && !m_actionPending; }
    // The step that did not come to pass; empty when all ran.
    std::string stalledAt() const;

    void Notify() override;

private:
    struct Step {
        std::string name;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_actionPending = false;
    // An action queued before the script went is dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    wxLongLong m_deadline;
    int m_seconds;
};

// The shown modal dialog of that type; null when there is none.
template <class Dialog>
Dialog* shownDialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        if (dialog && dialog->IsShown() && dialog->IsModal())
            return dialog;
    }
    return nullptr;
}

// A click as the control itself reports it.
void click(wxButton* button);
void click(wxHyperlinkCtrl* link);

} // namespace VornTest
