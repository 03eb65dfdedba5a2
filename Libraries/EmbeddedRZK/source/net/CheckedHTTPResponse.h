#pragma once

#include <Poco/Net/HTTPResponse.h>

#include <istream>

namespace Zida {

// An HTTP response whose status line is checked before the framework reads
// it. The framework keeps the status code in an enumeration whose values
// end at 511, and any three characters a server sends there become its
// value: reading back a code beyond that range is undefined. A code of
// 512 to 599 is taken as the x00 code of its class, as a client does with
// a code it does not know; anything that is no code from 100 to 599 raises
// Poco::Net::MessageException.
class CheckedHTTPResponse : public Poco::Net::HTTPResponse {
public:
    void read(std::istream& in) override;
};

} // namespace Zida
