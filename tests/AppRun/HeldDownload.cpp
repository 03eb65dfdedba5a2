#include "HeldDownload.h"

#include "AppRun.h"

#include "item/ContentItem.h"
#include "manager/ContentManager.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Stringifier.h>

#include <sstream>

namespace VornTest {

HeldDownload::HeldDownload(Poco::UInt64 holdAt)
    : content(std::make_shared<ServedContent>(4 * 1024 * 1024 + 777)), files(content)
{
    // At 1 MiB a second the default hold is reached after about one second, with roughly 3 MiB
    // still unsent.
    files.bytesPerSecond = 1024 * 1024;
    files.holdAt = holdAt;

    Poco::JSON::Object infos;
    infos.set("ticket", "T-1");
    infos.set("reports", 0);
    Poco::JSON::Object answer;
    answer.set("url", files.url());
    answer.set("fileType", "lutMovie");
    answer.set("downloadInfos", infos);
    std::ostringstream body;
    Poco::JSON::Stringifier::stringify(answer, body);
    standIn.failOperation("download", standInReply(200, body.str()));
}

void HeldDownload::prepare(AppRun& run) const
{
    run.signInBeforehand(standIn);
    run.setService(standIn.baseURL(), standIn.tokenURL());
}

Zida::ContentItem* HeldDownload::queue(Zida::ContentManager& manager, const std::string& title) const
{
    auto* item = new Zida::ContentItem(&manager);
    item->ContentId = "held-download";
    item->ProjectId = 77;
    item->Title = title;
    item->Type = Zida::ContentItem::DVDVideo;
    item->StorageStatus = Zida::ContentItem::CloudOnly;
    manager.addItem(item, true);
    item->setQueuePriority(Zida::ContentItem::Queued);
    // Comes last: the item must already be in the manager and marked Queued when the queue is
    // checked.
    manager.checkDownloadQueue(nullptr, false);
    return item;
}

} // namespace VornTest
