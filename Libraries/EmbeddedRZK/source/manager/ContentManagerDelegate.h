#pragma once

#include "manager/ContentManager.h"

#include <Poco/AutoPtr.h>
#include <Poco/TaskNotification.h>

#include <string>

namespace Zida {

// Turns the content manager's five events and its task manager's started,
// failed and finished notifications into virtual calls with empty default
// bodies, so that an observer overrides only what it needs. Calls arrive
// synchronously on the thread that raises them. Must not outlive the
// manager.
class ContentManagerDelegate {
public:
    // Subscribes to the events when events is set and to the task
    // notifications when tasks is set.
    ContentManagerDelegate(ContentManager& manager, bool events, bool tasks);
    virtual ~ContentManagerDelegate();
    ContentManagerDelegate(const ContentManagerDelegate&) = delete;
    ContentManagerDelegate& operator=(const ContentManagerDelegate&) = delete;

    virtual void onContentItemChanged(const ContentItemChange& change);
    virtual void onStatusChanged(const ContentManager::Status& status);
    virtual void onCloudStatusChanged(const ContentManager::CloudStatus& status);
    virtual void onCategoriesChanged(const bool& value);
    virtual void onUserActionRequired(const UserAction& action);
    virtual void onContentTaskStarted(const std::string& taskName);
    // A task ended with an exception: result Failed and the exception's
    // message. The finished notification follows.
    virtual void onContentTaskFailed(
        const std::string& taskName, ContentManager::ContentTaskResult result, const std::string& text);
    // Also sent after a failure, with the task's own result and text.
    virtual void onContentTaskFinished(
        const std::string& taskName, ContentManager::ContentTaskResult result, const std::string& text);

    static bool isContentTaskResultError(ContentManager::ContentTaskResult result);

    void contentTaskStarted(const Poco::AutoPtr<Poco::TaskStartedNotification>& notification);
    void contentTaskFailed(const Poco::AutoPtr<Poco::TaskFailedNotification>& notification);
    void contentTaskFinished(const Poco::AutoPtr<Poco::TaskFinishedNotification>& notification);

protected:
    ContentManager& contentManager() const { return *_manager; }
    // Removes every subscription; once it has returned no further call
    // arrives. A subclass whose overrides use its own members calls it
    // first in its destructor, so that no call reaches it half destroyed.
    void unsubscribe() noexcept;

private:
    void itemChanged(const void*, const ContentItemChange& change);
    void statusChanged(const void*, const ContentManager::Status& status);
    void cloudStatusChanged(const void*, const ContentManager::CloudStatus& status);
    void userActionRequired(const void*, const UserAction& action);
    void categoriesUpdated(const void*, const bool& value);

    ContentManager* _manager;
    bool _events;
    bool _tasks;
};

} // namespace Zida
