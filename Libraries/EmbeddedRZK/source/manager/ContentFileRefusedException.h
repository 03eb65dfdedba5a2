#pragma once

#include <Poco/Exception.h>

namespace Zida {

// A file from outside that cannot become an item; the message says why, in
// words for the person who named the file.
POCO_DECLARE_EXCEPTION(, ContentFileRefusedException, Poco::Exception)

} // namespace Zida
