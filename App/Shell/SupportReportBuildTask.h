#pragma once

#include "Shell/SysInfoReportGenerator.h"

#include "manager/ContentTask.h"

#include <memory>
#include <string>

namespace Zida {
class SupportReportCreator;
}

// A support report being built, shared by the task that writes it and the
// dialog that waits for it. Whichever lets go of it last destroys it, and
// with it the report's folder, unless the dialog took it out to send it.
using SupportReportInProgress = std::shared_ptr<std::unique_ptr<Zida::SupportReportCreator>>;

// Writes the application's part of a support report (system description,
// logs, crash logs, system profile, debug reports) on the content manager's
// task pool, so that the window waiting for it stays responsive. Failures
// of the writer fail the task with their message.
//
// Every build has a name of its own ("SupportReportBuild-<n>"), so that a
// dialog following its build by name never takes the end of another one
// (that of a dialog cancelled just before, say) for its own.
class SupportReportBuildTask : public Zida::ContentTask {
public:
    // The sources must be safe on a worker (SysInfoReportGenerator::Sources::takenNow).
    SupportReportBuildTask(SupportReportInProgress report, SysInfoReportGenerator::Sources sources);

    void runTask() override;

private:
    SupportReportInProgress m_report;
    SysInfoReportGenerator::Sources m_sources;
};
