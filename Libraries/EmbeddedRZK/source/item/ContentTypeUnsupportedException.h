#pragma once

#include <Poco/Exception.h>

namespace Zida {

// An item is to be prepared for an action before its content type is known.
POCO_DECLARE_EXCEPTION(, ContentTypeUnsupportedException, Poco::Exception)

} // namespace Zida
