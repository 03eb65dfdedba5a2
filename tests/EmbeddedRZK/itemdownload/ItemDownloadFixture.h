#pragma once

#include "item/ContentItem.h"
#include "item/ContentItemChange.h"
#include "manager/ContentManager.h"
#include "support/TempDir.h"
#include "support/range/RangeServer.h"
#include "support/service/ServiceStandIn.h"

#include <Poco/JSON/Object.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ItemDownloadTest {

// A ready content manager with a signed-in account on a service stand-in,
// whose "download" operation points at a range server, recording the item
// changes it publishes (from any thread).
class ItemDownloads : public ::testing::Test {
protected:
    ItemDownloads();
    ~ItemDownloads() override;

    // A cloud item of the account, added to the manager with its row.
    Zida::ContentItem* addServiceItem(const std::string& contentId, std::uint64_t projectId,
                                      const std::string& title = "Film",
                                      Zida::ContentItem::ContentType type = Zida::ContentItem::DVDVideo);
    // The "download" operation answers with this address and file type.
    void answerDownload(const std::string& url, const std::string& fileType = "lutMovie");
    // The requests of one operation and their JSON bodies.
    std::vector<VornTest::StandInRequest> requestsOf(const std::string& operation) const;
    std::vector<std::string> reportStatuses() const;
    std::vector<Zida::ContentItemChange> changes() const;
    std::vector<Zida::ContentItemChange::ChangeType> changeTypesOf(const Zida::ContentItem* item) const;
    void clearChanges();
    // Waits until the item's download has finished or failed.
    bool waitUntilDone(const Zida::ContentItem& item);

    VornTest::TempDir dir;
    VornTest::ServiceStandIn standIn;
    std::shared_ptr<const VornTest::ServedContent> content;
    std::unique_ptr<VornTest::RangeServer> server;
    std::unique_ptr<Zida::ContentManager> manager;

private:
    void onChange(const void*, const Zida::ContentItemChange& change);

    mutable std::mutex changesMutex;
    std::vector<Zida::ContentItemChange> recorded;
};

// The JSON body of a request to the stand-in.
Poco::JSON::Object::Ptr bodyOf(const VornTest::StandInRequest& request);

// The whole byte content of a stream.
std::string readAll(std::istream& in);

} // namespace ItemDownloadTest
