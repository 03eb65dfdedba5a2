#pragma once

#include <Poco/Task.h>

#include <string>

namespace Zida {

class ContentManager;

// Base of every background task of the content manager. The task's result
// and result text are read by observers once the task has finished.
class ContentTask : public Poco::Task {
public:
    enum Result { Succeeded = 0, Failed = 1, ServiceFailed = 2, Finished = 3 };

    explicit ContentTask(const std::string& name);

    Result result() const { return _result; }
    const std::string& message() const { return _message; }

    // Runs the task holding a reference of its own (see ContentManager::start).
    void run() override;

protected:
    // The manager that runs the task (its task manager); only while running.
    ContentManager& contentManager() const;
    // Waits while another program holds the catalogue, telling the user
    // once; false when the task was cancelled meanwhile (the library ends).
    bool waitForCatalogue();

    Result _result = Succeeded;
    std::string _message;
};

} // namespace Zida
