#include "AccountDialogFixture.h"

#include "SyntheticInput.h"

#include "net/NetworkSettings.h"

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
    ASSERT_TRUE(manager.hasUserCredentials());
}

void AccountDialogFixture::settle()
{
    manager.waitForTasks();
    DeliverPostedEvents();
}

void AccountDialogFixture::makeServiceTimeOut()
{
    Zida::NetworkSettings::defaultSettings().setTimeout(Poco::Timespan(0, 300 * 1000));
    standIn.setDelay(Poco::Timespan(1, 0));
}

} // namespace VornTest
