/*
 * Connects one observer object to a content manager through two Poco mechanisms: delegates on the
 * manager's events and NObserver objects for its task notifications. The private handlers take the
 * form that each mechanism demands, drop the sender or unpack the notification, and pass the plain
 * values on to a virtual function. The flags _events and _tasks hold which group is currently
 * subscribed, so that unsubscribe undoes what the constructor did and nothing is left to do when
 * it is called again.
 */
#include "manager/ContentManagerDelegate.h"

#include <Poco/Delegate.h>
#include <Poco/NObserver.h>

namespace Zida {

namespace {

using Started = Poco::NObserver<ContentManagerDelegate, Poco::TaskStartedNotification>;
using Finished = Poco::NObserver<ContentManagerDelegate, Poco::TaskFinishedNotification>;
using Failed = Poco::NObserver<ContentManagerDelegate, Poco::TaskFailedNotification>;

} // namespace

ContentManagerDelegate::ContentManagerDelegate(ContentManager& manager, bool events, bool tasks)
    : _manager(&manager)
    , _events(events)
    , _tasks(tasks)
{
    // The two groups are independent: with events false and tasks true, for example, only the
    // three task observers are added, and the same flags later tell unsubscribe what to take away.
    if (_events) {
        manager.itemChanged += Poco::delegate(this, &ContentManagerDelegate::itemChanged);
        manager.statusChanged += Poco::delegate(this, &ContentManagerDelegate::statusChanged);
        manager.cloudStatusChanged += Poco::delegate(this, &ContentManagerDelegate::cloudStatusChanged);
        manager.userActionRequired += Poco::delegate(this, &ContentManagerDelegate::userActionRequired);
        manager.categoriesUpdated += Poco::delegate(this, &ContentManagerDelegate::categoriesUpdated);
    }
    if (_tasks) {
        // An NObserver hands its handler an AutoPtr, which keeps the notification and the task it
        // refers to alive for the length of the call.
        manager.addObserver(Started(*this, &ContentManagerDelegate::contentTaskStarted));
        manager.addObserver(Finished(*this, &ContentManagerDelegate::contentTaskFinished));
        manager.addObserver(Failed(*this, &ContentManagerDelegate::contentTaskFailed));
    }
}

ContentManagerDelegate::~ContentManagerDelegate()
{
    // The subclass part is already destroyed here, so this serves subclasses that did not
    // unsubscribe themselves; after an earlier call both flags are false and nothing happens.
    unsubscribe();
}

void ContentManagerDelegate::unsubscribe() noexcept
{
    try {
        if (_tasks) {
            // The flag is cleared before the removals, so that a later call does not try the same
            // group again even if one of them throws.
            _tasks = false;
            // Poco finds the observer by comparing target object and method, so a newly built one
            // matches the one the constructor added; the delegates below are matched the same way.
            _manager->removeObserver(Started(*this, &ContentManagerDelegate::contentTaskStarted));
            _manager->removeObserver(Finished(*this, &ContentManagerDelegate::contentTaskFinished));
            _manager->removeObserver(Failed(*this, &ContentManagerDelegate::contentTaskFailed));
        }
        if (_events) {
            _events = false;
            _manager->itemChanged -= Poco::delegate(this, &ContentManagerDelegate::itemChanged);
            _manager->statusChanged -= Poco::delegate(this, &ContentManagerDelegate::statusChanged);
            _manager->cloudStatusChanged -= Poco::delegate(this, &ContentManagerDelegate::cloudStatusChanged);
            _manager->userActionRequired -= Poco::delegate(this, &ContentManagerDelegate::userActionRequired);
            _manager->categoriesUpdated -= Poco::delegate(this, &ContentManagerDelegate::categoriesUpdated);
        }
    } catch (...) {
        // Removal only fails when the subscription is already gone.
    }
}

void ContentManagerDelegate::onContentItemChanged(const ContentItemChange&) {}
void ContentManagerDelegate::onStatusChanged(const ContentManager::Status&) {}
void ContentManagerDelegate::onCloudStatusChanged(const ContentManager::CloudStatus&) {}
void ContentManagerDelegate::onCategoriesChanged(const bool&) {}
void ContentManagerDelegate::onUserActionRequired(const UserAction&) {}
void ContentManagerDelegate::onContentTaskStarted(const std::string&) {}
void ContentManagerDelegate::onContentTaskFailed(
    const std::string&, ContentManager::ContentTaskResult, const std::string&)
{
}
void ContentManagerDelegate::onContentTaskFinished(
    const std::string&, ContentManager::ContentTaskResult, const std::string&)
{
}

// Just these two results count as errors; any other result, Succeeded among them, gives false.
bool ContentManagerDelegate::isContentTaskResultError(ContentManager::ContentTaskResult result)
{
    return result == ContentTask::Failed || result == ContentTask::ServiceFailed;
}

void ContentManagerDelegate::contentTaskStarted(const Poco::AutoPtr<Poco::TaskStartedNotification>& notification)
{
    onContentTaskStarted(notification->task()->name());
}

void ContentManagerDelegate::contentTaskFailed(const Poco::AutoPtr<Poco::TaskFailedNotification>& notification)
{
    // The notification carries an exception and no result, so Failed is filled in here. The text
    // is the exception's message without its class name, and may be empty.
    onContentTaskFailed(notification->task()->name(), ContentTask::Failed, notification->reason().message());
}

void ContentManagerDelegate::contentTaskFinished(const Poco::AutoPtr<Poco::TaskFinishedNotification>& notification)
{
    const Poco::Task* task = notification->task();
    // A task of another kind finished on the manager reports success and
    // no text rather than being read as something it is not.
    if (const auto* contentTask = dynamic_cast<const ContentTask*>(task))
        onContentTaskFinished(task->name(), contentTask->result(), contentTask->message());
    else
        onContentTaskFinished(task->name(), ContentTask::Succeeded, std::string());
}

// The sender is ignored here and in the handlers below, as the object is subscribed to a single
// manager, which subclasses reach through contentManager().
void ContentManagerDelegate::itemChanged(const void*, const ContentItemChange& change)
{
    onContentItemChanged(change);
}

void ContentManagerDelegate::statusChanged(const void*, const ContentManager::Status& status)
{
    onStatusChanged(status);
}

void ContentManagerDelegate::cloudStatusChanged(const void*, const ContentManager::CloudStatus& status)
{
    onCloudStatusChanged(status);
}

void ContentManagerDelegate::userActionRequired(const void*, const UserAction& action)
{
    onUserActionRequired(action);
}

void ContentManagerDelegate::categoriesUpdated(const void*, const bool& value)
{
    onCategoriesChanged(value);
}

} // namespace Zida
