#include "manager/ContentManager.h"
#include "manager/PublicationHold.h"

#include "item/ChapterRowBatch.h"
#include "item/ContentItem.h"
#include "item/DeferredRemovals.h"
#include "manager/DBTransaction.h"
#include "net/ContentHelperSOAP.h"
#include "net/ContentPage.h"
#include "net/SOAPRequest.h"
#include "net/ShopList.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <deque>
#include <future>
#include <map>
#include <memory>
#include <vector>

namespace Zida {

namespace {

const int PAGE_SIZE = 1500;

const std::vector<std::string>& requestedContentTypes()
{
    static const std::vector<std::string> types{ContentHelperSOAP::ContentTypevornDVD,
        ContentHelperSOAP::ContentTypeAudioCollection, ContentHelperSOAP::ContentTypevornPackagePDF,
        ContentHelperSOAP::ContentTypevornPackageHTML, ContentHelperSOAP::ContentTypevornDVD_HD,
        ContentHelperSOAP::ContentTypeeBook, ContentHelperSOAP::ContentTypeVR};
    return types;
}

// Content types the service names; any other name is taken as a video archive.
ContentItem::ContentType itemTypeOf(const std::string& serviceType)
{
    static const std::map<std::string, ContentItem::ContentType> types{
        {ContentHelperSOAP::ContentTypevornDVD, ContentItem::DVDVideo},
        {ContentHelperSOAP::ContentTypevornPackagePDF, ContentItem::Package},
        {ContentHelperSOAP::ContentTypevornPackageHTML, ContentItem::Package},
        {ContentHelperSOAP::ContentTypeAudioCollection, ContentItem::AudioCollection},
        {ContentHelperSOAP::ContentTypevornDVD_HD, ContentItem::VideoArchive},
        {ContentHelperSOAP::ContentTypeeBook, ContentItem::EBook},
        {ContentHelperSOAP::ContentTypeVR, ContentItem::VRVideo}};
    const auto found = types.find(serviceType);
    return found == types.end() ? ContentItem::VideoArchive : found->second;
}

Poco::JSON::Object::Ptr recordAt(const Poco::JSON::Array& page, std::size_t index)
{
    const Poco::JSON::Object::Ptr record = page.getObject(static_cast<unsigned>(index));
    if (!record)
        throw Poco::BadCastException("Content record is not a JSON object");
    return record;
}

} // namespace

void ContentManager::loadCloudContent(ContentHelperSOAP* client, bool full)
{
    int version = 0;
    Poco::Timestamp newerThen(0);
    if (!full)
        getSyncTime(ACCOUNT_ZIMBREL, version, newerThen);
    // Taken before the first request: what the service changes while the
    // pages are read is asked for again next time instead of being skipped.
    const Poco::Timestamp syncTime = _clock();

    // Content ids of the items this load created; if it fails, their rows
    // are rolled back and so they leave the map again.
    std::vector<std::string> created;
    // Rows of the existing items this load changes or withdraws: if it fails,
    // their rows are rolled back and the items take their values again.
    std::vector<std::uint32_t> changedRows;
    std::set<std::uint32_t> newCategoryIds;
    // Local copies that the load replaces or withdraws: deleted only once
    // the load is stored, so that a failed load leaves them with its items.
    // An item that still follows its download is replaced or withdrawn only
    // then, once the transaction no longer holds the database lock that a
    // running handler of the download may wait for.
    DeferredRemovals removals;
    bool anyRecord = false;
    int invalidated = 0;
    try {
        // Every page and the withdrawn records are read before the database
        // is locked: a service that stalls in the middle of an answer would
        // otherwise hold up whoever reads the catalogue meanwhile, the
        // window among them, until the receive time-out.
        // The pages are kept as their texts, their records read only as
        // they are applied: the next page's on another thread while this
        // thread applies a page's, the first page's while the others are
        // fetched.
        std::deque<ContentPage> pages;
        std::future<std::deque<ServiceContentRecord>> next;
        for (int start = 0;; start += PAGE_SIZE) {
            pages.push_back(client->GetContentPage(requestedContentTypes(), start, start + PAGE_SIZE, newerThen));
            if (pages.size() == 1)
                next = std::async(std::launch::async, [&first = pages.front()] { return first.takeRecords(); });
            if (pages.back().size() < static_cast<std::size_t>(PAGE_SIZE))
                break;
        }
        const std::unique_ptr<SOAPRequest> request(client->GetInvalidContent(requestedContentTypes(), newerThen));
        const Poco::JSON::Array::Ptr withdrawn = request->getResultArray();
        if (!withdrawn)
            throw Poco::DataFormatException("Withdrawn content reply without a record list");

        DBTransaction transaction(*this);
        // The new items' chapter rows go in several items' at a time.
        ChapterRowBatch newChapters(*this);
        // The page applied before is freed on another thread (reading and
        // freeing their thousands of small values took about as much time
        // as applying them), the one that then reads the next page's
        // records: so that no more than two pages' records are alive at
        // once, and the next page's can take the memory the freed ones left.
        auto freeThenRead = [](std::deque<ServiceContentRecord> done, ContentPage* following) {
            done.clear();
            return following ? following->takeRecords() : std::deque<ServiceContentRecord>();
        };
        std::deque<ServiceContentRecord> applied;
        for (std::size_t index = 0; index < pages.size(); ++index) {
            std::deque<ServiceContentRecord> page = next.get();
            ContentPage* following = index + 1 < pages.size() ? &pages[index + 1] : nullptr;
            next = std::async(std::launch::async, freeThenRead, std::move(applied), following);
            for (const ServiceContentRecord& record : page) {
                if (!record.isObject)
                    throw Poco::BadCastException("Content record is not a JSON object");
                if (record.LongProjectID.isEmpty())
                    throw Poco::BadCastException("Content record without \"LongProjectID\"");
                const std::string contentId = record.LongProjectID.convert<std::string>();
                if (ContentItem* item = findItemByID(contentId)) {
                    // An item this load made may come again (a record that
                    // moved while the pages were read): its chapter rows
                    // must be written before the update replaces them.
                    newChapters.flush();
                    if (item->id != 0)
                        changedRows.push_back(item->id);
                    item->updateWithServerData(record, removals);
                    continue;
                }
                if (record.ContentType.isEmpty())
                    throw Poco::BadCastException("Content record without \"ContentType\"");
                auto* item = new ContentItem(
                    this, itemTypeOf(record.ContentType.convert<std::string>()), record, &newChapters);
                addItem(item, false);
                created.push_back(item->ContentId);
                const std::vector<std::uint32_t> categories = item->Categories;
                newCategoryIds.insert(categories.begin(), categories.end());
            }
            if (!page.empty())
                anyRecord = true;
            applied = std::move(page);
        }
        next = std::async(std::launch::async, freeThenRead, std::move(applied), nullptr);
        newChapters.flush();

        for (std::size_t i = 0; i < withdrawn->size(); ++i) {
            const Poco::Dynamic::Var projectId = recordAt(*withdrawn, i)->get("ProjectID");
            if (projectId.isEmpty())
                throw Poco::BadCastException("Withdrawn content record without \"ProjectID\"");
            ContentItem* item = findItemByProjectId(static_cast<std::uint64_t>(projectId.convert<Poco::Int64>()));
            if (!item)
                continue;
            if (item->id != 0)
                changedRows.push_back(item->id);
            removals.change(*item, [](ContentItem& withdrawnItem, DeferredRemovals& itsRemovals) {
                withdrawnItem.remove(false, itsRemovals);
                withdrawnItem.invalidate(false);
            });
            ++invalidated;
        }

        updateSyncTime(ACCOUNT_ZIMBREL, version, syncTime);
        transaction.commit();
    } catch (...) {
        auto dropped = std::make_shared<std::vector<std::unique_ptr<ContentItem>>>();
        {
            Poco::RWLock::ScopedWriteLock lock(_itemsLock);
            for (const std::string& contentId : created) {
                const auto found = _items.find(contentId);
                if (found == _items.end())
                    continue;
                dropped->emplace_back(found->second);
                _items.erase(found);
            }
        }
        restoreAfterRollback(changedRows, removals);
        if (!dropped->empty()) {
            // A list asked for during the load may show the items it made:
            // whoever shows them hears of it at once, before they are
            // deleted, as with the clean-up's deletions; a change held back
            // until the update ends would reach a window drawing them.
            PublicationHold::publish([this, dropped] {
                itemChanged.notify(this, ContentItemChange(nullptr, ContentItemChange::ListReset, std::string()));
                dropped->clear();
            });
        } else if (!changedRows.empty()) {
            notifyItemChange(nullptr, ContentItemChange::ListReset, std::string());
        }
        throw;
    }
    removals.execute(*this);
    // The withdrawn items go once the load is stored and they have let go
    // of their downloads; a failed load keeps them.
    if (invalidated > 0) {
        clean();
        notifyItemChange(nullptr, ContentItemChange::ListReset, std::string());
    }
    bool mapEmpty = false;
    {
        Poco::RWLock::ScopedWriteLock lock(_itemsLock);
        _categoryIds.insert(newCategoryIds.begin(), newCategoryIds.end());
        mapEmpty = _items.empty();
    }
    if (anyRecord || mapEmpty) {
        ShopList shops(*this, true);
        shops.onlineUpdate(client, ContentHelperSOAP::VendorTypeWeb);
        updateCategories();
    }
    _lastCatalogueLoad = Poco::Timestamp().epochMicroseconds();
}

Poco::Timestamp ContentManager::lastCatalogueLoad() const
{
    return Poco::Timestamp(_lastCatalogueLoad.load());
}

} // namespace Zida
