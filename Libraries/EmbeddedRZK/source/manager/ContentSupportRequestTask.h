#pragma once

#include "manager/ContentTask.h"

#include <memory>
#include <string>

namespace Poco {
class Exception;
}

namespace Zida {

class SupportReportCreator;

// Sends a support request, with the report (when there is one) completed by
// the manager's network diagnostics and state. A network failure fails the
// task with the diagnostics appended to its text; the message "!NET" sends
// nothing and fails that way on purpose.
class ContentSupportRequestTask : public ContentTask {
public:
    // Takes over the report, which may be null.
    ContentSupportRequestTask(const std::string& email, const std::string& subject, const std::string& message,
                              SupportReportCreator* report);
    ~ContentSupportRequestTask() override;

    void runTask() override;

private:
    void send();
    // A network failure: its text, the separator line and the diagnostics.
    [[noreturn]] void throwWithDiagnostics(const Poco::Exception& error) const;

    const std::string _email;
    const std::string _subject;
    const std::string _supportMessage;
    std::unique_ptr<SupportReportCreator> _report;
};

} // namespace Zida
