#include "manager/ContentManager.h"

#include "Platform/MachineIdentity.h"

namespace Zida {

std::string ContentManager::getUniqueMachineId() const
{
    // The system's machine id does not change while the program runs.
    static const std::string identifier = Platform::machineIdentifier();
    return identifier;
}

} // namespace Zida
