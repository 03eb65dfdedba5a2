#include "Components/SoftwareVersionCheck.h"

#include "manager/ContentManager.h"
#include "manager/ContentSoftwareUpdateRequiredException.h"
#include "manager/ContentTask.h"

#include <Poco/Net/NetException.h>

#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {

using Outcome = SoftwareVersionCheck::Outcome;
using Verdict = SoftwareVersionCheck::Verdict;

const char* const TASK_NAME = "ContentCheckVersionTask";

// How long the wait sleeps between two turns of the event loop.
constexpr std::chrono::milliseconds TURN{10};

// While the check runs, the display's own events are handled (windows
// paint; input reaches only disabled windows) and timers fire. The events
// queued in the toolkit (what the library's threads post, deferred calls)
// wait until it has ended, so that what the library asks for meanwhile (to
// show the registration, say) follows the command that started the check
// instead of overtaking it.
constexpr long EVENTS_DURING_CHECK = wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_THREAD;

// Carries the outcome from the task's thread to the waiting main thread;
// the first outcome delivered counts. Shared by both, so it lives as long as
// the one that goes last.
class VersionCheckMailbox {
public:
    // Wakes the waiter while still holding the lock, so that the waiter's
    // return, and the mailbox's end after it, follow the whole delivery
    // through the lock itself rather than only through the task's reference
    // count inside Poco.
    void deliver(const Outcome& outcome)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_delivered)
            return;
        m_outcome = outcome;
        m_delivered = true;
        m_arrived.notify_all();
    }

    // True once an outcome is there; waits for one at most `time`.
    bool waitFor(std::chrono::milliseconds time)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_arrived.wait_for(lock, time, [this] { return m_delivered; });
    }

    Outcome outcome() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_outcome;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    bool m_delivered = false;
    Outcome m_outcome;
};

class VersionCheckTask : public Zida::ContentTask {
public:
    explicit VersionCheckTask(std::shared_ptr<VersionCheckMailbox> mailbox)
        : ContentTask(TASK_NAME)
        , m_mailbox(std::move(mailbox))
    {
    }

    // A task that never ran (the pool refused it) answers all the same, so
    // that nobody waits for it for ever.
    ~VersionCheckTask() override { m_mailbox->deliver({Verdict::Failed, "The version check did not run."}); }

    void runTask() override { m_mailbox->deliver(ask()); }

private:
    Outcome ask()
    {
        try {
            // Asks the service only once per run; later checks reuse its answer.
            return {contentManager().isCloudVersionUpToDate() ? Verdict::UpToDate : Verdict::OutOfDate, {}};
        } catch (const Zida::ContentSoftwareUpdateRequiredException& error) {
            return {Verdict::UpdateRequired, error.message()};
        } catch (const Poco::Net::NetException& error) {
            return {Verdict::Unreachable, error.displayText()};
        } catch (const Poco::TimeoutException& error) {
            // A service that stops answering cannot be reached either.
            return {Verdict::Unreachable, error.displayText()};
        } catch (const Poco::Exception& error) {
            return {Verdict::Failed, error.displayText()};
        } catch (const std::exception& error) {
            return {Verdict::Failed, error.what()};
        } catch (...) {
            return {Verdict::Failed, "unknown exception"};
        }
    }

    std::shared_ptr<VersionCheckMailbox> m_mailbox;
};

} // namespace

Outcome SoftwareVersionCheck::Run(Zida::ContentManager& manager)
{
    const auto mailbox = std::make_shared<VersionCheckMailbox>();
    try {
        manager.start(new VersionCheckTask(mailbox));
    } catch (const Poco::Exception& error) {
        mailbox->deliver({Verdict::Failed, error.displayText()});
    }
    const wxWindowDisabler inputWaits;
    const wxBusyCursor busy;
    // Before the application's loop runs (at start-up) there is none to
    // yield in.
    wxGUIEventLoop own;
    std::unique_ptr<wxEventLoopActivator> activation;
    if (!wxEventLoopBase::GetActive())
        activation = std::make_unique<wxEventLoopActivator>(&own);
    wxEventLoopBase* const loop = wxEventLoopBase::GetActive();
    while (!mailbox->waitFor(TURN)) {
        // A caller that is yielding already keeps the events waiting.
        if (!loop->IsYielding())
            loop->YieldFor(EVENTS_DURING_CHECK);
    }
    return mailbox->outcome();
}
