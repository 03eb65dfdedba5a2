/*
 * Builds the catalogue that item tests run against and records the changes it publishes. The
 * constructor creates the database and then subscribes onChange, which appends to the list that
 * changeTypes() reduces to bare types. Items come from localItem() or, with a stored row, from
 * cloudItem(); reload() and countRows() query the database directly.
 */
#include "CatalogueFixture.h"

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>
#include <Poco/Delegate.h>
#include <Poco/FileStream.h>

using namespace Poco::Data::Keywords;

namespace ItemTest {

Catalogue::Catalogue()
{
    manager.setStatusPath(dir.file("status"));
    manager.initDataBase();
    // Subscribed after the database is set up, so changes published during setup are not recorded.
    manager.itemChanged += Poco::delegate(this, &Catalogue::onChange);
}

Catalogue::~Catalogue()
{
    // Poco compares delegates by object and method, so this new delegate removes the one added in
    // the constructor.
    manager.itemChanged -= Poco::delegate(this, &Catalogue::onChange);
}

void Catalogue::onChange(const void*, const Zida::ContentItemChange& change)
{
    changes.push_back(change);
}

std::unique_ptr<Zida::ContentItem> Catalogue::localItem(const std::string& name, const std::string* bytes)
{
    const std::string path = dir.file(name);
    if (bytes)
        dir.write(name, *bytes);
    Zida::URI uri;
    uri.setScheme("file");
    uri.setRawPath(path);
    return std::make_unique<Zida::ContentItem>(&manager, uri, Zida::ContentItem::VideoArchive, false);
}

std::unique_ptr<Zida::ContentItem> Catalogue::cloudItem(std::uint64_t projectId)
{
    // No bytes are passed, so the path names a file that this helper does not create.
    auto item = localItem("cloud-" + std::to_string(projectId));
    item->ProjectId = projectId;
    item->setStorageStatus(Zida::ContentItem::CloudOnly);
    item->DBinsert();
    return item;
}

std::vector<Zida::ContentItemChange::ChangeType> Catalogue::changeTypes() const
{
    std::vector<Zida::ContentItemChange::ChangeType> types;
    for (const auto& change : changes)
        types.push_back(change.type);
    return types;
}

std::unique_ptr<Zida::ContentItem> Catalogue::reload(std::uint32_t id)
{
    Poco::Data::Session session(manager.getSession());
    // useRef binds by reference and needs a variable that lives until the statement has run.
    Poco::Int64 rowId = id;
    Poco::Data::Statement select(session);
    select << "SELECT id, ContentId, ProjectId, ServerXML, ShopId, Protected, StorageStatus, Type, "
              "MetaDataValid, Title, LocalFileName, Director, Year, ThumbURL, ThumbFileName, LegacyAudio, "
              "ReleaseDate, OrderDate, LastAccessDate, Categories, Visibility, ExpirationDate, Summary, "
              "QueuePriority FROM Items WHERE id=?",
        useRef(rowId), now;
    Poco::Data::RecordSet rows(select);
    if (!rows.moveFirst())
        return nullptr;
    return std::make_unique<Zida::ContentItem>(&manager, rows);
}

Poco::Int64 Catalogue::countRows(const std::string& table)
{
    Poco::Data::Session session(manager.getSession());
    Poco::Int64 count = 0;
    // A placeholder cannot stand for a table name, so the name is joined into the text.
    session << "SELECT COUNT(*) FROM " + table, into(count), now;
    return count;
}

} // namespace ItemTest
