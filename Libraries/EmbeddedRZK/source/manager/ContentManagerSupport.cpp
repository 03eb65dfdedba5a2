/*
 * Turns a support request into a background task and returns without waiting for its outcome.
 */
#include "manager/ContentManager.h"

#include "manager/ContentSupportRequestTask.h"
#include "manager/SupportReportCreator.h"

namespace Zida {

void ContentManager::sendSupportRequest(const std::string& email, const std::string& subject,
    const std::string& message, SupportReportCreator* report)
{
    start(new ContentSupportRequestTask(email, subject, message, report));
}

} // namespace Zida
