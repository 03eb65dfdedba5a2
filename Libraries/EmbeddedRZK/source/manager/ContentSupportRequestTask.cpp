/*
 * Completes the support report, sends it with the user's message and removes the report file once
 * the service has answered. runTask() wraps send() and turns network failures and timeouts into
 * one NetException that carries the diagnostics; other exceptions leave the task as they are. The
 * report stays owned until the request has gone through, because the failure path still asks it
 * for its diagnostics.
 */
#include "manager/ContentSupportRequestTask.h"

#include "manager/ContentManager.h"
#include "manager/SupportReportCreator.h"
#include "manager/Translations.h"
#include "net/ContentHelperSOAP.h"

#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/Format.h>
#include <Poco/Net/NetException.h>
#include <Poco/Path.h>

namespace Zida {

namespace {

// Asks for the diagnostics without sending anything.
const char* const DIAGNOSTICS_REQUEST = "!NET";

} // namespace

ContentSupportRequestTask::ContentSupportRequestTask(const std::string& email, const std::string& subject,
    const std::string& message, SupportReportCreator* report)
    : ContentTask(ContentManager::TASK_SUPPORT_REQUEST)
    , _email(email)
    , _subject(subject)
    , _supportMessage(message)
    , _report(report)
{
}

// Defined here, where SupportReportCreator is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
ContentSupportRequestTask::~ContentSupportRequestTask() = default;

void ContentSupportRequestTask::runTask()
{
    _message.clear();
    try {
        send();
    } catch (const Poco::Net::NetException& error) {
        throwWithDiagnostics(error);
    } catch (const Poco::TimeoutException& error) {
        // A service that stops answering is a network failure as well.
        throwWithDiagnostics(error);
    }
}

void ContentSupportRequestTask::throwWithDiagnostics(const Poco::Exception& error) const
{
    const std::string diagnostics = _report ? _report->networkDiagnostics()
                                            : std::string("No network diagnostics without a support report.");
    throw Poco::Net::NetException(error.displayText() + "\n----\n" + diagnostics, error, 0);
}

void ContentSupportRequestTask::send()
{
    // Stays null without a report, and the request then gets a null attachment and an empty name.
    std::unique_ptr<Poco::FileInputStream> attachment;
    std::string attachmentName;
    if (_report) {
        try {
            _report->addNetworkDiagnostics(contentManager());
            _report->addContentManager(contentManager());
            _report->close();
        } catch (const Poco::FileException& error) {
            // Said as what failed: the file's name alone tells nobody.
            throw Poco::WriteFileException(
                Poco::format(Translations::get("The support report could not be written: %s"), error.message()));
        }
        // Opened only after close(), so that the stream reads the finished file.
        attachment = std::make_unique<Poco::FileInputStream>(_report->targetPath(), std::ios::in | std::ios::binary);
        attachmentName = Poco::Path(_report->targetPath()).getFileName();
    }
    // Tested after the report has gathered its diagnostics, so that runTask() has them to append
    // when it catches this exception.
    if (_supportMessage == DIAGNOSTICS_REQUEST)
        throw Poco::Net::NetException("User requested network diagnostics", 0);

    const std::unique_ptr<ContentHelperSOAP> client(
        contentManager().createContentHelper(ContentManager::LoginWhenAvailable));
    std::string url;
    _message = client->SendSupportRequest(_email, _subject, _supportMessage, attachment.get(), attachmentName, url);

    if (_report) {
        // The stream is closed first, since Windows refuses to delete a file that is open, and the
        // path is copied before the report that holds it goes.
        attachment.reset();
        const std::string sent = _report->targetPath();
        _report.reset();
        // A report in a folder of its own went with its folder.
        Poco::File file(sent);
        if (file.exists())
            file.remove();
    }
}

} // namespace Zida
