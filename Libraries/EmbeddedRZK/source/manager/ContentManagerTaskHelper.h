#pragma once

#include "manager/ContentManagerDelegate.h"

#include <mutex>
#include <string>

namespace Zida {

// Follows one task of the content manager, chosen by name, through the task
// notifications: records whether its last run failed, its result and its
// result text (the failure's message after a failure), and calls a hook
// when it starts and when it ends. The hooks run on the task's thread.
class ContentManagerTaskHelper : public ContentManagerDelegate {
public:
    explicit ContentManagerTaskHelper(ContentManager& manager);

    // Follows the task of that name from now on; the record stays as it is
    // until the task starts.
    void monitorTask(const std::string& taskName);
    // Follows nothing any more.
    void stopMonitorTask();

    void onContentTaskStarted(const std::string& taskName) override;
    void onContentTaskFailed(
        const std::string& taskName, ContentManager::ContentTaskResult result, const std::string& text) override;
    void onContentTaskFinished(
        const std::string& taskName, ContentManager::ContentTaskResult result, const std::string& text) override;

    virtual void onTargetTaskStarted();
    virtual void onTargetTaskFinished();

    // The record of the followed task's last run, complete once
    // onTargetTaskFinished was called.
    bool taskFailed() const;
    ContentManager::ContentTaskResult taskResult() const;
    std::string taskResultText() const;

private:
    bool isFollowed(const std::string& taskName) const;

    // Written on task threads, read and retargeted on the window's thread.
    mutable std::mutex _lock;
    bool _failed = false;
    std::string _taskName;
    ContentManager::ContentTaskResult _result = ContentTask::Succeeded;
    std::string _resultText;
};

} // namespace Zida
