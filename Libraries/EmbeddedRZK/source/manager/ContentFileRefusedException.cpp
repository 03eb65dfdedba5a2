/*
 * Defines the members of the exception for refused content files.
 */
#include "manager/ContentFileRefusedException.h"

#include <typeinfo>

namespace Zida {

POCO_IMPLEMENT_EXCEPTION(ContentFileRefusedException, Poco::Exception, "Content file refused")

} // namespace Zida
