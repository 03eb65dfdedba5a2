#pragma once

#include <wx/event.h>
#include <wx/thread.h>

#include <atomic>

class ExportProgDialog;
class TaskbarHelperBase;
class wxMessageDialog;
class wxTopLevelWindow;
class wxWindow;
class wxWindowDestroyEvent;

// Queued by the worker to its helper: the integer is the percent done.
wxDECLARE_EVENT(wxEVT_COMMAND_ACTION_PROGRESS, wxThreadEvent);
// Queued by the worker to its helper as its last step.
wxDECLARE_EVENT(wxEVT_COMMAND_ACTION_FINISHED, wxThreadEvent);

// Base of the long file actions (export, import, move): runs the action's
// work on a worker thread of its own behind a modeless progress dialog with a
// Cancel button, mirrors the progress over the application's icon, and at the
// end shows the result or the error.
//
// One helper serves one run. The owner creates it with new on the main thread
// and calls StartAction; from then on the helper owns itself: it deletes
// itself after its result, or at once when StartAction returns false (no
// worker thread could be made or run), so the owner never deletes it. The
// parent may go first (its window closed at a quit): the run is then
// cancelled and ends without a result, the parent untouched.
class ActionProgressHelper : public wxEvtHandler, private wxThreadHelper
{
public:
    explicit ActionProgressHelper(wxWindow* parent);
    ~ActionProgressHelper() override;

    // Hides the parent, shows the progress dialog and starts the worker.
    // False means the worker could not be started and the helper is gone.
    virtual bool StartAction();

protected:
    // The worker thread: runs DoAction, then queues the finished event.
    wxThread::ExitCode Entry() override;
    // Shows the cancelling state and tells the work to stop.
    virtual void CancelAction();
    // Shows the result of a run that was neither cancelled nor failed.
    virtual void ShowResult();
    // The work, on the worker thread: reports through SendProgress, polls
    // m_cancelled and stores a failure in m_errorText.
    virtual void DoAction() = 0;

    // The steps that reach the system, replaceable so that a run can be
    // observed without a real thread failure, a modal question or a dock.
    virtual wxThreadError CreateWorker();
    virtual wxThreadError RunWorker(wxThread& worker);
    // Asks whether to cancel; wxYES confirms.
    virtual int AskToCancel();
    // Ends the open cancel question as declined: the run it asked about has
    // ended meanwhile.
    virtual void CloseCancelQuestion();
    virtual TaskbarHelperBase* CreateTaskbarHelper(wxTopLevelWindow* window);

    // Callable from the worker: queues one progress event per call.
    void SendProgress(int percent);

    void OnProgress(wxThreadEvent& event);
    void OnFinish(wxThreadEvent& event);
    void OnCancelBtnClick(wxCommandEvent& event);
    void OnParentDestroyed(wxWindowDestroyEvent& event);
    void OnProgDlgClose(wxCloseEvent& event);
    bool confirmCancel();

    wxWindow* m_parent;
    ExportProgDialog* m_progressDialog = nullptr;
    wxString m_errorText;
    wxString m_finishedText;
    std::atomic<bool> m_cancelled{false};
    wxString m_title;
    wxString m_message;
    TaskbarHelperBase* m_taskbarHelper = nullptr;

private:
    // Takes back a start whose worker was created but would not run and
    // deletes the helper.
    void undoStart();
    // The end of the run: the result, the error or nothing; deletes the
    // helper.
    void finish();

    bool m_workerRunning = false;
    // The cancel question is open, in its own modal loop; the end of the run
    // waits for that loop to return, so that no answer reaches a deleted
    // helper.
    bool m_askingToCancel = false;
    bool m_finishedWhileAsking = false;
    wxMessageDialog* m_cancelQuestion = nullptr;
};
