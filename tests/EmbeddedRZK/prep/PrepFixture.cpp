#include "PrepFixture.h"

#include "manager/UserData.h"
#include "net/ContentHelperSOAP.h"

#include <Poco/Delegate.h>
#include <Poco/File.h>

namespace PrepTest {

Library::Library()
{
    manager.setStatusPath(dir.file("status"));
    Poco::File(dir.file("content")).createDirectories();
    manager.setContentPath(dir.file("content"));
    manager.initDataBase();
    manager.itemChanged += Poco::delegate(this, &Library::onChange);
}

Library::~Library()
{
    manager.itemChanged -= Poco::delegate(this, &Library::onChange);
}

void Library::onChange(const void*, const Zida::ContentItemChange& change)
{
    changes.push_back(change);
}

std::unique_ptr<Zida::ContentItem> Library::storedItem(Zida::ContentItem::ContentType type,
    const std::string& fileName, const std::string* bytes)
{
    const std::string path = dir.file("content/" + fileName);
    if (bytes)
        dir.write("content/" + fileName, *bytes);
    Zida::URI uri;
    uri.setScheme("file");
    uri.setRawPath(path);
    auto item = std::make_unique<Zida::ContentItem>(&manager, uri, type, false);
    item->DBinsert();
    changes.clear();
    return item;
}

void Library::signInTo(VornTest::ServiceStandIn& standIn)
{
    const std::string url = standIn.baseURL();
    manager.setContentHelperFactory(
        [url](Zida::ContentManager::LoginType) { return new Zida::ContentHelperSOAP(url); });
}

std::string Library::storedUserData(const std::string& name)
{
    return manager.userData()->read(name);
}

} // namespace PrepTest
