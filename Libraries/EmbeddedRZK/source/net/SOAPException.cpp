/*
 * Defines the out-of-line members that the exception's declaration macro only declares.
 */
#include "net/SOAPException.h"

#include <typeinfo>

namespace Zida {

POCO_IMPLEMENT_EXCEPTION(SOAPException, Poco::Exception, "SOAP Error")

} // namespace Zida
