#pragma once

// A program the journey starts as a process of its own, with the
// environment it chooses and its output in a log file, and how it ended.

#include "OrdinaryUser.h"
#include "support/Polling.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace VornJourney {

class JourneyProcess {
public:
    // Starts program with the arguments; environment holds the variables
    // set on top of the test's own (an empty value removes one). With a
    // user, the program runs as that user.
    JourneyProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment, const std::string& logFile,
                   const std::optional<OrdinaryUser>& user = std::nullopt);
    // A process still running is killed: a failed journey leaves nothing behind.
    ~JourneyProcess();
    JourneyProcess(const JourneyProcess&) = delete;
    JourneyProcess& operator=(const JourneyProcess&) = delete;

    int pid() const { return m_pid; }
    void signal(int number) const;
    // Waits for the end; false when the process still runs at the deadline.
    bool waitForExit(int seconds = VornTest::machineWaitSeconds());
    bool hasEnded();
    // "exit status N", "killed by signal N", or "still running".
    std::string ending() const;
    // The exit status of a process that ended by itself; -1 otherwise.
    int exitStatus() const;
    // The processor seconds (user and system) the ended process and the
    // children it waited for used; 0 while it runs. Unlike the wall time, a
    // busy machine hardly changes them.
    double processorSeconds() const;
    // What the program wrote, for the failure messages.
    std::string log() const;

private:
    int m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
    rusage m_usage{};
    std::string m_logFile;
};

} // namespace VornJourney
