#pragma once

#include "Components/TaskbarHelper.h"

#include <functional>
#include <memory>

namespace Platform {
class LauncherProgress;
}

// Shows the progress as a bar over the application's icon in the desktop's
// dock or task bar (the launcher-entry protocol). Every helper drives the
// same launcher entry, so the one that changed it last is what the user sees.
class TaskbarHelper_Linux : public TaskbarHelperBase {
public:
    using LauncherFactory = std::function<std::unique_ptr<Platform::LauncherProgress>()>;

    // The launcher view is made on first use, through `factory` when given.
    explicit TaskbarHelper_Linux(wxTopLevelWindow* window, LauncherFactory factory = LauncherFactory());
    ~TaskbarHelper_Linux() override;

    // Shows value / total as the bar's filled fraction (0 for a total of 0);
    // a new bar stays hidden until a state other than 0 is set.
    void SetProgressValue(long long value, long long total) override;
    void SetProgressState(ProgressState state) override;

private:
    Platform::LauncherProgress* launcher();

    LauncherFactory m_factory;
    std::unique_ptr<Platform::LauncherProgress> m_launcher;
};
