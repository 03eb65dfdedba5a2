#include "AccountDialogFixture.h"

#include "SyntheticInput.h"

#include "net/ContentHelperSOAP.h"
#include "net/NetworkSettings.h"
#include "net/ShopList.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <memory>

namespace VornTest {

namespace {

const Poco::Timespan usualTimeout = Zida::NetworkSettings::defaultSettings().timeout;

} // namespace

AccountDialogFixture::AccountDialogFixture()
{
    manager.setStatusPath(dir.file("Status"));
    manager.setContentPath(dir.file("Downloads"));
    manager.setServiceURL(standIn.baseURL());
    manager.setTokenURL(standIn.tokenURL());
    manager.initDataBase();
    manager.setStatus(Zida::ContentManager::Ready);
}

AccountDialogFixture::~AccountDialogFixture()
{
    // Dropping the delay first keeps the wait below short. Events are delivered last, while the
    // manager still exists, since members are destroyed after this body.
    standIn.setDelay(Poco::Timespan());
    manager.waitForTasks();
    Zida::NetworkSettings::defaultSettings().setTimeout(usualTimeout);
    DeliverPostedEvents();
}

void AccountDialogFixture::signIn()
{
    const ServiceAccount account = standIn.accountCopy();
    manager.login(account.user, account.password);
    manager.waitForTasks();
    // A failure here leaves only this function; the calling test runs on.
    ASSERT_TRUE(manager.hasUserCredentials());
}

void AccountDialogFixture::settle()
{
    manager.waitForTasks();
    DeliverPostedEvents();
}

void AccountDialogFixture::makeServiceTimeOut()
{
    // The client gives up after 0.3 s, the reply takes 1 s.
    Zida::NetworkSettings::defaultSettings().setTimeout(Poco::Timespan(0, 300 * 1000));
    standIn.setDelay(Poco::Timespan(1, 0));
}

} // namespace VornTest

namespace VornTest {

void AccountDialogFixture::storeShops(const std::vector<Poco::JSON::Object::Ptr>& shops)
{
    standIn.editAccount([&](ServiceAccount& account) {
        // A fresh array replaces the shops of an earlier call.
        account.shops = new Poco::JSON::Array;
        for (const auto& shop : shops)
            account.shops->add(shop);
    });
    const std::unique_ptr<Zida::ContentHelperSOAP> client(
        manager.createContentHelper(Zida::ContentManager::LoginAnonymous));
    Zida::ShopList list(manager, false);
    list.onlineUpdate(client.get(), "Web");
}

std::string AccountDialogFixture::servePicture(const std::string& path, const wxColour& colour, int side)
{
    wxImage image(side, side);
    image.SetRGB(wxRect(0, 0, side, side), colour.Red(), colour.Green(), colour.Blue());
    wxMemoryOutputStream png;
    image.SaveFile(png, wxBITMAP_TYPE_PNG);
    std::string bytes(png.GetLength(), '\0');
    png.CopyTo(&bytes[0], bytes.size());
    standIn.route(path, standInReply(200, bytes, "image/png"));
    // The path needs its leading slash, which is cut here: "/a.png" becomes "a.png".
    return standIn.url(path.substr(1));
}

} // namespace VornTest
