#pragma once

#include "manager/ContentManagerTaskHelper.h"

#include <wx/event.h>
#include <wx/string.h>

class wxWindow;

// Posted to a task dialog when the task it follows has ended; no payload.
wxDECLARE_EVENT(wxEVT_CONTENT_TARGET_TASK_FINISHED, wxThreadEvent);

// The second base of the account and service dialogs (sign-in, redeem code,
// server-described dialog, support request): follows one named task of the
// content manager and brings its end from the pool thread that ran it to the
// dialog on the main thread, where TaskFinished reads the outcome. Also the
// checks those dialogs share: the application version and Caps Lock.
//
// The dialog derives from its layout class first and from this class second,
// so that dialog and helper are one object. Its destructor calls
// unsubscribe() first, so that no notification runs on a pool thread while
// any part of it is taken apart (this class's own destructor would be too
// late: the dialog's part is gone by then). An end that was already posted
// is discarded with the window, and one that arrives after the dialog was
// closed is dropped.
class ContentTaskHelper : public Zida::ContentManagerTaskHelper {
public:
    // Follows tasks of the application's content manager.
    explicit ContentTaskHelper(wxWindow* dialog);
    ContentTaskHelper(wxWindow* dialog, Zida::ContentManager& manager);
    ~ContentTaskHelper() override;

    Zida::ContentManager* contentManager() const;

    // On the task's thread: posts wxEVT_CONTENT_TARGET_TASK_FINISHED to the
    // dialog (nothing without one).
    void onTargetTaskFinished() override;

    // Runs on the main thread once per end of the followed task.
    virtual void TaskFinished() = 0;

    // The task's message: the failure text after a failure, never empty
    // after one.
    wxString GetFailMsg() const;

    // True when Caps Lock is off; otherwise shows a warning note below the
    // window, which keeps the keyboard, and returns false. For password
    // fields that gain the focus.
    bool CheckPasswordKeyboardInput(wxWindow* window);

    // True when the service accepts this application version (or no client
    // is to be had); false when an update is required, after an unexpected
    // failure, or when the user gave up retrying after a network error.
    // Message boxes belong to the parent. The check runs as a task while
    // the event loop runs on (see SoftwareVersionCheck).
    bool CheckSoftwareVersion(wxWindow* parent);

protected:
    void OnContentTaskFinished(wxThreadEvent& event);

private:
    wxWindow* m_dialog;
};
