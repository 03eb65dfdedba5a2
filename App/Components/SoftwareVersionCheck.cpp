#include "Components/SoftwareVersionCheck.h"

#include "manager/ContentManager.h"
#include "manager/ContentSoftwareUpdateRequiredException.h"
#include "manager/ContentTask.h"

#include <Poco/Net/NetException.h>

#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <exception>
#include <memory>
#include <mutex>

namespace {

using Outcome = SoftwareVersionCheck::Outcome;
using Verdict = SoftwareVersionCheck::Verdict;

const char* const TASK_NAME = "ContentCheckVersionTask";

// Carries the outcome from the task's thread to the waiting main thread
// and wakes the waiter with an event; the first outcome delivered counts.
// Shared by both, so it lives as long as the one that goes last; the task
// posts only while the waiter is there.
class VersionCheckMailbox {
public:
    explicit VersionCheckMailbox(wxEvtHandler& waiter) : m_waiter(&waiter) {}

    void deliver(const Outcome& outcome)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_delivered)
            return;
        m_outcome = outcome;
        m_delivered = true;
        if (m_waiter)
            wxQueueEvent(m_waiter, new wxThreadEvent);
    }

    bool delivered() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_delivered;
    }

    Outcome outcome() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_outcome;
    }

    void forgetWaiter()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_waiter = nullptr;
    }

private:
    mutable std::mutex m_lock;
    wxEvtHandler* m_waiter;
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
    wxEvtHandler waiter;
    wxGUIEventLoop loop;
    bool waiting = false;
    // Also when the wake-up is handled by a loop nested in this one (a modal
    // dialog opened meanwhile): this loop ends once that one has.
    waiter.Bind(wxEVT_THREAD, [&](wxThreadEvent&) {
        if (waiting)
            loop.ScheduleExit();
    });
    const auto mailbox = std::make_shared<VersionCheckMailbox>(waiter);
    try {
        manager.start(new VersionCheckTask(mailbox));
    } catch (const Poco::Exception& error) {
        mailbox->deliver({Verdict::Failed, error.displayText()});
    }
    {
        const wxWindowDisabler inputWaits;
        const wxBusyCursor busy;
        while (!mailbox->delivered()) {
            waiting = true;
            loop.Run();
            waiting = false;
        }
    }
    mailbox->forgetWaiter();
    return mailbox->outcome();
}
