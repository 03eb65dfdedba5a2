#pragma once

#include <Poco/Exception.h>

namespace Zida {

// The service no longer accepts this version of the application.
POCO_DECLARE_EXCEPTION(, ContentSoftwareUpdateRequiredException, Poco::Exception)

} // namespace Zida
