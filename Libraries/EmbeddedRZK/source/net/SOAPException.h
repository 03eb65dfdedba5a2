#pragma once

#include <Poco/Exception.h>

namespace Zida {

// An error the service reported, carrying the service's own message.
POCO_DECLARE_EXCEPTION(, SOAPException, Poco::Exception)

} // namespace Zida
