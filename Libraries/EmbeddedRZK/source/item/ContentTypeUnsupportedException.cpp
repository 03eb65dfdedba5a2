/*
 * Gives the exception its Poco members and the name "Unsupported Content".
 */
#include "item/ContentTypeUnsupportedException.h"

#include <typeinfo>

namespace Zida {

POCO_IMPLEMENT_EXCEPTION(ContentTypeUnsupportedException, Poco::Exception, "Unsupported Content")

} // namespace Zida
