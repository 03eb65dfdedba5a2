#include "Shell/SupportReportBuildTask.h"

#include "manager/SupportReportCreator.h"

#include <atomic>

namespace {

std::string uniqueName()
{
    static std::atomic<unsigned> builds{0};
    return "SupportReportBuild-" + std::to_string(++builds);
}

} // namespace

SupportReportBuildTask::SupportReportBuildTask(SupportReportInProgress report, SysInfoReportGenerator::Sources sources)
    : ContentTask(uniqueName())
    , m_report(std::move(report))
    , m_sources(std::move(sources))
{
}

void SupportReportBuildTask::runTask()
{
    // Let go of the report however this ends: when nobody waits for it any
    // more, it goes with its folder now.
    const SupportReportInProgress report = std::move(m_report);
    SysInfoReportGenerator generator(m_sources);
    generator.AddPlatformLogs(report->get());
}
