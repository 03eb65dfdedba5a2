#include "PrepFixture.h"

#include "manager/UserData.h"
#include "net/ContentHelperSOAP.h"
#include "net/NetworkSettings.h"

#include <Poco/Delegate.h>
#include <Poco/File.h>

namespace PrepTest {

Library::Library()
{
    // The machine's routes are not the test's business: it is online.
    Zida::NetworkSettings::defaultSettings().holdNetworkType(Zida::NetworkSettings::Online);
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
    const Zida::URI uri = Zida::URI::forFile(path);
    auto item = std::make_unique<Zida::ContentItem>(&manager, uri, type, false);
    item->DBinsert();
    changes.clear();
    return item;
}

void Library::signInTo(VornTest::ServiceStandIn& standIn)
{
    manager.setServiceURL(standIn.baseURL());
    manager.setTokenURL(standIn.tokenURL());
    manager.setStatus(Zida::ContentManager::Ready);
    const VornTest::ServiceAccount account = standIn.accountCopy();
    // Signing in checks the service version first, which measures the
    // service's clock; the tests want sync times exactly as stored.
    manager.setUserCredentials(account.user, account.password);
    manager.setServerTimeOffset(0);
    standIn.clearLog();
}

void Library::signOut()
{
    // Through the library, which keeps the account's login at hand: a row
    // deleted behind its back is not looked for again.
    manager.doLogout();
}

std::string Library::storedUserData(const std::string& name)
{
    return manager.userData()->read(name);
}

} // namespace PrepTest
