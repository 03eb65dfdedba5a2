/*
 * Keeps at most one pending request behind a mutex: repeated calls to add merge into it, take
 * hands it out once and resets it, and servedBy drops it when covered.
 */
#include "manager/UpdateWish.h"

namespace Zida {

void UpdateWish::add(bool fullReload)
{
    std::lock_guard<std::mutex> lock(_lock);
    _wanted = true;
    _fullReload = _fullReload || fullReload;
}

bool UpdateWish::take(bool& fullReload)
{
    std::lock_guard<std::mutex> lock(_lock);
    if (!_wanted)
        return false;
    fullReload = _fullReload;
    _wanted = false;
    _fullReload = false;
    return true;
}

void UpdateWish::servedBy(bool fullReload)
{
    std::lock_guard<std::mutex> lock(_lock);
    if (fullReload || !_fullReload) {
        _wanted = false;
        _fullReload = false;
    }
}

} // namespace Zida
