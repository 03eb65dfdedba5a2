#include "ItemDownloadFixture.h"

#include "net/DeviceDescription.h"
#include "support/Polling.h"

#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Delegate.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Stringifier.h>

#include <sstream>

using namespace Poco::Data::Keywords;

namespace ItemDownloadTest {

// The content is 3 * 524288 + 777 = 1,573,641 bytes long, so its size is no multiple of 524288.
// The server is built from the content, which therefore has to be declared before it.
ItemDownloads::ItemDownloads()
    : content(std::make_shared<VornTest::ServedContent>(3 * 524288 + 777))
    , server(std::make_unique<VornTest::RangeServer>(content))
    , manager(std::make_unique<Zida::ContentManager>())
{
    manager->setStatusPath(dir.file("Status"));
    manager->setContentPath(dir.file("Downloads"));
    manager->setServiceURL(standIn.baseURL());
    manager->setTokenURL(standIn.tokenURL());
    manager->initDataBase();
    manager->setStatus(Zida::ContentManager::Ready);

    const VornTest::ServiceAccount account = standIn.accountCopy();
    manager->setUserCredentials(account.user, account.password);
    // Forgets whatever requests the setup caused, so that tests count just their own.
    standIn.clearLog();

    Zida::DeviceDescription::setCurrent({"test-host", "GUID-OF-THIS-COMPUTER"});
    answerDownload(server->url());
    // Subscribed last, so changes published during the setup are not recorded.
    manager->itemChanged += Poco::delegate(this, &ItemDownloads::onChange);
}

ItemDownloads::~ItemDownloads()
{
    // A test may have destroyed the manager itself.
    if (!manager)
        return;
    manager->itemChanged -= Poco::delegate(this, &ItemDownloads::onChange);
    // Destroyed here and not with the members: the mutex and the list of changes are declared
    // after the manager and would otherwise be gone before it.
    manager.reset();
}

Zida::ContentItem* ItemDownloads::addServiceItem(const std::string& contentId, std::uint64_t projectId,
                                                 const std::string& title, Zida::ContentItem::ContentType type)
{
    // The manager gets the item through addItem and the tests do not delete it. The fields are
    // filled in first, so the manager receives a complete item.
    auto* item = new Zida::ContentItem(manager.get());
    item->ContentId = contentId;
    item->ProjectId = projectId;
    item->Title = title;
    item->Type = type;
    manager->addItem(item, true);
    return item;
}

void ItemDownloads::answerDownload(const std::string& url, const std::string& fileType)
{
    Poco::JSON::Object infos;
    infos.set("ticket", "T-1");
    infos.set("reports", 0);
    Poco::JSON::Object answer;
    answer.set("url", url);
    answer.set("fileType", fileType);
    answer.set("downloadInfos", infos);
    std::ostringstream body;
    Poco::JSON::Stringifier::stringify(answer, body);
    // Despite its name, failOperation installs a successful reply here: status 200 with the JSON
    // built above.
    standIn.failOperation("download", VornTest::standInReply(200, body.str()));
}

std::vector<VornTest::StandInRequest> ItemDownloads::requestsOf(const std::string& operation) const
{
    std::vector<VornTest::StandInRequest> matching;
    for (const VornTest::StandInRequest& request : standIn.requests()) {
        if (request.path == "/api2/" + operation + ".json")
            matching.push_back(request);
    }
    return matching;
}

std::vector<std::string> ItemDownloads::reportStatuses() const
{
    std::vector<std::string> statuses;
    for (const VornTest::StandInRequest& request : requestsOf("report")) {
        statuses.push_back(bodyOf(request)->getValue<std::string>("status"));
    }
    return statuses;
}

std::vector<Zida::ContentItemChange> ItemDownloads::changes() const
{
    // Returns a copy made under the lock, so callers can walk through it while other threads go on
    // publishing.
    std::lock_guard<std::mutex> lock(changesMutex);
    return recorded;
}

std::vector<Zida::ContentItemChange::ChangeType> ItemDownloads::changeTypesOf(const Zida::ContentItem* item) const
{
    std::vector<Zida::ContentItemChange::ChangeType> types;
    for (const auto& change : changes()) {
        // Progress notices depend on the transfer's pace; the others do not.
        if (change.item == item && change.isDownloadChange() && change.type != Zida::ContentItemChange::DownloadProgress)
            types.push_back(change.type);
    }
    return types;
}

void ItemDownloads::clearChanges()
{
    std::lock_guard<std::mutex> lock(changesMutex);
    recorded.clear();
}

bool ItemDownloads::waitUntilDone(const Zida::ContentItem& item)
{
    // An item without a download counts as done, and so does a failed one; a caller that needs
    // success must check the status afterwards.
    return VornTest::waitUntil([&] {
        const Poco::SharedPtr<Zida::Download> download = item.download;
        if (!download)
            return true;
        const auto status = download->getStatus();
        return status == Zida::Download::STATUS_FINISHED || status == Zida::Download::STATUS_FAILED;
    });
}

void ItemDownloads::onChange(const void*, const Zida::ContentItemChange& change)
{
    // Runs on whichever thread publishes the change, hence the lock.
    std::lock_guard<std::mutex> lock(changesMutex);
    recorded.push_back(change);
}

Poco::JSON::Object::Ptr bodyOf(const VornTest::StandInRequest& request)
{
    return Poco::JSON::Parser().parse(request.body).extract<Poco::JSON::Object::Ptr>();
}

std::string readAll(std::istream& in)
{
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace ItemDownloadTest
