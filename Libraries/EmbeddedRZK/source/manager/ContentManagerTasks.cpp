#include "manager/ContentManager.h"

#include "manager/ContentInitTask.h"
#include "manager/ContentUpdateTask.h"

namespace Zida {

void ContentManager::activate()
{
    webDataStore();
    start(new ContentInitTask(*this));
}

void ContentManager::update(bool fullReload)
{
    if (_status != Ready)
        return;
    setStatus(Updating);
    start(new ContentUpdateTask(*this, fullReload));
}

void ContentManager::scan()
{
    scanContentPath(_contentPath, false);
    for (const std::string& path : _externalContentPaths)
        scanContentPath(path, true);
}

} // namespace Zida
