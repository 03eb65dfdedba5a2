/*
 * Sorts a Poco failure by its dynamic type alone.
 */
#include "net/NoAnswerCame.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>

namespace Zida {

bool noAnswerCame(const Poco::Exception& error)
{
    // Both derive from NetException, so they must be ruled out before the wider test below.
    if (dynamic_cast<const Poco::Net::HTTPException*>(&error) || dynamic_cast<const Poco::Net::MessageException*>(&error))
        return false;
    return dynamic_cast<const Poco::Net::NetException*>(&error) || dynamic_cast<const Poco::TimeoutException*>(&error);
}

} // namespace Zida
