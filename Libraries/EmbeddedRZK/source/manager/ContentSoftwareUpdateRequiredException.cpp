/*
 * Defines the exception's members through Poco's macro, whose code uses typeid and so needs
 * <typeinfo>.
 */
#include "manager/ContentSoftwareUpdateRequiredException.h"

#include <typeinfo>

namespace Zida {

POCO_IMPLEMENT_EXCEPTION(ContentSoftwareUpdateRequiredException, Poco::Exception,
                         "ContentSoftwareUpdateRequiredException")

} // namespace Zida
