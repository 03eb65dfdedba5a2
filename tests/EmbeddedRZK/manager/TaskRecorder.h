#pragma once

#include "manager/ContentManager.h"

#include <Poco/AutoPtr.h>
#include <Poco/TaskNotification.h>

#include <mutex>
#include <string>
#include <vector>

namespace VornTest {

// What became of the manager's tasks: the failure text of each failed one
// and the result and result text of each finished one, by task name.
class TaskRecorder {
public:
    struct Outcome {
        std::string name;
        bool failed = false;
        std::string failure;   // the exception's message
        std::string exceptionName;
        Zida::ContentTask::Result result = Zida::ContentTask::Succeeded;
        std::string message;
    };

    explicit TaskRecorder(Zida::ContentManager& manager);
    ~TaskRecorder();
    TaskRecorder(const TaskRecorder&) = delete;
    TaskRecorder& operator=(const TaskRecorder&) = delete;

    // Waits for every task of the manager to end; the outcome of the last
    // finished task of that name (failing the test when there is none).
    Outcome waitFor(const std::string& name);
    std::size_t finishedCount(const std::string& name);

private:
    void onFailed(const Poco::AutoPtr<Poco::TaskFailedNotification>& notification);
    void onFinished(const Poco::AutoPtr<Poco::TaskFinishedNotification>& notification);

    Zida::ContentManager& manager;
    std::mutex mutex;
    std::vector<Outcome> failures;
    std::vector<Outcome> outcomes;
};

} // namespace VornTest
