#pragma once

#include "manager/ContentTask.h"

namespace Zida {

class ContentManager;

// Brings the library to life once per run: folders, catalogue database,
// stored items and downloads, categories; then the manager is ready and the
// first update starts. It has no failure handling of its own: a failure
// ends the task with the task manager's failure notification and leaves the
// manager initialising.
class ContentInitTask : public ContentTask {
public:
    ContentInitTask();

protected:
    void runTask() override;
};

} // namespace Zida
