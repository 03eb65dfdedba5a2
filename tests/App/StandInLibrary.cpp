#include "StandInLibrary.h"

#include "support/TempDir.h"
#include "support/service/ServiceStandIn.h"

#include "manager/ContentManager.h"

namespace VornTest {

void readyOnStandIn(Zida::ContentManager& manager, const ServiceStandIn& standIn, const TempDir& dir)
{
    manager.setStatusPath(dir.file("Status"));
    manager.setContentPath(dir.file("Downloads"));
    manager.setServiceURL(standIn.baseURL());
    manager.setTokenURL(standIn.tokenURL());
    manager.initDataBase();
    manager.setStatus(Zida::ContentManager::Ready);
}

} // namespace VornTest
