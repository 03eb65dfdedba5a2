#include "Export/ActionProgressHelper.h"

#include "Layouts/ExportProgDialog.h"
#include "Components/TaskbarHelper_Linux.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>
#include <pthread.h>

#include <utility>

// Progress first: both get fresh numbers when the program starts.
wxDEFINE_EVENT(wxEVT_COMMAND_ACTION_PROGRESS, wxThreadEvent);
wxDEFINE_EVENT(wxEVT_COMMAND_ACTION_FINISHED, wxThreadEvent);

ActionProgressHelper::ActionProgressHelper(wxWindow* parent) : m_parent(parent)
{
    Bind(wxEVT_COMMAND_ACTION_PROGRESS, &ActionProgressHelper::OnProgress, this);
    Bind(wxEVT_COMMAND_ACTION_FINISHED, &ActionProgressHelper::OnFinish, this);
    if (m_parent)
        m_parent->Bind(wxEVT_DESTROY, &ActionProgressHelper::OnParentDestroyed, this);
}

ActionProgressHelper::~ActionProgressHelper()
{
    if (m_parent)
        m_parent->Unbind(wxEVT_DESTROY, &ActionProgressHelper::OnParentDestroyed, this);
    delete m_taskbarHelper;
    if (m_progressDialog)
        m_progressDialog->Destroy();
    // The worker has queued its finished event and is leaving Entry; join it
    // so that the thread helper releases a thread that has ended.
    if (m_workerRunning) {
        if (wxThread* worker = GetThread())
            worker->Wait();
    }
}

bool ActionProgressHelper::StartAction()
{
    m_errorText.clear();
    m_cancelled = false;

    if (CreateWorker() != wxTHREAD_NO_ERROR) {
        delete this;
        return false;
    }

    m_progressDialog = new ExportProgDialog(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX |
                                                wxDIALOG_NO_PARENT);
    m_progressDialog->GetSizer()->SetMinSize(m_progressDialog->ConvertDialogToPixels(wxSize(220, 72)));
    m_progressDialog->SetTitle(m_title);
    m_progressDialog->m_messageText->SetLabelText(m_message);
    m_progressDialog->m_cancelButton->Bind(wxEVT_BUTTON, &ActionProgressHelper::OnCancelBtnClick, this);
    m_progressDialog->m_progressGauge->Pulse();
    m_progressDialog->Bind(wxEVT_CLOSE_WINDOW, &ActionProgressHelper::OnProgDlgClose, this);
    m_progressDialog->Fit();
    if (m_parent)
        m_parent->Hide();
    m_progressDialog->Show();
    m_taskbarHelper = CreateTaskbarHelper(m_progressDialog);

    wxThread* worker = GetThread();
    if (worker == nullptr || RunWorker(*worker) != wxTHREAD_NO_ERROR) {
        undoStart();
        return false;
    }
    m_workerRunning = true;
    return true;
}

void ActionProgressHelper::undoStart()
{
    // A thread that was created but never run waits to be told to start.
    // Deleting it lets it leave without running the work, and as it leaves
    // it deletes its own object: the thread helper must not release it too.
    // It does so on its own time, still using the toolkit (its log and its
    // list of threads); left to itself it may run on while the program ends
    // and the toolkit is torn down under it. So the system thread is joined
    // here: once it has ended, nothing of it is left to race with.
    wxThread* worker = nullptr;
    {
        wxCriticalSectionLocker lock(m_critSection);
        std::swap(worker, m_thread);
    }
    if (worker) {
        const auto id = static_cast<pthread_t>(worker->GetId());
        worker->Delete();
        pthread_join(id, nullptr);
    }
    m_progressDialog->Hide();
    if (m_parent)
        m_parent->Show();
    delete this;
}

wxThread::ExitCode ActionProgressHelper::Entry()
{
    try {
        DoAction();
    } catch (...) {
        wxLogDebug("Unknown error during export");
        m_errorText = _("Unknown error during export");
    }
    // The last use of the helper by the worker: the main thread deletes it
    // while handling this event.
    wxQueueEvent(this, new wxThreadEvent(wxEVT_COMMAND_ACTION_FINISHED));
    return 0;
}

void ActionProgressHelper::SendProgress(int percent)
{
    auto* event = new wxThreadEvent(wxEVT_COMMAND_ACTION_PROGRESS);
    event->SetInt(percent);
    wxQueueEvent(this, event);
}

void ActionProgressHelper::OnProgress(wxThreadEvent& event)
{
    const int percent = event.GetInt();
    m_progressDialog->SetTitle(wxString::Format("%d%% %s", percent, m_title));
    m_progressDialog->m_progressGauge->SetValue(percent);
    m_taskbarHelper->SetProgressValue(percent, 100);
    m_taskbarHelper->SetProgressState(TaskbarHelperBase::ProgressStateNormal);
    // The work may report on for a while after the user cancelled.
    if (m_cancelled)
        CancelAction();
}

void ActionProgressHelper::CancelAction()
{
    m_cancelled = true;
    m_progressDialog->m_cancelButton->Disable();
    m_progressDialog->m_progressGauge->Pulse();
    m_progressDialog->SetTitle(m_title);
    m_progressDialog->m_stateBitmap->Hide();
    m_progressDialog->m_messageText->SetLabelText(_("Canceling..."));
    m_progressDialog->m_panel->Layout();
}

void ActionProgressHelper::ShowResult()
{
}

int ActionProgressHelper::AskToCancel()
{
    wxMessageDialog question(m_progressDialog, _("Are you sure you want to cancel?"), _("Warning"),
                             wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    m_cancelQuestion = &question;
    const int answer = question.ShowModal();
    m_cancelQuestion = nullptr;
    return answer == wxID_YES ? wxYES : wxNO;
}

void ActionProgressHelper::CloseCancelQuestion()
{
    // The toolkit's message box runs GTK's own dialog loop, which only a
    // response of the dialog ends.
    if (m_cancelQuestion != nullptr && m_cancelQuestion->GetHandle() != nullptr)
        gtk_dialog_response(GTK_DIALOG(m_cancelQuestion->GetHandle()), GTK_RESPONSE_NO);
}

bool ActionProgressHelper::confirmCancel()
{
    m_askingToCancel = true;
    const int answer = AskToCancel();
    m_askingToCancel = false;
    // The run ended while the question was open: the answer comes too late
    // to cancel anything, and the end waited for it.
    if (m_finishedWhileAsking) {
        finish();
        return false;
    }
    if (answer != wxYES)
        return false;
    CancelAction();
    return true;
}

void ActionProgressHelper::OnCancelBtnClick(wxCommandEvent&)
{
    confirmCancel();
}

void ActionProgressHelper::OnParentDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != m_parent)
        return;
    // The window the run belongs to has gone, as when the application quits
    // under it: the work stops as after a confirmed cancel (a move rolls
    // back), and its end shows nothing and leaves the parent alone.
    m_parent = nullptr;
    if (!m_cancelled)
        CancelAction();
}

void ActionProgressHelper::OnProgDlgClose(wxCloseEvent& event)
{
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    // Whatever the answer, the dialog stays until the work ends: after a Yes
    // in its cancelling state, after a No as it was. Letting the dialog's own
    // close handling run after a No would press its Cancel button and ask
    // the same question a second time.
    confirmCancel();
    event.Veto();
}

void ActionProgressHelper::OnFinish(wxThreadEvent&)
{
    // Runs inside the open question's loop: the question goes first, and
    // the end follows once its loop has returned.
    if (m_askingToCancel) {
        m_finishedWhileAsking = true;
        CloseCancelQuestion();
        return;
    }
    finish();
}

void ActionProgressHelper::finish()
{
    m_progressDialog->Hide();
    if (m_parent)
        m_parent->Show();
    m_progressDialog->m_progressGauge->SetValue(100);
    m_taskbarHelper->SetProgressValue(100, 100);

    if (!m_cancelled) {
        if (!m_errorText.empty())
            wxLogError("%s", m_errorText);
        else
            ShowResult();
    }
    delete this;
}

wxThreadError ActionProgressHelper::CreateWorker()
{
    return CreateThread(wxTHREAD_JOINABLE);
}

wxThreadError ActionProgressHelper::RunWorker(wxThread& worker)
{
    return worker.Run();
}

TaskbarHelperBase* ActionProgressHelper::CreateTaskbarHelper(wxTopLevelWindow* window)
{
    return new TaskbarHelper_Linux(window);
}
