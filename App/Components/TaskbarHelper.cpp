#include "Components/TaskbarHelper.h"

#include <wx/debug.h>

TaskbarHelperBase::~TaskbarHelperBase()
{
    m_tools.clear();
}

void TaskbarHelperBase::SetProgressValue(long long, long long) {}

void TaskbarHelperBase::SetProgressState(ProgressState) {}

void TaskbarHelperBase::SetThumbnailClip(const wxRect&) {}

void TaskbarHelperBase::AddTool(int id, const wxString& text, const wxIcon& icon)
{
    wxASSERT(icon.IsOk());
    m_tools.push_back(TaskbarTool{id, true, text, icon});
    Realize();
}

void TaskbarHelperBase::EnableTool(int id, bool enable)
{
    if (TaskbarTool* tool = findTool(id))
        tool->enabled = enable;
    Realize();
}

void TaskbarHelperBase::SetToolIcon(int id, const wxIcon& icon)
{
    TaskbarTool* tool = findTool(id);
    if (tool && &tool->icon != &icon)
        tool->icon = icon;
    Realize();
}

void TaskbarHelperBase::Realize() {}

TaskbarTool* TaskbarHelperBase::findTool(int id)
{
    for (TaskbarTool& tool : m_tools) {
        if (tool.id == id)
            return &tool;
    }
    return nullptr;
}
