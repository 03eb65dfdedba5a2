#pragma once

#include <wx/icon.h>
#include <wx/string.h>
#include <wx/vector.h>

class wxRect;
class wxTopLevelWindow;

// One button of a taskbar's tool list.
struct TaskbarTool {
    int id;
    bool enabled;
    wxString text;
    wxIcon icon;
};

// Progress over the application's icon and a list of taskbar tools. The base
// shows nothing; the platform's helper shows the progress.
class TaskbarHelperBase {
public:
    enum ProgressState {
        ProgressStateNone = 0,          // the bar is hidden
        ProgressStateIndeterminate = 1,
        ProgressStateNormal = 2,        // a determinate bar
    };

    explicit TaskbarHelperBase(wxTopLevelWindow* window) : m_window(window) {}
    virtual ~TaskbarHelperBase();

    virtual void SetProgressValue(long long value, long long total);
    virtual void SetProgressState(ProgressState state);
    virtual void SetThumbnailClip(const wxRect& clip);
    // Appends an enabled tool; ids may repeat.
    virtual void AddTool(int id, const wxString& text, const wxIcon& icon);
    // Change the first tool with the id, if any.
    virtual void EnableTool(int id, bool enable);
    virtual void SetToolIcon(int id, const wxIcon& icon);
    // Called after every change of the tool list.
    virtual void Realize();

    // The first tool with the id, or null.
    TaskbarTool* findTool(int id);

protected:
    wxTopLevelWindow* m_window;
    wxVector<TaskbarTool> m_tools;
};
