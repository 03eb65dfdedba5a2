// libFuzzer target: what the library reads of a server's answers as they
// come over a connection (a loopback server sends them byte for byte). The
// first input byte picks the reader; the rest are the answers to its
// requests in turn, separated by the line "=====", and "{port}" in them
// stands for the server's port (for redirects back to it). Readers: a
// download (the two-byte probe, each range answer's check and its body),
// a request following redirects, and the service's answers to the
// subscriptions, a redeemed code, an activated purchase token, a download
// address and a support request. Exceptions of the framework's family are
// the expected answer to damaged input; a crash, a sanitizer report or a
// hang is a finding.
#include "FuzzSupport.h"
#include "ReplyServer.h"

#include "files/Download.h"
#include "manager/ContentSubscription.h"
#include "net/ContentHelperSOAP.h"
#include "net/SOAPRequest.h"
#include "net/WebRequestPoco.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <Poco/String.h>
#include <Poco/Thread.h>
#include <Poco/Timestamp.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum Reader { DownloadAnswers, Redirects, Subscriptions, RedeemedCode, PurchaseToken, DownloadAddress,
              SupportRequest, ReaderCount };

ReplyServer& server()
{
    static ReplyServer* const instance = new ReplyServer;
    return *instance;
}

std::string address(const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(server().port()) + path;
}

std::vector<std::string> answersOf(const std::string& text)
{
    const std::string separator = "\n=====\n";
    std::vector<std::string> answers;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, start);
        answers.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return answers;
        start = end + separator.size();
    }
}

struct FolderRemoval {
    std::string folder;
    ~FolderRemoval() { Poco::File(folder).remove(true); }
};

// A download until it ends, pauses or runs out of answers (a closed
// connection fails each request at once).
void download()
{
    // A folder of its own, removed after each run: a download re-attaches
    // the data files it finds.
    const std::string folder = fuzzFolder() + "/download";
    Poco::File(folder).createDirectories();
    const FolderRemoval removal{folder};
    Zida::Download loading(Zida::URI(address("/files/item.zip")), folder + "/item.zip", "FUZZ");
    loading.setErrorPause(0);
    loading.init();
    if (loading.getStatus() == Zida::Download::STATUS_FAILED)
        return;
    loading.resume();
    const Poco::Timestamp started;
    for (;;) {
        const Zida::Download::Status status = loading.getStatus();
        if (status == Zida::Download::STATUS_FINISHED || status == Zida::Download::STATUS_FAILED ||
            status == Zida::Download::STATUS_PAUSED || started.isElapsed(20 * Poco::Timestamp::resolution()))
            break;
        Poco::Thread::sleep(1);
    }
    loading.cancel();
}

void followRedirects()
{
    Zida::WebRequestPoco request(Zida::URI(address("/start")), nullptr, nullptr);
    Poco::Net::HTTPResponse response;
    std::string body;
    Poco::StreamCopier::copyToString(request.receive(response), body);
}

void readSubscriptions(Zida::ContentHelperSOAP& service)
{
    const std::unique_ptr<Zida::SOAPRequest> answer(service.GetSubscriptions());
    const Poco::JSON::Array::Ptr records = answer->getResultArray();
    for (unsigned i = 0; records && i < records->size(); ++i) {
        const Poco::JSON::Object::Ptr record = records->getObject(i);
        if (record)
            Zida::ContentSubscription subscription(*record);
    }
}

void readServiceAnswer(Reader reader)
{
    Zida::ContentHelperSOAP service(address("/api2/"));
    std::string message;
    switch (reader) {
    case Subscriptions:
        readSubscriptions(service);
        break;
    case RedeemedCode:
        service.UnlockCode("CODE-1", message, "7");
        break;
    case PurchaseToken:
        service.ActivateActionToken("token");
        break;
    case DownloadAddress: {
        std::string fileType;
        Poco::JSON::Object::Ptr downloadInfos;
        service.GetDownload(7, "zip", 1, "", fileType, downloadInfos);
        break;
    }
    default: {
        std::istringstream attachment("report");
        std::string url;
        service.SendSupportRequest("reader@example.com", "Subject", "Message", &attachment, "report.zip", url);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto reader = static_cast<Reader>(data[0] % ReaderCount);
    std::string answers(reinterpret_cast<const char*>(data) + 1, size - 1);
    Poco::replaceInPlace(answers, std::string("{port}"), std::to_string(server().port()));
    server().answerWith(answersOf(answers));
    try {
        switch (reader) {
        case DownloadAnswers: download(); break;
        case Redirects: followRedirects(); break;
        default: readServiceAnswer(reader); break;
        }
    } catch (const Poco::Exception&) {
    }
    server().answerWith({});
    return 0;
}
