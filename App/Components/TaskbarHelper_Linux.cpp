#include "Components/TaskbarHelper_Linux.h"

#include "Platform/LauncherProgress.h"

namespace {

// The desktop entry the launcher knows the application by.
const char* const desktopEntry = "vornplayer.desktop";

} // namespace

TaskbarHelper_Linux::TaskbarHelper_Linux(wxTopLevelWindow* window, LauncherFactory factory)
    : TaskbarHelperBase(window), m_factory(std::move(factory))
{
    if (!m_factory)
        m_factory = [] { return Platform::createLauncherProgress(desktopEntry); };
}

TaskbarHelper_Linux::~TaskbarHelper_Linux() = default;

Platform::LauncherProgress* TaskbarHelper_Linux::launcher()
{
    if (!m_launcher) {
        m_launcher = m_factory();
        // A new view shows the plain icon until told otherwise.
        if (m_launcher) {
            m_launcher->setProgress(0.0);
            m_launcher->setState(ProgressStateNone);
        }
    }
    return m_launcher.get();
}

void TaskbarHelper_Linux::SetProgressValue(long long value, long long total)
{
    if (Platform::LauncherProgress* view = launcher())
        view->setProgress(total == 0 ? 0.0 : double(value) / double(total));
}

void TaskbarHelper_Linux::SetProgressState(ProgressState state)
{
    if (Platform::LauncherProgress* view = launcher())
        view->setState(state);
}
